#pragma once

// How the program's HTTPS transfers find the system's trusted authorities.

#include <curl/curl.h>

namespace zenvaro::session {

// When this libcurl was built with the system's hashed certificate folder,
// verifies through it alone: the TLS library then reads only the issuers a
// connection needs, where the bundle file would be parsed whole for each new
// connection (about 35 ms of CPU here, at every update check and poll).
// Where there is no such folder the defaults stay. The trusted set is the
// same either way: the distribution builds both from one list.
[[nodiscard]] CURLcode use_system_trust(CURL* easy);

}  // namespace zenvaro::session
