#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "catalogue.hpp"
#include "form.hpp"
#include "page_layout.hpp"

namespace zenvaro::devservice {

[[nodiscard]] std::string home_page(const PageFrame& frame);
[[nodiscard]] std::string search_page(const PageFrame& frame, std::string_view query);
[[nodiscard]] std::string sets_page(const PageFrame& frame);
[[nodiscard]] std::string card_page(const PageFrame& frame, const Card& card);
// The collection pages show a sign-in prompt to signed-out visitors.
[[nodiscard]] std::string collection_page(const PageFrame& frame);
[[nodiscard]] std::string watchlist_page(const PageFrame& frame);
[[nodiscard]] std::string alerts_page(const PageFrame& frame, const nlohmann::json& alert_list);
[[nodiscard]] std::string account_page(const PageFrame& frame);
[[nodiscard]] std::string about_page(const PageFrame& frame);
[[nodiscard]] std::string privacy_page(const PageFrame& frame);
[[nodiscard]] std::string terms_page(const PageFrame& frame);

struct SigninView {
  bool email_open = true;
  bool web_open = true;
  std::string return_to = "/";
  std::string dev_email;
  std::optional<std::string> error;
};
// The email and password form only while email sign-in is open; Apple and
// Google as /auth/login links only while web providers are open.
[[nodiscard]] std::string signin_page(const PageFrame& frame, const SigninView& view);

// The stand-in for an Apple or Google sign-in page.
[[nodiscard]] std::string provider_page(const PageFrame& frame, std::string_view provider, std::string_view return_to);

// The OAuth consent page; `request` is re-sent with the decision.
[[nodiscard]] std::string consent_page(const PageFrame& frame, std::string_view action, const FormFields& request,
                                       const std::optional<std::string>& provider, std::string_view dev_email);

[[nodiscard]] std::string message_page(const PageFrame& frame, std::string_view title, std::string_view text);

}  // namespace zenvaro::devservice
