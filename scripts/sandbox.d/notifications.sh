# shellcheck shell=bash
# The notification daemon and the recorder of the calls made to it.

sandbox_notification_daemon=/usr/lib/notification-daemon/notification-daemon

# sandbox_start_recorder LOG LOGDIR [CAPABILITIES]: records Notify calls,
# appending to LOG; with CAPABILITIES (comma-separated) it is the
# notification server too, and no daemon is started.
sandbox_start_recorder() {
  local log=$1 logs=$2 capabilities=${3:-}
  local serve=()
  if [[ -n $capabilities ]]; then
    serve=(--serve "$capabilities")
    sandbox_notifications_pid=""
  fi
  : >"$log"
  "$(dirname "${BASH_SOURCE[0]}")/notify-recorder" "$log" "$logs/notify-recorder.ready" "${serve[@]}" \
    >"$logs/notify-recorder.log" 2>&1 &
  sandbox_recorder_pid=$!
  sandbox_pids+=($!)
}

# sandbox_start_notifications LOGDIR: the notification daemon that answers the
# calls; it needs the display.
sandbox_start_notifications() {
  "$sandbox_notification_daemon" >"$1/notification-daemon.log" 2>&1 &
  sandbox_notifications_pid=$!
  sandbox_pids+=($!)
}

# sandbox_await_notifications LOGDIR: waits for both. Nothing sends a
# notification before the command starts, so none goes unrecorded.
sandbox_await_notifications() {
  local logs=$1
  sandbox_wait_for "$sandbox_recorder_pid" 20 notify-recorder "$logs/notify-recorder.log" \
    test -e "$logs/notify-recorder.ready"
  if [[ -n $sandbox_notifications_pid ]]; then
    sandbox_wait_for "$sandbox_notifications_pid" 20 notification-daemon \
      "$logs/notification-daemon.log" sandbox_bus_has_owner org.freedesktop.Notifications
  else
    sandbox_wait_for "$sandbox_recorder_pid" 20 "notify-recorder as the server" \
      "$logs/notify-recorder.log" sandbox_bus_has_owner org.freedesktop.Notifications
  fi
}
