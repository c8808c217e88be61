#include "oauth/callback_check.hpp"

#include <sodium.h>

#include "support/url/form_urlencoded.hpp"
#include "support/url/url.hpp"

namespace zenvaro::oauth {

namespace {

constexpr std::string_view callback_base = "http://127.0.0.1";
constexpr std::string_view callback_path = "/oauth/callback";

// Compares every byte whatever the earlier ones held, so the time taken
// tells nothing about how much of a guessed state was right. The lengths
// are not secret: every state has the same one.
bool same_state(std::string_view received, std::string_view expected) {
  if (received.empty() || received.size() != expected.size()) return false;
  return sodium_memcmp(received.data(), expected.data(), received.size()) == 0;
}

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

}  // namespace

CallbackCheck check_callback(std::string_view target, std::string_view expected_state,
                             std::string_view expected_issuer) {
  const std::optional<url::Url> address = url::parse(target, callback_base);
  if (!address || address->pathname() != callback_path) return CallbackNotFound{};

  const url::FormPairs query = url::parse_form(address->query().value_or(""));

  const std::optional<std::string> state = url::first_form_value(query, "state");
  if (!state || !same_state(*state, expected_state)) return CallbackMismatch{};

  // RFC 9207: an issuer, when sent, must be the one the sign-in went to.
  if (const std::optional<std::string> issuer = url::first_form_value(query, "iss");
      issuer && without_trailing_slashes(*issuer) != without_trailing_slashes(expected_issuer)) {
    return CallbackMismatch{};
  }

  if (std::optional<std::string> error = url::first_form_value(query, "error")) {
    return CallbackRefused{std::move(*error), url::first_form_value(query, "error_description")};
  }

  std::optional<std::string> code = url::first_form_value(query, "code");
  if (!code || code->empty() || code->size() > max_code_length) return CallbackIncomplete{};
  return CallbackCode{std::move(*code)};
}

}  // namespace zenvaro::oauth
