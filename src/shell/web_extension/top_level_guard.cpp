// Runs in the web process. WebKit asks the window's navigation policy about
// frames as well as the page, without saying which; the window lets web
// addresses through and tells this guard which ones the policy refuses at top
// level. The guard sees which request is the page's own: the page's address
// changes as its provisional load starts, and the first request for that
// address is the page's main resource. A refused page request is diverted to
// an address the window fails at once, so nothing leaves and the page stays;
// a frame's request goes out as in a browser.

#include <webkit2/webkit-web-extension.h>

#include <set>
#include <string>

#include "shell/web_process_messages.hpp"

namespace {

using zenvaro::shell::web_process::diverted_address;
using zenvaro::shell::web_process::guard_ready_message;
using zenvaro::shell::web_process::refuse_message;

struct PageGuard {
  std::multiset<std::string> refused;
  std::string page_load;  // the address the page has started to load, until its request is seen
};

std::string text_or_empty(const char* text) { return text == nullptr ? std::string() : text; }

void uri_changed_cb(WebKitWebPage* page, GParamSpec*, gpointer data) {
  static_cast<PageGuard*>(data)->page_load = text_or_empty(webkit_web_page_get_uri(page));
}

gboolean send_request_cb(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse* redirected, gpointer data) {
  auto* guard = static_cast<PageGuard*>(data);
  const std::string address = text_or_empty(webkit_uri_request_get_uri(request));
  const bool page_request = redirected == nullptr && !guard->page_load.empty() && address == guard->page_load;
  if (page_request) {
    guard->page_load.clear();
  }
  const auto refused = guard->refused.find(address);
  if (refused == guard->refused.end() || redirected != nullptr) {
    return FALSE;
  }
  guard->refused.erase(refused);
  if (page_request) {
    // The window learns which load was turned away from the address itself.
    gchar* escaped = g_uri_escape_string(address.c_str(), nullptr, FALSE);
    const std::string diverted = std::string(diverted_address) + "?" + escaped;
    g_free(escaped);
    webkit_uri_request_set_uri(request, diverted.c_str());
  }
  return FALSE;
}

gboolean message_cb(WebKitWebPage*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), refuse_message) != 0) {
    return FALSE;
  }
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    static_cast<PageGuard*>(data)->refused.insert(g_variant_get_string(parameters, nullptr));
  }
  return TRUE;
}

void free_guard(gpointer data) { delete static_cast<PageGuard*>(data); }

void page_created_cb(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  auto* guard = new PageGuard;
  g_object_set_data_full(G_OBJECT(page), "zenvaro-top-level-guard", guard, &free_guard);
  g_signal_connect(page, "notify::uri", G_CALLBACK(uri_changed_cb), guard);
  g_signal_connect(page, "send-request", G_CALLBACK(send_request_cb), guard);
  g_signal_connect(page, "user-message-received", G_CALLBACK(message_cb), guard);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(guard_ready_message, nullptr), nullptr, nullptr,
                                       nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(page_created_cb), nullptr);
}
