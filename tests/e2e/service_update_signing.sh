#!/usr/bin/env bash
# The sandbox passes --minisign-key on to the development service: a release
# published through the control address is signed with that key, and both the
# manifest and the installer come over the sandbox's TLS.
#
# service_update_signing.sh SANDBOX DEVSERVICE
set -euo pipefail
source "$(dirname "$0")/lib.sh"

if [[ ${1:-} == --inside ]]; then
  public_key=$2
  status=$(curl -sS -o /dev/null -w '%{http_code}' -X POST -H 'Content-Type: application/json' \
    --data '{"version":"9.8.7"}' "$ZENVARO_CONTROL_URL/release")
  expect_eq "publishing a release" 200 "$status"
  manifest=$(curl -sSf "https://$ZENVARO_SERVICE_HOST/download/windows/latest.json") ||
    fail "fetching the manifest"
  entry=$(jq -c 'first(.. | objects | select(has("url") and has("signature")))' <<<"$manifest")
  url=$(jq -r .url <<<"$entry")
  [[ $url == "https://$ZENVARO_SERVICE_HOST/download/windows/"* ]] || fail "installer address $url"
  installer=$ZENVARO_SANDBOX/$(basename "$url")
  curl -sSf -o "$installer" "$url" || fail "fetching $url"
  jq -r .signature <<<"$entry" | base64 -d >"$installer.minisig"
  minisign -Vq -p "$public_key" -m "$installer" || fail "signature does not verify with the key given"
  echo ok
  exit 0
fi

sandbox=$1 devservice=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null
"$sandbox" --devservice "$devservice" --minisign-key "$work/key.sec" -- \
  "$0" --inside "$work/key.pub"
