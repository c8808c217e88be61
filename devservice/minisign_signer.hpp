#pragma once

#include <filesystem>
#include <string>

#include "outcome.hpp"

namespace zenvaro::devservice {

// Signs files with the minisign command-line tool and an unencrypted secret key.
class MinisignSigner {
 public:
  explicit MinisignSigner(std::filesystem::path secret_key);

  // The text of the signature file that minisign writes next to `file`.
  [[nodiscard]] Outcome<std::string> sign(const std::filesystem::path& file, const std::string& trusted_comment) const;

 private:
  std::filesystem::path secret_key_;
};

}  // namespace zenvaro::devservice
