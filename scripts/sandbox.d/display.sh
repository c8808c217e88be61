# shellcheck shell=bash
# The X display: a private Xvfb.
#
# Xvfb gets a /tmp of its own for its lock file and socket file, and clients
# reach it through its abstract socket, which belongs to the sandbox's network
# namespace. So sandboxes never contend for a display number, and a server's
# lock file never holds a PID of another PID namespace, which other X servers
# would take for stale and remove.
#
# The socket file lies in a folder of the sandbox's own, mounted on
# /tmp/.X11-unix in the sandbox and in Xvfb's /tmp alike: WebKit's web
# process runs without the network namespace, so the abstract socket is out
# of its reach, and it finds the display by that file as on a desktop.

# sandbox_start_display LOGDIR SOCKETDIR: starts Xvfb.
sandbox_start_display() {
  local logs=$1 sockets=$2
  local numfile=$logs/xvfb.display
  : >"$numfile"
  [[ -d /tmp/.X11-unix ]] || sandbox_fail "no /tmp/.X11-unix to hold the display's socket file"
  mkdir -m 1777 "$sockets"
  mount --bind "$sockets" /tmp/.X11-unix
  # -displayfd picks a free number and writes it once the server accepts clients.
  # shellcheck disable=SC2016  # expanded by the inner shell
  # The folder is held open across the new /tmp, which hides its path.
  unshare --mount -- sh -c 'exec 4</tmp/.X11-unix && mount -t tmpfs -o mode=1777 sandbox-x11 /tmp &&
    mkdir -m 1777 /tmp/.X11-unix && mount --no-canonicalize --bind /proc/self/fd/4 /tmp/.X11-unix &&
    exec "$@" 4<&-' sh \
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 \
    3>"$numfile" >"$logs/xvfb.log" 2>&1 &
  sandbox_xvfb_pid=$!
  sandbox_pids+=($!)
}

# sandbox_await_display LOGDIR: waits for Xvfb and exports DISPLAY.
sandbox_await_display() {
  local logs=$1
  local numfile=$logs/xvfb.display
  sandbox_wait_for "$sandbox_xvfb_pid" 20 Xvfb "$logs/xvfb.log" grep -q '^[0-9]' "$numfile"
  DISPLAY=:$(head -n 1 "$numfile")
  export DISPLAY
}
