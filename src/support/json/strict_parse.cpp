#include "support/json/strict_parse.hpp"

#include <string>
#include <utility>
#include <vector>

namespace zenvaro::json {
namespace {

using Json = nlohmann::json;

// Builds the value like nlohmann's own DOM reader, but refuses an object
// member whose name is already present and nesting past the limit.
class StrictBuilder final : public nlohmann::json_sax<Json> {
 public:
  [[nodiscard]] Json take_result() { return std::move(root_); }
  [[nodiscard]] DecodeError take_error() { return DecodeError{std::move(error_)}; }

  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool value) override { return scalar(Json(value)); }
  bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(Json(value)); }
  bool string(string_t& value) override { return scalar(Json(std::move(value))); }
  bool binary(binary_t& value) override { return scalar(Json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    const auto& members = open_.back()->get_ref<const Json::object_t&>();
    if (members.find(name) != members.end()) {
      error_ = "duplicate object member \"" + name + "\"";
      return false;
    }
    pending_key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& fault) override {
    // The library's text starts with its own error id and may quote the raw
    // bytes it stopped at, which need not be valid UTF-8; keep the readable
    // middle part ("parse error at line 1, column 5: syntax error ...").
    std::string_view text = fault.what();
    if (const auto id_end = text.find("] "); id_end != std::string_view::npos) {
      text.remove_prefix(id_end + 2);
    }
    if (const auto quoted = text.find("; last read"); quoted != std::string_view::npos) {
      text = text.substr(0, quoted);
    }
    error_ = std::string(text);
    return false;
  }

 private:
  bool scalar(Json value) {
    add(std::move(value));
    return true;
  }

  Json* add(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      auto& elements = parent.get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    auto& members = parent.get_ref<Json::object_t&>();
    return &members.emplace(std::move(pending_key_), std::move(value)).first->second;
  }

  bool open(Json container) {
    if (open_.size() == max_nesting_depth) {
      error_ = "nesting deeper than " + std::to_string(max_nesting_depth) + " levels";
      return false;
    }
    // Pointers to open containers stay valid: nothing is added to a parent
    // while one of its children is still open.
    open_.push_back(add(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  Json root_;
  std::vector<Json*> open_;
  std::string pending_key_;
  std::string error_;
};

constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

Decoded<nlohmann::json> parse_strict_json(std::string_view text) {
  // nlohmann skips a leading byte-order mark; RFC 8259 section 8.1 does not
  // allow one in JSON exchanged between systems.
  if (text.starts_with(utf8_byte_order_mark)) {
    return DecodeError{"unexpected byte-order mark"};
  }
  StrictBuilder builder;
  const bool complete = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                        /*strict=*/true, /*ignore_comments=*/false);
  if (!complete) {
    return builder.take_error();
  }
  return builder.take_result();
}

}  // namespace zenvaro::json
