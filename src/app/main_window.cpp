#include "app/main_window.hpp"

#include "app/navigation.hpp"
#include "app/page_recovery.hpp"
#include "config/config.hpp"

namespace zenvaro::app {

namespace {

using shell::main_window_label;

// Length of the Unicode White_Space character at `at`, or 0.
std::size_t white_space_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(at);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  if (c == 0xc2 && at + 1 < text.size() && (byte(at + 1) == 0x85 || byte(at + 1) == 0xa0)) return 2;
  if (at + 2 >= text.size()) return 0;
  const unsigned code = ((c & 0x0fu) << 12) | ((byte(at + 1) & 0x3fu) << 6) | (byte(at + 2) & 0x3fu);
  if ((c & 0xf0) != 0xe0) return 0;
  const bool space = code == 0x1680 || (code >= 0x2000 && code <= 0x200a) || code == 0x2028 ||
                     code == 0x2029 || code == 0x202f || code == 0x205f || code == 0x3000;
  return space ? 3 : 0;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t n = white_space_length(text, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back over one character (UTF-8 continuation bytes) and test it.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80) --start;
    if (white_space_length(text, start) != end - start) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::string window_title_for(std::string_view document_title) {
  const std::string_view trimmed = trim_unicode(document_title);
  if (trimmed.empty() || trimmed.starts_with("http")) return std::string(config::product_name);
  return std::string(trimmed);
}

std::string user_agent_with_token(std::string_view current) {
  if (current.find(config::user_agent_marker) != std::string_view::npos) return std::string(current);
  return std::string(current) + " " + config::user_agent_token();
}

std::optional<std::string> create_main_window(AppContext& app, const std::string& first_page, shell::MenuBar menu) {
  const bool self_check = app.state.self_check();
  shell::WindowOptions options;
  options.first_page = first_page;
  options.title = std::string(config::product_name);
  options.visible = !self_check;
  options.remember_placement = !self_check;
  options.menu = std::move(menu);
  shell::WindowHooks hooks;
  hooks.navigation = [&app](const std::string& address, const shell::Requester& requester) {
    return handle_navigation(app, address, requester);
  };
  hooks.stays_in_window = [](const std::string& address, const shell::Requester& requester) {
    return navigation_proceeds(address, requester);
  };
  hooks.hands_out = [](const std::string& address) { return navigation_hands_out(address); };
  hooks.new_window = [&app](const std::string& address, const shell::Requester& requester) {
    handle_new_window(app, address, requester);
  };
  hooks.page_failed = [&app](const std::string& address) { return handle_page_failed(app, address); };
  hooks.web_process_ended = [&app] { handle_web_process_ended(app); };
  hooks.page_loaded = [&app](const std::string& address, shell::LoadEvent event) {
    handle_page_loaded(app, address, event);
  };
  hooks.title_changed = [&app](const std::string& title) {
    app.state.shell.set_title(main_window_label, window_title_for(title));
  };
  hooks.focus_gained = [&app] { handle_focus_gained(app); };
  return app.state.shell.create_window(options, std::move(hooks));
}

void apply_web_view_settings(AppState& state) {
  const auto current = state.shell.user_agent(main_window_label);
  if (!current) return;
  const std::string wanted = user_agent_with_token(*current);
  if (wanted != *current) state.shell.set_user_agent(main_window_label, wanted);
}

}  // namespace zenvaro::app
