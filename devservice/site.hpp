#pragma once

#include <httplib.h>

#include "service.hpp"

namespace zenvaro::devservice {

// Mounts the whole service side on a server: every route, and in front of
// each the request log, the host check, the down switch and the faults.
void mount_service(httplib::Server& server, Service& service);

}  // namespace zenvaro::devservice
