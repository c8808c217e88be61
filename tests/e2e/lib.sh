# shellcheck shell=bash
# Assertions for the end-to-end test scripts. A failed check prints what was
# expected and ends the test with status 1.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expect_eq() {
  local what=$1 expected=$2 actual=$3
  [[ $actual == "$expected" ]] || fail "$what: expected [$expected], got [$actual]"
}

# wait_until SECONDS WHAT CHECK...: runs CHECK every 50 ms until it succeeds.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((${EPOCHREALTIME/./} + seconds * 1000000))
  until "$@"; do
    ((${EPOCHREALTIME/./} < deadline)) || fail "$what (waited $seconds s)"
    sleep 0.05
  done
}
