#pragma once

#include "router.hpp"

#include "service.hpp"

namespace zenvaro::devservice {

// The release manifest (204 while no release is published) and its installer.
void mount_updates(Router& router, Service& service);

}  // namespace zenvaro::devservice
