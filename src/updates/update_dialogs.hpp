#pragma once

// The four update dialogs, all titled "Update Zenvaro".

#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.hpp"
#include "updates/updater.hpp"

namespace zenvaro::updates {

[[nodiscard]] shell::MessageBox check_failed_box(std::string_view description);
[[nodiscard]] shell::MessageBox up_to_date_box(std::string_view current_version);
// "Install now" confirms, "Later" declines.
[[nodiscard]] shell::MessageBox offer_box(const OfferedUpdate& update, std::string_view current_version);
[[nodiscard]] shell::MessageBox install_failed_box(std::string_view description);

// True when `text` holds nothing but Unicode white space (or nothing).
[[nodiscard]] bool is_blank(std::string_view text);

}  // namespace zenvaro::updates
