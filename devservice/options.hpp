#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.hpp"

namespace zenvaro::devservice {

struct Endpoint {
  std::string address;  // IPv4 or IPv6 literal, or "localhost"
  int port = 0;
};

struct Options {
  std::string host;
  std::filesystem::path cert;
  std::filesystem::path key;
  Endpoint https{"127.0.0.1", 443};
  Endpoint control;
  // The same site on a second port: another origin, for cross-origin frames.
  std::optional<Endpoint> frame_https;
  // A certificate the client does not trust, served while the service is
  // switched to it.
  std::optional<std::filesystem::path> untrusted_cert;
  std::optional<std::filesystem::path> untrusted_key;
  std::optional<std::filesystem::path> minisign_key;
  std::optional<std::filesystem::path> state_dir;
  std::string dev_password;
};

// "addr:port" or "[v6addr]:port", port 0..65535.
[[nodiscard]] Outcome<Endpoint> parse_endpoint(std::string_view text);

// The command line without the program name; "--name value" or "--name=value".
[[nodiscard]] Outcome<Options> parse_options(const std::vector<std::string>& args);

[[nodiscard]] std::string usage_text();

}  // namespace zenvaro::devservice
