#pragma once

#include <functional>

#include <httplib.h>

#include "service.hpp"

namespace zenvaro::devservice {

// Opens (true) or closes (false) the service's listener; false when that failed.
// Puts the service's listener in the state of the mode (closed, open, open
// with the untrusted certificate); false when that cannot be done.
using ListenSwitch = std::function<bool(DownMode mode)>;

// The JSON control API that tests drive; see README.md for every endpoint.
void mount_control(httplib::Server& server, Service& service, ListenSwitch listen_switch);

}  // namespace zenvaro::devservice
