#pragma once

#include <httplib.h>

#include "service.hpp"

namespace zenvaro::devservice {

// The health probe, the sign-in providers and the user's price alerts.
void mount_api(httplib::Server& server, Service& service);

}  // namespace zenvaro::devservice
