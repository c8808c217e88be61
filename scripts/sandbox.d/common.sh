# shellcheck shell=bash
# Shared by the sandbox's helpers: failing, waiting with a time limit, and
# tracking the processes the sandbox starts so that all of them are ended.

# Helper processes in start order; stopped in reverse order.
# shellcheck disable=SC2034  # filled and read by the other helpers
sandbox_pids=()

sandbox_fail() {
  echo "sandbox: $*" >&2
  exit 125
}

# Prints a helper's log to help explain why it did not come up.
sandbox_show_log() {
  local log=$1
  if [[ -s $log ]]; then
    echo "--- $log" >&2
    tail -n 20 "$log" >&2
  fi
}

# True while the process exists and is not a zombie.
sandbox_alive() {
  local pid=$1 stat
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != Z ]]
}

# sandbox_wait_for PID SECONDS WHAT LOG CHECK...: runs CHECK until it succeeds,
# failing when PID dies first or the time limit passes.
sandbox_wait_for() {
  local pid=$1 seconds=$2 what=$3 log=$4
  shift 4
  local deadline=$((${EPOCHREALTIME/./} + seconds * 1000000))
  until "$@"; do
    if ! sandbox_alive "$pid"; then
      sandbox_show_log "$log"
      sandbox_fail "$what exited before it was ready"
    fi
    if ((${EPOCHREALTIME/./} > deadline)); then
      sandbox_show_log "$log"
      sandbox_fail "$what was not ready within $seconds s"
    fi
    sleep 0.02
  done
}

# Sends TERM to each PID, then KILL to those still running after SECONDS.
sandbox_stop_pids() {
  local seconds=$1 pid
  shift
  (($# > 0)) || return 0
  kill -TERM "$@" 2>/dev/null || true
  local deadline=$((${EPOCHREALTIME/./} + seconds * 1000000))
  for pid in "$@"; do
    while sandbox_alive "$pid" && ((${EPOCHREALTIME/./} < deadline)); do
      sleep 0.02
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# True once the session bus has an owner for NAME.
sandbox_bus_has_owner() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}

# System folders that the sandbox's helpers write into, each naming its files
# after something every sandbox has alike (Xvfb's compiled keymap is
# server-<display>.xkm, and every sandbox's display is :0). Each sandbox gets
# an empty copy of its own under DIR, so sandboxes starting side by side never
# write over one another's files and nothing outside changes.
sandbox_private_system_folders() {
  local dir=$1 folder
  for folder in /var/lib/xkb; do
    [[ -d $folder ]] || continue
    mkdir -p "$dir$folder"
    mount --bind "$dir$folder" "$folder"
  done
}
