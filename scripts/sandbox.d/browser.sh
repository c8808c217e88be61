# shellcheck shell=bash
# The recording default handler for web, mail and telephone addresses.

sandbox_browser_schemes=(http https mailto tel)

# sandbox_install_browser BINDIR LOG: a handler that appends each address it is
# given to LOG, registered as the default for the schemes above.
sandbox_install_browser() {
  local bin=$1 log=$2
  local script=$bin/record-browser
  local desktop_id=zenvaro-sandbox-browser.desktop
  mkdir -p "$bin" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
  : >"$log"
  printf '%s\n' '#!/bin/sh' "printf '%s\\n' \"\$1\" >>'$log'" >"$script"
  chmod +x "$script"
  local scheme mime_types="" defaults=()
  for scheme in "${sandbox_browser_schemes[@]}"; do
    mime_types+="x-scheme-handler/$scheme;"
    defaults+=("x-scheme-handler/$scheme=$desktop_id")
  done
  printf '%s\n' \
    "[Desktop Entry]" \
    "Type=Application" \
    "Name=Sandbox recording browser" \
    "Exec=$script %u" \
    "MimeType=$mime_types" \
    "NoDisplay=true" >"$XDG_DATA_HOME/applications/$desktop_id"
  printf '%s\n' "[Default Applications]" "${defaults[@]}" >"$XDG_CONFIG_HOME/mimeapps.list"
}
