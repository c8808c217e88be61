#!/usr/bin/env bash
# Runs inside the sandbox: notifications reach a real notification daemon and
# each Notify call is recorded as one JSON line.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# app|summary|body
cases=(
  "Zenvaro|Price alert|Emberwing Drake is now above 100.00"
  "other app|Quotes \" and ünïcödé|Line one
line two"
)
count=0
for case in "${cases[@]}"; do
  IFS='|' read -r -d '' app summary body <<<"$case" || true
  body=${body%$'\n'}
  # notify-send waits for the daemon's answer and fails without one.
  notify-send --app-name="$app" "$summary" "$body" || fail "notify-send $summary"
  count=$((count + 1))
  wait_until 5 "notify log line $count" \
    test "$(wc -l <"$ZENVARO_NOTIFY_LOG")" -ge "$count"
  recorded=$(sed -n "${count}p" "$ZENVARO_NOTIFY_LOG")
  expect_eq "app_name" "$app" "$(jq -r .app_name <<<"$recorded")"
  expect_eq "summary" "$summary" "$(jq -r .summary <<<"$recorded")"
  expect_eq "body" "$body" "$(jq -r .body <<<"$recorded")"
done

# The daemon answers with a fresh notification id.
reply=$(gdbus call --session --dest org.freedesktop.Notifications \
  --object-path /org/freedesktop/Notifications --method org.freedesktop.Notifications.Notify \
  direct 0 "" "Direct call" "through gdbus" "[]" "{}" 5000)
[[ $reply =~ ^\(uint32\ [1-9][0-9]*,\)$ ]] || fail "Notify answered $reply"
wait_until 5 "notify log line for the direct call" \
  test "$(wc -l <"$ZENVARO_NOTIFY_LOG")" -ge 3
expect_eq "direct call" "direct/Direct call/through gdbus" \
  "$(tail -n 1 "$ZENVARO_NOTIFY_LOG" | jq -r '[.app_name, .summary, .body] | join("/")')"
echo ok
