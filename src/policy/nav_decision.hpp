#pragma once

// What becomes of an address that the window is about to load at top level
// or that a page asks to open in a new window.

#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::policy {

enum class NavKind {
  allow,            // proceeds in the window
  sign_out,         // proceeds, and the native session signs out too
  navigate,         // cancelled; the window loads `address` instead
  external,         // cancelled; `address` goes to the system's default handler
  checkout,         // cancelled; `address` opens in the browser as a checkout
  browser_sign_in,  // cancelled; sign-in through the browser starts
  provider_page,    // cancelled; a notice about Apple and Google pages
  block,            // cancelled silently
};

struct NavDecision {
  NavKind kind = NavKind::block;
  // The address of navigate, external, checkout and provider_page.
  std::string address;
  // browser_sign_in only: "google", "apple" or absent, and a safe return path.
  std::optional<std::string> provider;
  std::string return_to;

  friend bool operator==(const NavDecision&, const NavDecision&) = default;
};

// The name under which a decision kind is recorded ("allow", "sign-out", ...).
[[nodiscard]] std::string_view nav_kind_name(NavKind kind);

}  // namespace zenvaro::policy
