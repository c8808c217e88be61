#pragma once

// The local asset origin: the program's local files served from memory
// under zenvaro-asset://localhost/, with their content security policy.

#include <webkit2/webkit2.h>

#include "shell/application.hpp"

namespace zenvaro::shell::gtk {

// Registers the scheme on `context` and marks it secure and CORS-enabled,
// so the launcher counts as a secure context and may probe the service.
// `assets` (may be null) must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const LocalAssets* assets);

}  // namespace zenvaro::shell::gtk
