#pragma once

#include <httplib.h>

#include "service.hpp"

namespace zenvaro::devservice {

// The pages a person clicks through, and the site's own sign-in and sign-out.
void mount_site_pages(httplib::Server& server, Service& service);

}  // namespace zenvaro::devservice
