#pragma once

// The credential store on the Secret Service: generic secrets, found by the
// attributes "target" and "user".

#include <memory>

#include "shell/credential_store.hpp"

namespace zenvaro::shell::gtk {

[[nodiscard]] std::unique_ptr<CredentialStore> make_credential_store();

}  // namespace zenvaro::shell::gtk
