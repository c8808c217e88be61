#pragma once

#include "router.hpp"

#include "service.hpp"

namespace zenvaro::devservice {

// The authorization, token and revocation endpoints under both "/oauth/" and
// "/v1/oauth/"; the settings decide which family answers and which is 404.
void mount_oauth(Router& router, Service& service);

}  // namespace zenvaro::devservice
