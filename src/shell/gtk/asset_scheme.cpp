#include "shell/gtk/asset_scheme.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "config/config.hpp"
#include "shell/gio/glib_helpers.hpp"
#include "shell/web_process_messages.hpp"
#include "support/url/url.hpp"

namespace zenvaro::shell::gtk {
namespace {

constexpr std::string_view asset_host = "localhost";
constexpr std::string_view not_found_text = "Not found\n";

std::optional<LocalAsset> asset_for(const LocalAssets* assets, const char* address) {
  // Read as the web view reads addresses: the launcher's fragment carries a
  // service path and query as written, a lone "%" included.
  const auto parsed = url::parse(glib::text_or_empty(address));
  if (assets == nullptr || !parsed || parsed->host() != asset_host) {
    return std::nullopt;
  }
  return assets->find(parsed->pathname());
}

const std::string& preconnect_link() {
  static const std::string link = "<" + config::service_origin() + ">; rel=preconnect";
  return link;
}

void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string_view bytes,
             std::string_view mime_type, const std::string* policy) {
  // The bytes live for the whole program, so the stream need not copy them.
  glib::GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr));
  glib::GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(bytes.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
  const std::string content_type(mime_type);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (policy != nullptr) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  if (mime_type.starts_with("text/html")) {
    // The launcher's probe is the service's first request: its connection
    // is opened while the page's own files load.
    soup_message_headers_append(headers, "Link", preconnect_link().c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void asset_request_cb(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const LocalAssets*>(data);
  if (glib::text_or_empty(webkit_uri_scheme_request_get_path(request)) == web_process::refused_navigation_path) {
    // A page load the policy refused, diverted here by the web process: it
    // ends at once as cancelled and the page stays where it was.
    glib::GErrorPtr cancelled(g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "refused"));
    webkit_uri_scheme_request_finish_error(request, cancelled.get());
    return;
  }
  if (const auto asset = asset_for(assets, webkit_uri_scheme_request_get_uri(request))) {
    respond(request, 200, "OK", asset->bytes, asset->mime_type, &assets->content_security_policy());
  } else {
    respond(request, 404, "Not Found", not_found_text, "text/plain; charset=utf-8", nullptr);
  }
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const LocalAssets* assets) {
  const std::string scheme(config::local_asset_scheme);
  // The callback only reads the assets, which outlive the context.
  auto* data = const_cast<LocalAssets*>(assets);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &asset_request_cb, data, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace zenvaro::shell::gtk
