#pragma once

#include <httplib.h>

#include "service.hpp"

namespace zenvaro::devservice {

// The release manifest (204 while no release is published) and its installer.
void mount_updates(httplib::Server& server, Service& service);

}  // namespace zenvaro::devservice
