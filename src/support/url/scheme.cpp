#include "support/url/scheme.hpp"

namespace zenvaro::url::scheme {

Type type_of(std::string_view scheme) {
  // Schemes are stored lower-cased, so an exact comparison is enough.
  switch (scheme.size()) {
    case 2:
      return scheme == "ws" ? Type::ws : Type::not_special;
    case 3:
      if (scheme == "wss") {
        return Type::wss;
      }
      return scheme == "ftp" ? Type::ftp : Type::not_special;
    case 4:
      if (scheme == "http") {
        return Type::http;
      }
      return scheme == "file" ? Type::file : Type::not_special;
    case 5:
      return scheme == "https" ? Type::https : Type::not_special;
    default:
      return Type::not_special;
  }
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  switch (type_of(scheme)) {
    case Type::http:
    case Type::ws:
      return 80;
    case Type::https:
    case Type::wss:
      return 443;
    case Type::ftp:
      return 21;
    case Type::file:
    case Type::not_special:
      break;
  }
  return std::nullopt;
}

}  // namespace zenvaro::url::scheme
