#pragma once

// The program's entry: mode, facilities, the program's parts, the setup
// step and the event loop, in a fixed order.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/credential_store.hpp"
#include "shell/shell.hpp"
#include "support/url/url.hpp"

namespace zenvaro::startup {

// Runs the program on `shell`, with `credentials` for the session to keep
// its sign-in in, until its event loop returns, stops the features and
// returns the exit status once everything but `shell` is gone; `arguments`
// holds the program name first.
[[nodiscard]] int run(shell::Shell& shell, std::unique_ptr<shell::CredentialStore> credentials,
                      std::vector<std::string> arguments);

// The launcher address for the first page: the start-up deep link's target,
// or the site's root, without a fragment.
[[nodiscard]] std::string first_page_address(const std::optional<url::Url>& deep_link);

}  // namespace zenvaro::startup
