#pragma once

#include <string_view>

namespace zenvaro::devservice {

// The one OAuth client the service knows.
inline constexpr std::string_view windows_client_id = "zenvaro-windows";

// The development account every sign-in path signs in as.
inline constexpr std::string_view dev_user_id = "usr_dev";
inline constexpr std::string_view dev_email_default = "dev@zenvaro.test";
inline constexpr std::string_view dev_password_default = "zenvaro-dev";

// The name of the web session cookie.
inline constexpr std::string_view session_cookie = "zv_rt";

}  // namespace zenvaro::devservice
