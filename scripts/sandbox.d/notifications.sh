# shellcheck shell=bash
# The notification daemon and the recorder of the calls made to it.

sandbox_notification_daemon=/usr/lib/notification-daemon/notification-daemon

# sandbox_start_notifications LOG LOGDIR: starts the recorder (appending to LOG),
# then the notification daemon that answers the calls.
sandbox_start_notifications() {
  local log=$1 logs=$2 here
  here=$(dirname "${BASH_SOURCE[0]}")
  : >"$log"
  "$here/notify-recorder" "$log" "$logs/notify-recorder.ready" \
    >"$logs/notify-recorder.log" 2>&1 &
  sandbox_pids+=($!)
  sandbox_wait_for $! 20 notify-recorder "$logs/notify-recorder.log" \
    test -e "$logs/notify-recorder.ready"
  "$sandbox_notification_daemon" >"$logs/notification-daemon.log" 2>&1 &
  sandbox_pids+=($!)
  sandbox_wait_for $! 20 notification-daemon "$logs/notification-daemon.log" \
    sandbox_bus_has_owner org.freedesktop.Notifications
}
