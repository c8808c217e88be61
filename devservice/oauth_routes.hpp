#pragma once

#include <httplib.h>

#include "service.hpp"

namespace zenvaro::devservice {

// The authorization, token and revocation endpoints under both "/oauth/" and
// "/v1/oauth/"; the settings decide which family answers and which is 404.
void mount_oauth(httplib::Server& server, Service& service);

}  // namespace zenvaro::devservice
