#pragma once

#include "router.hpp"

#include "service.hpp"

namespace zenvaro::devservice {

// The pages a person clicks through, and the site's own sign-in and sign-out.
void mount_site_pages(Router& router, Service& service);

}  // namespace zenvaro::devservice
