#!/usr/bin/env bash
# Runs the sandbox from outside: whether the command succeeds, fails, leaves a
# process behind, or the sandbox is interrupted, every process of the sandbox's
# namespace has ended and its folder is gone when the sandbox returns.
#
# sandbox_cleanup.sh SANDBOX
set -euo pipefail
source "$(dirname "$0")/lib.sh"
sandbox=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Host PIDs of the processes of the sandbox with folder $2 in the PID
# namespace with inode number $1. Namespace inode numbers are reused at once,
# possibly by a sandbox of a test running alongside; the folder, which is in
# the environment or command line of every process the sandbox starts, is not.
namespace_pids() {
  local pid
  # Processes may end between the glob and stat.
  { stat -L -c '%i %n' /proc/[0-9]*/ns/pid 2>/dev/null || true; } |
    awk -v inode="$1" '$1 == inode { split($2, path, "/"); print path[3] }' |
    while read -r pid; do
      if grep -qsaF -- "$2" "/proc/$pid/environ" "/proc/$pid/cmdline"; then
        echo "$pid"
      fi
    done
}

# Written inside the sandbox: its PID namespace, its folder, and the names of
# the processes running there.
# shellcheck disable=SC2016  # expanded inside the sandbox
record='stat -L -c %i /proc/self/ns/pid >"$0/ns"; echo "$ZENVARO_SANDBOX" >"$0/dir"
cat /proc/[0-9]*/comm >"$0/comms"'

expect_helpers_ran() {
  local name
  for name in Xvfb dbus-daemon gnome-keyring-d notify-recorder notification-da; do
    grep -qx "$name" "$1/comms" || fail "$name was not running in the sandbox"
  done
}

expect_all_gone() {
  local dir=$1 what=$2 left
  left=$(namespace_pids "$(cat "$dir/ns")" "$(cat "$dir/dir")")
  [[ -z $left ]] || fail "$what: processes left in the namespace: $left"
  [[ ! -e $(cat "$dir/dir") ]] || fail "$what: sandbox folder left behind"
}

# status|command run after recording
cases=(
  "0|true"
  "7|exit 7"
  "0|setsid sleep 300 </dev/null >/dev/null 2>&1 &"
)
n=0
for case in "${cases[@]}"; do
  expected=${case%%|*} command=${case#*|}
  n=$((n + 1))
  dir=$work/run$n
  mkdir "$dir"
  status=0
  "$sandbox" --no-service -- bash -c "$record; $command" "$dir" || status=$?
  expect_eq "status of [$command]" "$expected" "$status"
  expect_helpers_ran "$dir"
  expect_all_gone "$dir" "$command"
done

# Background jobs get their own process group and keep INT.
set -m
# signal|command run after recording
interruptions=(
  "TERM|exec sleep 300"
  "INT|exec sleep 300"
  "TERM|trap '' TERM; sleep 300"
)
for interruption in "${interruptions[@]}"; do
  signal=${interruption%%|*} command=${interruption#*|}
  n=$((n + 1))
  dir=$work/run$n
  what="$signal to a sandbox running [$command]"
  mkdir "$dir"
  "$sandbox" --no-service -- bash -c "$record; $command" "$dir" &
  sandbox_pid=$!
  wait_until 30 "sandbox started for $what" test -s "$dir/comms"
  mapfile -t started < <(namespace_pids "$(cat "$dir/ns")" "$(cat "$dir/dir")")
  ((${#started[@]} >= 6)) || fail "expected the helpers and the command, found ${started[*]}"
  kill -s "$signal" "$sandbox_pid"
  sandbox_gone() {
    ! kill -0 "$sandbox_pid" 2>/dev/null || [[ $(ps -o stat= -p "$sandbox_pid") == Z* ]]
  }
  wait_until 30 "sandbox ends after $what" sandbox_gone
  status=0
  wait "$sandbox_pid" || status=$?
  expect_eq "status after $what" $((128 + $(kill -l "$signal"))) "$status"
  for pid in "${started[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      fail "$what: PID $pid started by the sandbox is still alive"
    fi
  done
  expect_all_gone "$dir" "$what"
done
echo ok
