#pragma once

#include "router.hpp"

#include "service.hpp"

namespace zenvaro::devservice {

// The health probe, the sign-in providers and the user's price alerts.
void mount_api(Router& router, Service& service);

}  // namespace zenvaro::devservice
