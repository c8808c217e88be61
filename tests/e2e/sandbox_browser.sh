#!/usr/bin/env bash
# Runs inside the sandbox: GIO's default-handler lookup sends web, mail and
# telephone addresses to the recording browser, one line each, unchanged.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

addresses=(
  "https://elsewhere.example/x"
  "http://elsewhere.example/path?q=a%20b&r=1#frag"
  "mailto:someone@elsewhere.example?subject=Hi%20there"
  "tel:+15551234567"
)
log_has_lines() {
  (($(wc -l <"$ZENVARO_BROWSER_LOG") >= $1))
}
count=0
for address in "${addresses[@]}"; do
  gio open "$address" || fail "gio open $address"
  count=$((count + 1))
  # The handler is started, not waited for.
  wait_until 10 "browser log line for $address" log_has_lines "$count"
done
expect_eq "browser log" "$(printf '%s\n' "${addresses[@]}")" "$(cat "$ZENVARO_BROWSER_LOG")"
echo ok
