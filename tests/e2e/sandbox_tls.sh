#!/usr/bin/env bash
# Runs inside the sandbox: its test CA is trusted by WebKitGTK (GnuTLS), by
# libcurl's bundle and by OpenSSL's hashed folder, for the service host and its
# www. name, while a certificate the CA did not sign is still refused.
#
# sandbox_tls.sh WEBKIT_PROBE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
probe=$1
host=$ZENVARO_SERVICE_HOST
tls=$ZENVARO_SANDBOX/tls
work=$(mktemp -d "$ZENVARO_SANDBOX/tls-test.XXXXXX")

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc -days 1 \
  -subj "/CN=$host" -addext "subjectAltName=DNS:$host,DNS:www.$host" \
  -keyout "$work/foreign.key" -out "$work/foreign.pem" 2>/dev/null

# -WWW serves the files of its working folder.
printf '%s\n' '<!doctype html><title>Sandbox TLS page</title><p>served by openssl' \
  >"$work/page.html"
servers=()
stop_servers() {
  kill "${servers[@]}" 2>/dev/null || true
}
trap stop_servers EXIT
(cd "$work" && exec openssl s_server -quiet -WWW -accept 127.0.0.1:443 \
  -cert "$tls/server.pem" -key "$tls/server.key" >/dev/null 2>&1) &
servers+=($!)
(cd "$work" && exec openssl s_server -quiet -WWW -accept 127.0.0.1:8443 \
  -cert "$work/foreign.pem" -key "$work/foreign.key" >/dev/null 2>&1) &
servers+=($!)
listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}
wait_until 10 "test server on 443" listening 443
wait_until 10 "test server on 8443" listening 8443

# url|expected first word of the probe's report
cases=(
  "https://$host/page.html|finished"
  "https://www.$host/page.html|finished"
  "https://$host:8443/page.html|tls-error"
)
for case in "${cases[@]}"; do
  url=${case%|*} expected=${case#*|}
  report=$("$probe" "$url" 2>/dev/null) || true
  read -r outcome reported_url flags <<<"$report"
  expect_eq "WebKit load of $url" "$expected $url" "$outcome $reported_url"
  if [[ $expected == finished ]]; then
    expect_eq "title of $url" "title Sandbox TLS page" "$(sed -n 2p <<<"$report")"
  else
    # G_TLS_CERTIFICATE_UNKNOWN_CA is bit 0.
    ((flags & 1)) || fail "$url: expected an unknown-CA error, got flags $flags"
  fi
done

curl -sS -o /dev/null "https://$host/page.html" || fail "curl does not trust https://$host/"
curl_status=0
curl -sS -o /dev/null "https://$host:8443/page.html" 2>/dev/null || curl_status=$?
expect_eq "curl against a foreign certificate" 60 "$curl_status"

openssl s_client -connect 127.0.0.1:443 -servername "$host" -verify_hostname "www.$host" \
  -verify_return_error -no-CAfile -CApath /etc/ssl/certs </dev/null >/dev/null 2>&1 ||
  fail "OpenSSL's hashed certificate folder does not hold the test CA"
echo "ok"
