# Development builds check updates against a release key of their own: its
# public half is built into the program, its secret half lets the development
# service sign the releases it publishes. The pair is made once per build
# folder and kept, so that rebuilding does not change the key.
#
# zenvaro_update_key BUILD_DIR: sets ZENVARO_DEV_PUBKEY (base64 of the public
# key file) and ZENVARO_DEV_SECRET_KEY (path of the unencrypted secret key).
zenvaro_update_key() {
  local dir="$1/update-key"
  if [[ ! -s $dir/key.sec || ! -s $dir/key.pub ]]; then
    mkdir -p "$dir"
    minisign -G -W -f -p "$dir/key.pub" -s "$dir/key.sec" >/dev/null
  fi
  ZENVARO_DEV_PUBKEY=$(base64 -w0 "$dir/key.pub")
  ZENVARO_DEV_SECRET_KEY=$dir/key.sec
}
