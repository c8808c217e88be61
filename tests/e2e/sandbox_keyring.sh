#!/usr/bin/env bash
# Runs inside the sandbox: the keyring is unlocked and libsecret's default
# collection stores, replaces, finds and clears secrets without prompting.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

attributes=(target oauth-refresh-token.app.zenvaro.desktop user oauth-refresh-token)
lookup() {
  secret-tool lookup "${attributes[@]}"
}

printf '%s' "first-token" | secret-tool store --label="Zenvaro refresh token" "${attributes[@]}" ||
  fail "store"
expect_eq "lookup after store" "first-token" "$(lookup)"

printf '%s' "second token with spaces" |
  secret-tool store --label="Zenvaro refresh token" "${attributes[@]}" || fail "replace"
expect_eq "lookup after replace" "second token with spaces" "$(lookup)"
expect_eq "items with the attributes" 1 \
  "$(secret-tool search --all "${attributes[@]}" 2>&1 | grep -c '^\[')"

secret-tool clear "${attributes[@]}" || fail "clear"
if lookup >/dev/null 2>&1; then
  fail "lookup found a cleared secret"
fi
echo ok
