# shellcheck shell=bash
# The development service on 127.0.0.1:443 with the sandbox's certificate,
# and the same site on a second port: another origin, for frames of another
# site.

sandbox_control_port=8080
sandbox_frame_port=8443

# True once the service has written its ready line.
sandbox_service_ready() {
  grep -qE '^ready( |$)' "$1"
}

# sandbox_start_service BINARY HOST TLSDIR STATEDIR LOGDIR [MINISIGN_KEY]
sandbox_start_service() {
  local binary=$1 host=$2 tls=$3 state=$4 logs=$5 minisign_key=${6:-}
  local args=(--host "$host" --cert "$tls/server.pem" --key "$tls/server.key"
    --https 127.0.0.1:443 --control "127.0.0.1:$sandbox_control_port" --state-dir "$state"
    --frame-https "127.0.0.1:$sandbox_frame_port" --untrusted-cert "$tls/untrusted.pem"
    --untrusted-key "$tls/untrusted.key")
  if [[ -n $minisign_key ]]; then
    args+=(--minisign-key "$minisign_key")
  fi
  mkdir -p "$state"
  "$binary" "${args[@]}" >"$logs/devservice.out" 2>"$logs/devservice.err" &
  sandbox_service_pid=$!
  sandbox_pids+=($!)
}

# sandbox_await_service LOGDIR HOST: waits for the ready line and exports
# the control address and the frame site's origin.
sandbox_await_service() {
  local logs=$1 host=$2
  sandbox_wait_for "$sandbox_service_pid" 30 "the development service" "$logs/devservice.err" \
    sandbox_service_ready "$logs/devservice.out"
  export ZENVARO_CONTROL_URL=http://127.0.0.1:$sandbox_control_port
  export ZENVARO_FRAME_ORIGIN=https://$host:$sandbox_frame_port
}
