# shellcheck shell=bash
# A Wayland compositor beside the X display: Debian's weston with its headless
# backend, for the scenarios that run the program under GDK_BACKEND=wayland.
# Its socket lies in the sandbox's own XDG_RUNTIME_DIR.

sandbox_wayland_socket=wayland-sandbox

# sandbox_start_wayland LOGDIR: starts weston.
sandbox_start_wayland() {
  local logs=$1
  weston --backend=headless-backend.so --socket="$sandbox_wayland_socket" --idle-time=0 --no-config \
    --width=1280 --height=1024 >"$logs/weston.log" 2>&1 &
  sandbox_weston_pid=$!
  sandbox_pids+=($!)
}

# sandbox_await_wayland LOGDIR: waits for weston's socket and exports
# WAYLAND_DISPLAY.
sandbox_await_wayland() {
  local logs=$1
  sandbox_wait_for "$sandbox_weston_pid" 20 weston "$logs/weston.log" \
    test -S "$XDG_RUNTIME_DIR/$sandbox_wayland_socket"
  export WAYLAND_DISPLAY=$sandbox_wayland_socket
}
