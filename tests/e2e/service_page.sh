#!/usr/bin/env bash
# Runs inside the sandbox with the development service: WebKitGTK loads the
# service's pages over the sandbox's TLS without a certificate error, and the
# service's request log shows the engine's requests.
#
# service_page.sh WEBKIT_PROBE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
probe=$1
host=$ZENVARO_SERVICE_HOST
[[ -n ${ZENVARO_CONTROL_URL:-} ]] || fail "no development service in this sandbox"

curl -sSf -X DELETE "$ZENVARO_CONTROL_URL/log" >/dev/null || fail "clearing the request log"
for page_host in "$host" "www.$host"; do
  url=https://$page_host/
  report=$("$probe" "$url" 2>/dev/null) || fail "WebKit load of $url: $report"
  expect_eq "loaded address" "finished $url" "$(sed -n 1p <<<"$report")"
  [[ $(sed -n 2p <<<"$report") == "title "?*" · Zenvaro" ]] ||
    fail "$url: unexpected title line [$(sed -n 2p <<<"$report")]"
  # The engine's own request for the page, with the host it asked for.
  requests=$(curl -sSf "$ZENVARO_CONTROL_URL/log?path=/") || fail "reading the request log"
  matching=$(jq --arg host "$page_host" '[.[] | select(.method == "GET" and .headers.host == $host
    and (.headers["user-agent"] | contains("AppleWebKit")))] | length' <<<"$requests")
  ((matching >= 1)) || fail "no GET / for $page_host from WebKit in the log: $requests"
done
echo ok
