# shellcheck shell=bash
# The private D-Bus session bus and an unlocked keyring on it.

# sandbox_start_bus RUNDIR LOGDIR: starts the bus and exports its address.
sandbox_start_bus() {
  local run=$1 logs=$2
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$run/bus
  dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
    >"$logs/dbus.log" 2>&1 &
  sandbox_bus_pid=$!
  sandbox_pids+=($!)
}

# sandbox_await_bus LOGDIR
sandbox_await_bus() {
  sandbox_wait_for "$sandbox_bus_pid" 20 dbus-daemon "$1/dbus.log" \
    sandbox_bus_has_owner org.freedesktop.DBus
}

# True once the keyring's default collection exists (the login keyring). Asks
# only an owned name: a call to an unowned one would start a second, locked
# keyring through bus activation.
sandbox_keyring_has_default() {
  local reply
  sandbox_bus_has_owner org.freedesktop.secrets || return 1
  reply=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets \
    /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null) ||
    return 1
  [[ $reply == *collection/login* ]]
}

# sandbox_start_keyring LOGDIR: gnome-keyring-daemon with an unlocked login
# collection as libsecret's default collection.
sandbox_start_keyring() {
  local logs=$1
  # --unlock reads the password from stdin and creates the login keyring.
  printf '%s' sandbox | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$logs/keyring.log" 2>&1 &
  sandbox_keyring_pid=$!
  sandbox_pids+=($!)
}

# sandbox_await_keyring LOGDIR
sandbox_await_keyring() {
  sandbox_wait_for "$sandbox_keyring_pid" 20 gnome-keyring-daemon "$1/keyring.log" \
    sandbox_keyring_has_default
}
