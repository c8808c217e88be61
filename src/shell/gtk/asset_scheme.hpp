#pragma once

// The local asset origin: the launcher's files served from memory under
// zenvaro-asset://localhost/, with the launcher's content security policy.

#include <webkit2/webkit2.h>

namespace zenvaro::shell::gtk {

// Registers the scheme on `context` and marks it secure and CORS-enabled,
// so the launcher counts as a secure context and may probe the service.
void register_asset_scheme(WebKitWebContext* context);

}  // namespace zenvaro::shell::gtk
