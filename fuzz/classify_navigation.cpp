// The navigation policy on any address. Only the service, the launcher's
// origin, about:blank and the service's blobs stay in the window; loopback
// is always refused; an address that does not parse is blocked; and every
// address the policy hands on is one that parses (the service's own, when
// the window loads it instead).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config.hpp"
#include "invariant.hpp"
#include "policy/classify_navigation.hpp"
#include "policy/link_rules.hpp"

namespace {

using zenvaro::fuzz::require;
namespace policy = zenvaro::policy;
namespace config = zenvaro::config;
namespace url = zenvaro::url;
using policy::NavKind;

// A sign-out counts as staying, so it has to pass the same origin test as a plain allow.
bool stays_in_window(NavKind kind) { return kind == NavKind::allow || kind == NavKind::sign_out; }

// For these kinds the decision must bring an address that parses; for the rest check_decision()
// wants the field empty.
bool carries_address(NavKind kind) {
  return kind == NavKind::navigate || kind == NavKind::external || kind == NavKind::checkout ||
         kind == NavKind::provider_page;
}

void check_decision(const url::Url& address, const policy::NavDecision& decision) {
  // An address without a host compares as the empty string, and lower case lets the comparisons
  // below be exact.
  const std::string host = policy::ascii_lower(address.host().value_or(""));
  const bool web = address.scheme() == "http" || address.scheme() == "https";
  const bool service_host = web && (host == config::service_host || host == config::www_service_host());

  if (stays_in_window(decision.kind)) {
    const bool local_asset = address.scheme() == config::local_asset_scheme && address.host() == "localhost";
    const bool blank = address.href() == "about:blank";
    const auto inner = address.scheme() == "blob" ? url::parse(address.pathname()) : std::nullopt;
    const bool service_blob = inner && policy::is_service_url(*inner);
    // This runs one way only: staying implies one of the four origins, but an address from such an
    // origin may still get another decision.
    require(service_host || local_asset || blank || service_blob,
            "only the service, the launcher, about:blank and service blobs stay in the window");
  }
  if (decision.kind == NavKind::sign_out || decision.kind == NavKind::browser_sign_in) {
    require(policy::is_service_url(address), "sign-in and sign-out come from the service itself");
  }
  // Tested for http and https alone, so a localhost host under another scheme is not judged by
  // this rule.
  if (web && policy::is_loopback_host(host)) {
    require(decision.kind == NavKind::block, "loopback is refused");
  }

  if (carries_address(decision.kind)) {
    const auto target = url::parse(decision.address);
    require(target.has_value(), "a handed-on address parses");
    // Navigate is the one handed-on kind that loads in the window, so its target must be the
    // service, whatever address was asked for.
    if (decision.kind == NavKind::navigate) {
      require(policy::is_service_url(*target), "the window only ever loads the service instead");
    }
  } else {
    require(decision.address.empty(), "only handed-on decisions carry an address");
  }

  if (decision.kind == NavKind::browser_sign_in) {
    require(policy::is_safe_return_path(decision.return_to), "a sign-in returns to a safe path");
    // An absent provider is valid; a present one must be exactly one of these two lower-case
    // names.
    require(!decision.provider || *decision.provider == "google" || *decision.provider == "apple",
            "a sign-in names a known provider or none");
  } else {
    require(decision.return_to.empty() && !decision.provider, "only a sign-in carries a return path or provider");
  }
}

}  // namespace

// Classifies the raw text first, then parses it separately. Text that fails to parse has no Url to
// check further, so the run ends after confirming the block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zenvaro::fuzz::as_text(data, size);
  const policy::NavDecision decision = policy::classify_navigation(text);
  const auto address = url::parse(text);
  if (!address) {
    require(decision.kind == NavKind::block, "an address that does not parse is blocked");
    return 0;
  }
  // The text and Url overloads must agree in every field that the comparison covers, otherwise
  // callers could get different answers for one address.
  require(policy::classify_navigation(*address) == decision, "the decision depends on the parsed address alone");
  check_decision(*address, decision);
  return 0;
}
