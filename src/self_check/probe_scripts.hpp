#pragma once

// The page scripts a self-check run sends to the window.

#include <string>

namespace zenvaro::self_check {

// Answers, as the JSON text of one object, what the page shows and offers.
[[nodiscard]] const std::string& page_probe_script();

// Tries the page's bridge to the native side; the outcome lands in the page
// global __zenvaroSmokeIpc ("absent", "ALLOWED" or "denied: ...").
[[nodiscard]] const std::string& bridge_probe_script();

inline constexpr char bridge_readback_script[] = "JSON.stringify(String(window.__zenvaroSmokeIpc))";

// location.href = '<address>' with the address as a JavaScript string literal.
[[nodiscard]] std::string set_location_script(const std::string& address);

}  // namespace zenvaro::self_check
