# shellcheck shell=bash
# The notification daemon and the recorder of the calls made to it.

sandbox_notification_daemon=/usr/lib/notification-daemon/notification-daemon

# sandbox_start_recorder LOG LOGDIR: records Notify calls, appending to LOG.
sandbox_start_recorder() {
  local log=$1 logs=$2
  : >"$log"
  "$(dirname "${BASH_SOURCE[0]}")/notify-recorder" "$log" "$logs/notify-recorder.ready" \
    >"$logs/notify-recorder.log" 2>&1 &
  sandbox_recorder_pid=$!
  sandbox_pids+=($!)
}

# sandbox_start_notifications LOGDIR: once the recorder is listening (so no
# call goes unrecorded), starts the notification daemon that answers the calls.
sandbox_start_notifications() {
  local logs=$1
  sandbox_wait_for "$sandbox_recorder_pid" 20 notify-recorder "$logs/notify-recorder.log" \
    test -e "$logs/notify-recorder.ready"
  "$sandbox_notification_daemon" >"$logs/notification-daemon.log" 2>&1 &
  sandbox_notifications_pid=$!
  sandbox_pids+=($!)
}

# sandbox_await_notifications LOGDIR
sandbox_await_notifications() {
  sandbox_wait_for "$sandbox_notifications_pid" 20 notification-daemon \
    "$1/notification-daemon.log" sandbox_bus_has_owner org.freedesktop.Notifications
}
