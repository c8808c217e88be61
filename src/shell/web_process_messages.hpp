#pragma once

// What the window and its module in the web process say to each other: the
// module announces itself once it guards a page, the window names each web
// address the policy refuses at top level, and the module diverts a refused
// page request to an address of the local asset origin that the window fails
// at once, with the refused address as its query.

#include <string_view>

namespace zenvaro::shell::web_process {

inline constexpr char guard_ready_message[] = "top-level-guard-ready";
inline constexpr char refuse_message[] = "refuse-top-level";
inline constexpr std::string_view refused_navigation_path = "/refused-navigation";
inline constexpr char diverted_address[] = "zenvaro-asset://localhost/refused-navigation";

}  // namespace zenvaro::shell::web_process
