/*
 * Clears a handle's certificate bundle path when libcurl was built with a certificate folder, and
 * otherwise changes nothing.
 */
#include "session/system_trust.hpp"

namespace zenvaro::session {

CURLcode use_system_trust(CURL* easy) {
  const curl_version_info_data* build = curl_version_info(CURLVERSION_NOW);
  if (build == nullptr || build->capath == nullptr || *build->capath == '\0') return CURLE_OK;
  return curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
}

}  // namespace zenvaro::session
