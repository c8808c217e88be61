#include "session/system_proxy.hpp"

#include <gio/gio.h>

#include <memory>

namespace zenvaro::session {

std::optional<std::string> system_proxy_for(const std::string& address) {
  GProxyResolver* resolver = g_proxy_resolver_get_default();
  if (resolver == nullptr) return std::nullopt;
  GError* error = nullptr;
  gchar** proxies = g_proxy_resolver_lookup(resolver, address.c_str(), nullptr, &error);
  if (proxies == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  const std::unique_ptr<gchar*, decltype(&g_strfreev)> owned(proxies, g_strfreev);
  // The resolver lists proxies in order of preference; take the first one
  // libcurl can speak, "direct://" meaning no proxy at all.
  for (gchar** entry = proxies; *entry != nullptr; ++entry) {
    const std::string proxy(*entry);
    if (proxy.starts_with("direct://")) return std::nullopt;
    for (const char* scheme : {"http://", "https://", "socks4://", "socks4a://", "socks5://", "socks5h://"}) {
      if (proxy.starts_with(scheme)) return proxy;
    }
  }
  return std::nullopt;
}

}  // namespace zenvaro::session
