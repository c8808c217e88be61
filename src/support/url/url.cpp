// The URL record's getters (the URL Standard's API and serializers) and the
// public parse entry points.

#include "support/url/url.hpp"

#include "support/url/parser.hpp"
#include "support/url/scheme.hpp"

namespace zenvaro::url {

std::optional<Url> parse(std::string_view input, const Url* base) { return Parser::parse(input, base); }

std::optional<Url> parse(std::string_view input, std::string_view base) {
  const auto base_url = Parser::parse(base, nullptr);
  if (!base_url) {
    return std::nullopt;
  }
  return Parser::parse(input, &*base_url);
}

bool Url::is_special() const { return scheme::is_special(scheme_); }

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::host_with_port() const {
  if (!host_) {
    return {};
  }
  if (!port_) {
    return *host_;
  }
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(std::string()); }

std::string Url::pathname() const {
  if (opaque_path_) {
    return *opaque_path_;
  }
  std::string out;
  for (const auto& segment : path_) {
    out.push_back('/');
    out.append(segment);
  }
  return out;
}

std::string Url::search() const { return query_ && !query_->empty() ? "?" + *query_ : std::string(); }

std::string Url::hash() const { return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string(); }

std::string Url::href() const {
  std::string out = scheme_;
  out.push_back(':');
  if (host_) {
    out.append("//");
    if (!username_.empty() || !password_.empty()) {
      out.append(username_);
      if (!password_.empty()) {
        out.push_back(':');
        out.append(password_);
      }
      out.push_back('@');
    }
    out.append(*host_);
    if (port_) {
      out.push_back(':');
      out.append(std::to_string(*port_));
    }
  } else if (!opaque_path_ && path_.size() > 1 && path_.front().empty()) {
    // Without "/." the path "//x" would read back as a host.
    out.append("/.");
  }
  out.append(pathname());
  if (query_) {
    out.push_back('?');
    out.append(*query_);
  }
  if (fragment_) {
    out.push_back('#');
    out.append(*fragment_);
  }
  return out;
}

std::string Url::origin() const {
  switch (scheme::type_of(scheme_)) {
    case scheme::Type::http:
    case scheme::Type::https:
    case scheme::Type::ws:
    case scheme::Type::wss:
    case scheme::Type::ftp:
      return scheme_ + "://" + host_with_port();
    case scheme::Type::file:
      return "null";
    case scheme::Type::not_special:
      break;
  }
  if (scheme_ == "blob") {
    // The origin of the URL in a blob URL's path, when that is http(s).
    const auto inner = Parser::parse(pathname(), nullptr);
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) {
      return inner->origin();
    }
  }
  return "null";
}

}  // namespace zenvaro::url
