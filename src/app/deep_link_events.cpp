#include "app/deep_link_events.hpp"

#include <nlohmann/json.hpp>

#include "app/deep_link.hpp"
#include "app/main_window.hpp"
#include "app/navigation.hpp"

namespace zenvaro::app {

void announce_deep_link(AppState& state, const std::string& link) {
  state.current_deep_links.with([&](std::vector<std::string>& links) { links = {link}; });
  if (state.deep_link_listener) state.deep_link_listener(nlohmann::json::array({link}).dump());
}

void handle_second_instance(AppState& state, const std::vector<std::string>& arguments) {
  if (const auto link = command_line_deep_link(arguments)) announce_deep_link(state, *link);
  focus_main_window(state);
}

void handle_deep_link_event(AppState& state, const std::string& payload) {
  const auto parsed = nlohmann::json::parse(payload, nullptr, false);
  if (!parsed.is_array()) return;
  std::vector<url::Url> addresses;
  for (const auto& entry : parsed) {
    if (!entry.is_string()) return;
    auto address = url::parse(entry.get<std::string>());
    if (!address) return;
    addresses.push_back(std::move(*address));
  }
  for (const url::Url& address : addresses) {
    if (const auto target = deep_link_target(address)) {
      focus_main_window(state);
      navigate_window(state, target->href());
      return;
    }
  }
}

}  // namespace zenvaro::app
