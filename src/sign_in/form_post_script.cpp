/*
 * Builds JavaScript text that makes a page create and submit a hidden POST form. The general
 * builder checks the path, sorts the fields and writes both as JSON, whose string literals also
 * serve as JavaScript literals. The hand-off variant checks its code and verifier first, then
 * gives that builder a fixed path and three fields. A refusal is a nullopt, and no state is kept
 * between calls.
 */
#include "sign_in/form_post_script.hpp"

#include <algorithm>
#include <map>

#include "policy/link_rules.hpp"
#include "support/json/write.hpp"

namespace zenvaro::sign_in {

namespace {

// RFC 3986's unreserved characters, the alphabet of codes and verifiers.
bool is_unreserved_text(std::string_view text, std::size_t min_length, std::size_t max_length) {
  if (text.size() < min_length || text.size() > max_length) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
  });
}

}  // namespace

std::optional<std::string> form_post_script(std::string_view path, const FormFields& fields) {
  if (!policy::is_safe_return_path(path)) return std::nullopt;
  const std::map<std::string, std::string> sorted = [&] {
    std::map<std::string, std::string> by_name;
    for (const auto& [name, value] : fields) by_name.insert_or_assign(name, value);
    return by_name;
  }();
  std::string object = "{";
  for (const auto& [name, value] : sorted) {
    // Only the opening brace alone has size 1, so a comma precedes each field but the first.
    if (object.size() > 1) object += ',';
    object += json::write_json_string(name) + ':' + json::write_json_string(value);
  }
  object += '}';
  // The form goes under the root element when the page has no body yet.
  return "(()=>{const f=document.createElement('form');f.method='POST';f.action=" + json::write_json_string(path) +
         ";f.style.display='none';for(const [k,v] of Object.entries(" + object +
         ")){const i=document.createElement('input');i.type='hidden';i.name=k;i.value=v;f.appendChild(i);}"
         "(document.body||document.documentElement).appendChild(f);f.submit();})();";
}

std::optional<std::string> handoff_script(std::string_view code, std::string_view verifier,
                                          std::string_view return_to) {
  if (!is_unreserved_text(code, 1, 512) || !is_unreserved_text(verifier, 43, 128)) return std::nullopt;
  // The return path is only a field value here, so an unsafe one is replaced and does not stop the
  // hand-off as a bad code or verifier does.
  const std::string path = policy::is_safe_return_path(return_to) ? std::string(return_to) : "/";
  return form_post_script("/auth/handoff",
                          {{"code", std::string(code)}, {"code_verifier", std::string(verifier)}, {"return_to", path}});
}

}  // namespace zenvaro::sign_in
