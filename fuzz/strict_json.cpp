// The strict JSON reader on any text. What it accepts, nlohmann's own reader
// accepts as the same value, and the value written back reads again as
// itself; what it refuses, it refuses with a readable (UTF-8) reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "invariant.hpp"
#include "support/json/strict_parse.hpp"
#include "support/url/unicode.hpp"

namespace {

using zenvaro::fuzz::require;
namespace json = zenvaro::json;

std::size_t depth(const nlohmann::json& value) {
  std::size_t deepest = 0;
  if (value.is_structured()) {
    for (const auto& element : value) deepest = std::max(deepest, depth(element));
    return deepest + 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zenvaro::fuzz::as_text(data, size);
  const auto read = json::parse_strict_json(text);
  if (!read) {
    const std::string& reason = read.error().message;
    require(!reason.empty(), "a refusal says why");
    require(!zenvaro::url::unicode::decode_utf8(reason).had_errors, "a refusal reads as UTF-8");
    return 0;
  }
  require(!text.starts_with("\xEF\xBB\xBF"), "a byte-order mark is refused");
  require(depth(*read) <= json::max_nesting_depth, "nesting past the limit is refused");
  require(nlohmann::json::accept(text) && nlohmann::json::parse(text) == *read,
          "an accepted text means what the general reader says it means");
  const std::string written = read->dump();
  const auto again = json::parse_strict_json(written);
  require(again.has_value() && *again == *read, "a value written back reads as itself");
  return 0;
}
