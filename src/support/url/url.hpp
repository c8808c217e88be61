#pragma once

// A URL record and parser following the WHATWG URL Standard
// (url.whatwg.org). Parsing never throws: a failure is an
// empty optional.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenvaro::url {

class Url {
 public:
  // Components as the URL Standard's API getters serialize them.
  [[nodiscard]] std::string href() const;
  [[nodiscard]] std::string origin() const;
  [[nodiscard]] std::string protocol() const;  // scheme + ":"
  [[nodiscard]] const std::string& scheme() const { return scheme_; }
  [[nodiscard]] const std::string& username() const { return username_; }
  [[nodiscard]] const std::string& password() const { return password_; }
  // The serialized host without port; empty optional when the host is null.
  [[nodiscard]] const std::optional<std::string>& host() const { return host_; }
  [[nodiscard]] std::string host_with_port() const;  // the API's "host"
  [[nodiscard]] std::string hostname() const;         // the API's "hostname"
  // The explicit port; a scheme's default port is never stored.
  [[nodiscard]] std::optional<std::uint16_t> port() const { return port_; }
  [[nodiscard]] std::string pathname() const;  // the serialized path
  [[nodiscard]] bool has_opaque_path() const { return opaque_path_.has_value(); }
  // Query and fragment without their leading "?" / "#"; empty optional when null.
  [[nodiscard]] const std::optional<std::string>& query() const { return query_; }
  [[nodiscard]] const std::optional<std::string>& fragment() const { return fragment_; }
  [[nodiscard]] std::string search() const;  // "" or "?" + query
  [[nodiscard]] std::string hash() const;    // "" or "#" + fragment
  [[nodiscard]] bool is_special() const;

  // Setters with the URL Standard's API semantics (a rejected value leaves
  // the record unchanged).
  void set_protocol(std::string_view value);
  void set_port(std::string_view value);
  void set_hash(std::string_view value);
  // Direct record edits used by callers that already hold valid components.
  void set_fragment(std::optional<std::string> fragment) { fragment_ = std::move(fragment); }
  void clear_port() { port_.reset(); }

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend class Parser;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;            // segments of a hierarchical path
  std::optional<std::string> opaque_path_;   // set for URLs with an opaque path
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The basic URL parser with an optional base URL.
[[nodiscard]] std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
[[nodiscard]] std::optional<Url> parse(std::string_view input, std::string_view base);

// The URL Standard's "domain to ASCII" with beStrict false; empty on failure.
[[nodiscard]] std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace zenvaro::url
