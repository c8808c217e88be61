#pragma once

// Shared pieces of the web-platform-tests conformance tests: reading the
// data files, exact-size input copies and the pass-count report.

#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "support/url/url.hpp"

namespace zenvaro::url::wpt {

// Data files live in the repository, which is the tests' working directory.
inline nlohmann::json load(const std::string& file_name) {
  std::ifstream in("tests/conformance/url/" + file_name);
  return nlohmann::json::parse(in, nullptr, false);
}

// A copy of `text` in a heap block of exactly its size, so that a read past
// its end is caught by sanitizers and valgrind.
class ExactBuffer {
 public:
  explicit ExactBuffer(std::string_view text)
      : size_(text.size()), data_(std::make_unique<char[]>(text.size())) {
    if (size_ > 0) {
      std::memcpy(data_.get(), text.data(), size_);
    }
  }
  [[nodiscard]] std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

// The value of a URL API attribute as the WPT files name it.
inline std::string attribute(const Url& url, std::string_view name) {
  if (name == "href") return url.href();
  if (name == "origin") return url.origin();
  if (name == "protocol") return url.protocol();
  if (name == "username") return url.username();
  if (name == "password") return url.password();
  if (name == "host") return url.host_with_port();
  if (name == "hostname") return url.hostname();
  if (name == "port") return url.port() ? std::to_string(*url.port()) : std::string();
  if (name == "pathname") return url.pathname();
  if (name == "search") return url.search();
  if (name == "hash") return url.hash();
  return "<unknown attribute " + std::string(name) + ">";
}

// Compares every attribute the expectation names; empty when all match.
inline std::string mismatches(const Url& url, const nlohmann::json& expected) {
  static constexpr const char* kAttributes[] = {"href",     "origin", "protocol", "username", "password", "host",
                                                "hostname", "port",   "pathname", "search",   "hash"};
  std::string out;
  for (const char* name : kAttributes) {
    if (!expected.contains(name)) {
      continue;
    }
    const std::string actual = attribute(url, name);
    const auto want = expected[name].get<std::string>();
    if (actual != want) {
      out += std::string(name) + ": got \"" + actual + "\", want \"" + want + "\"; ";
    }
  }
  return out;
}

// Counts the cases of one data file. A case that fails must be in the
// known-failure list (keyed by input, with the reason); a listed case that
// passes is reported too, so the list never goes stale.
class Tally {
 public:
  Tally(std::string name, std::map<std::string, std::string> known_failures)
      : name_(std::move(name)), known_failures_(std::move(known_failures)) {}

  void record(const std::string& key, const std::string& mismatch) {
    ++total_;
    const bool known = known_failures_.count(key) > 0;
    if (mismatch.empty()) {
      ++passed_;
      if (known) {
        problems_ += "listed as a known failure but passes: " + key + "\n";
      }
      return;
    }
    if (!known) {
      problems_ += key + " -> " + mismatch + "\n";
    }
  }

  // Prints "wpt <name>: <passed>/<total> passed" and returns what went wrong.
  [[nodiscard]] std::string finish() const {
    std::cout << "wpt " << name_ << ": " << passed_ << "/" << total_ << " passed" << std::endl;
    return problems_;
  }

  [[nodiscard]] int total() const { return total_; }

 private:
  std::string name_;
  std::map<std::string, std::string> known_failures_;
  int passed_ = 0;
  int total_ = 0;
  std::string problems_;
};

}  // namespace zenvaro::url::wpt
