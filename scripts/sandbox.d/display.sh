# shellcheck shell=bash
# The X display: a private Xvfb on a free display number.

# sandbox_start_display LOGDIR: starts Xvfb and exports DISPLAY.
sandbox_start_display() {
  local logs=$1
  local numfile=$logs/xvfb.display
  : >"$numfile"
  # -displayfd picks a free number and writes it once the server accepts clients.
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 \
    3>"$numfile" >"$logs/xvfb.log" 2>&1 &
  sandbox_pids+=($!)
  sandbox_wait_for $! 20 Xvfb "$logs/xvfb.log" grep -q '^[0-9]' "$numfile"
  DISPLAY=:$(head -n 1 "$numfile")
  export DISPLAY
}
