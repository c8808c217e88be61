/*
 * Builds the JavaScript that a run evaluates in the page. The two probes are fixed texts,
 * assembled once on first use, while the location script is built anew for each address. Both
 * probes wrap their result in JSON.stringify, so what the page hands back is a string that itself
 * holds JSON.
 */
#include "self_check/probe_scripts.hpp"

#include <nlohmann/json.hpp>

namespace zenvaro::self_check {

namespace {

// The bridge a page would use to reach the native side: a script message
// handler named after the program. The window registers none, so it is
// missing on every page.
constexpr char bridge_expression[] =
    "(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zenvaro)";

}  // namespace

const std::string& page_probe_script() {
  // The links are read with getAttribute, so they appear as written in the page, relative ones
  // unresolved.
  static const std::string script = std::string("JSON.stringify({") +
                                    "path: location.pathname," +
                                    "title: document.title," +
                                    "ua: navigator.userAgent," +
                                    "email: !!document.querySelector('input[type=email]')," +
                                    "password: !!document.querySelector('input[type=password]')," +
                                    "providers: Array.from(document.querySelectorAll('a[href]'))" +
                                    ".map(a => a.getAttribute('href')).filter(h => h.includes('/auth/login'))," +
                                    "push: 'PushManager' in window," +
                                    "serviceWorker: 'serviceWorker' in navigator," +
                                    "cookies: navigator.cookieEnabled," +
                                    "ipc: typeof " + bridge_expression + "})";
  return script;
}

const std::string& bridge_probe_script() {
  // The call settles after the script has returned 'started', so the outcome must be read later;
  // until then the global says 'pending'.
  static const std::string script =
      std::string("(() => {") +
      "window.__zenvaroSmokeIpc = 'pending';" +
      "const bridge = " + bridge_expression + ";" +
      "if (!bridge || typeof bridge.postMessage !== 'function') {" +
      "window.__zenvaroSmokeIpc = 'absent'; return JSON.stringify('absent'); }" +
      "Promise.resolve(bridge.postMessage({cmd: 'open', url: 'https://example.com/'}))" +
      ".then(() => { window.__zenvaroSmokeIpc = 'ALLOWED'; }," +
      "e => { window.__zenvaroSmokeIpc = 'denied: ' + String(e).slice(0, 160); });" +
      "return JSON.stringify('started'); })()";
  return script;
}

std::string set_location_script(const std::string& address) {
  // dump() quotes the address and escapes quotes and backslashes, so the address cannot end the
  // string literal early.
  return "location.href = " + nlohmann::json(address).dump() + "";
}

}  // namespace zenvaro::self_check
