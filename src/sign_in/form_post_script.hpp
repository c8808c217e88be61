#pragma once

// Page scripts that make the page in the window submit a hidden POST form,
// so the web view itself carries the request (and keeps the cookies the
// answer sets).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvaro::sign_in {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// A script that builds a hidden form with one hidden input per field,
// sorted by name (a repeated name keeps its later value), and submits it to
// `path`; nothing when `path` is not a safe path on the service.
[[nodiscard]] std::optional<std::string> form_post_script(std::string_view path, const FormFields& fields);

// The hand-off form to "/auth/handoff": nothing when the code (1 to 512
// bytes) or the verifier (43 to 128 bytes) holds anything but unreserved
// characters; an unsafe return path becomes "/".
[[nodiscard]] std::optional<std::string> handoff_script(std::string_view code, std::string_view verifier,
                                                        std::string_view return_to);

}  // namespace zenvaro::sign_in
