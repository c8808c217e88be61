#pragma once

#include <string>
#include <string_view>

namespace zenvaro::oauth::testing {

// What the listener's sign-in waits for.
inline constexpr std::string_view waiting_state = "Qx7-mP_2vLk9sT4wYz8aBc1dEf3gHi5j";
inline constexpr std::string_view waiting_issuer = "https://zenvaro.test";

// The same as text, and the callback target that carries the state; the
// tests of the callback's check and of the listener take them by name.
namespace waiting {
inline const std::string state(waiting_state);
inline const std::string issuer(waiting_issuer);
inline const std::string callback = "/oauth/callback?state=" + state;
}  // namespace waiting

}  // namespace zenvaro::oauth::testing
