#!/usr/bin/env bash
# Runs the sandbox from outside: the caller's session does not leak in, the
# host's files stay as they were, two sandboxes run side by side each with its
# own 127.0.0.1:443 and display, and set-up failures end with status 125.
#
# sandbox_isolation.sh SANDBOX
set -euo pipefail
source "$(dirname "$0")/lib.sh"
sandbox=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The caller's session, as a desktop would have it.
env_out=$work/env
# shellcheck disable=SC2016  # expanded inside the sandbox
env WAYLAND_DISPLAY=wayland-0 DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/0/bus \
  XDG_CURRENT_DESKTOP=GNOME https_proxy=http://proxy.example:3128 XDG_RUNTIME_DIR=/run/user/0 \
  "$sandbox" --no-service -- bash -c 'env; echo "runtime_mode=$(stat -c %a "$XDG_RUNTIME_DIR")"' \
  >"$env_out"
value() {
  sed -n "s/^$1=//p" "$env_out"
}
sb=$(value ZENVARO_SANDBOX)
[[ $sb == /*/zenvaro-sandbox.* ]] || fail "ZENVARO_SANDBOX is [$sb]"
for name in WAYLAND_DISPLAY XDG_CURRENT_DESKTOP https_proxy ZENVARO_CONTROL_URL; do
  expect_eq "$name inside" "" "$(value "$name")"
done
for name in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR TMPDIR \
  ZENVARO_BROWSER_LOG ZENVARO_NOTIFY_LOG ZENVARO_CA_CERT; do
  [[ $(value "$name") == "$sb"/* ]] || fail "$name=$(value "$name") is outside $sb"
done
expect_eq "bus address" "unix:path=$(value XDG_RUNTIME_DIR)/bus" "$(value DBUS_SESSION_BUS_ADDRESS)"
expect_eq "service host" zenvaro.test "$(value ZENVARO_SERVICE_HOST)"
[[ $(value DISPLAY) =~ ^:[0-9]+$ ]] || fail "DISPLAY is [$(value DISPLAY)]"
expect_eq "XDG_RUNTIME_DIR mode" 700 "$(value runtime_mode)"

# Two sandboxes at once, each holding 127.0.0.1:443 and marking its display's
# root window; the host's files are read while both run.
fingerprint() {
  sha256sum /etc/hosts /etc/ssl/certs/ca-certificates.crt
  ls -a /etc/ssl/certs
  getent hosts other.test || true
}
before=$(fingerprint)
side_by_side=$(dirname "$0")/side_by_side.py
"$sandbox" --no-service --host other.test -- "$side_by_side" "$work/a" "$work/b" >"$work/a.out" &
first=$!
"$sandbox" --no-service --host other.test -- "$side_by_side" "$work/b" "$work/a" >"$work/b.out" &
second=$!
wait_until 60 "both sandboxes running" test -e "$work/a" -a -e "$work/b"
expect_eq "host files while sandboxes run" "$before" "$(fingerprint)"
wait "$first" || fail "first sandbox: status $?"
wait "$second" || fail "second sandbox: status $?"
expect_eq "first sandbox" "$work/a"$'\n'127.0.0.1 "$(cat "$work/a.out")"
expect_eq "second sandbox" "$work/b"$'\n'127.0.0.1 "$(cat "$work/b.out")"

# Many sandboxes starting at the same moment: each display server compiles
# its keymap for display :0, each into a folder of its own sandbox.
host_xkb=$(stat -c %d:%i /var/lib/xkb)
pids=()
for i in 0 1 2 3 4 5 6 7; do
  "$sandbox" --no-service -- sh -c 'xdpyinfo >/dev/null && stat -c %d:%i /var/lib/xkb' >"$work/many.$i" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait "${pids[i]}" || fail "sandbox $i of 8 started at once: status $?: $(cat "$work/many.$i")"
  [[ $(cat "$work/many.$i") != "$host_xkb" ]] || fail "sandbox $i compiled its keymap into the host's folder"
done

# --use-display: the command draws on the caller's X server (reached through
# its socket file, as the namespace has its own abstract sockets) and no Xvfb
# of the sandbox's own runs. The caller's server keeps its keymap to itself
# too, so that the host's files stay as they were.
mkdir "$work/caller-xkb"
# shellcheck disable=SC2016  # expanded by the inner shell
unshare --mount -- sh -c 'mount --bind "$0" /var/lib/xkb && exec "$@"' "$work/caller-xkb" \
  Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" >/dev/null 2>&1 &
caller_x=$!
trap 'kill "$caller_x" 2>/dev/null || true; wait "$caller_x" 2>/dev/null || true; rm -rf "$work"' EXIT
wait_until 20 "caller's Xvfb" grep -q '^[0-9]' "$work/display"
caller_display=:$(head -n 1 "$work/display")
# shellcheck disable=SC2016  # expanded inside the sandbox
DISPLAY=$caller_display "$sandbox" --no-service --use-display -- \
  bash -c 'echo "$DISPLAY"; xdpyinfo | sed -n "s/^  dimensions: *\([0-9x]*\) .*/\1/p"; cat /proc/[0-9]*/comm' \
  >"$work/use-display.out" || fail "sandbox --use-display: status $?"
expect_eq "display inside" "$caller_display" "$(sed -n 1p "$work/use-display.out")"
expect_eq "screen size inside" 640x480 "$(sed -n 2p "$work/use-display.out")"
if grep -qx Xvfb "$work/use-display.out"; then
  fail "an Xvfb ran in the sandbox although --use-display was given"
fi

# arguments|message on the standard error stream; each ends with status 125.
failures=(
  "--devservice /nonexistent/zenvaro-devservice -- true|no development service"
  "--devservice /bin/false -- true|exited before it was ready"
  "--no-service --host Bad_Host -- true|lower-case host name"
  "--no-service|no command given"
  "--no-service --bogus -- true|unknown option"
  "--no-service --use-display -- true|needs DISPLAY"
)
for failure in "${failures[@]}"; do
  read -ra args <<<"${failure%|*}"
  message=${failure#*|}
  status=0
  env -u DISPLAY "$sandbox" "${args[@]}" >/dev/null 2>"$work/err" || status=$?
  expect_eq "status of sandbox ${args[*]}" 125 "$status"
  grep -q "$message" "$work/err" || fail "sandbox ${args[*]}: no [$message] in: $(cat "$work/err")"
done
echo ok
