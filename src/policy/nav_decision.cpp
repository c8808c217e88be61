/*
 * Gives each navigation kind a fixed text name. A value outside the enumerators reads as "block",
 * and leaving out a default label lets compilers warn about an unnamed kind.
 */
#include "policy/nav_decision.hpp"

namespace zenvaro::policy {

std::string_view nav_kind_name(NavKind kind) {
  switch (kind) {
    case NavKind::allow: return "allow";
    case NavKind::sign_out: return "sign-out";
    case NavKind::navigate: return "navigate";
    case NavKind::external: return "external";
    case NavKind::checkout: return "checkout";
    case NavKind::browser_sign_in: return "browser-sign-in";
    case NavKind::provider_page: return "provider-page";
    case NavKind::block: return "block";
  }
  return "block";
}

}  // namespace zenvaro::policy
