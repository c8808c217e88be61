#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::devservice {

// What every page needs to draw its frame.
struct PageFrame {
  std::string host;
  std::optional<std::string> signed_in_email;
  std::string path;  // the page's own path, where sign-in returns to
  std::string script;  // runs at the end of the body when not empty
};

// A whole HTML document: the dark theme, the nav bar with the sign-in state,
// `main_html`, the footer and the frame's script. The title is "<title> · Zenvaro".
[[nodiscard]] std::string render_page(const PageFrame& frame, std::string_view title, std::string_view main_html);

[[nodiscard]] std::string format_price(int cents);

}  // namespace zenvaro::devservice
