#include "support/url/idna.hpp"

#include <idn2.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/url/bidi.hpp"
#include "support/url/checkers.hpp"
#include "support/url/punycode.hpp"
#include "support/url/unicode.hpp"
#include "support/url/url.hpp"

namespace zenvaro::url {

namespace idna {

namespace {

// The full stops that UTS #46 maps to U+002E: U+3002, U+FF0E and U+FF61.
constexpr std::string_view kFullStops[] = {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"};

// Code points whose handling differs between transitional and
// nontransitional processing: ß, ẞ, ς, ZWNJ and ZWJ.
constexpr std::string_view kDeviations[] = {"\xC3\x9F", "\xE1\xBA\x9E", "\xCF\x82", "\xE2\x80\x8C", "\xE2\x80\x8D"};

// Stands in for U+002D (-) while libidn2 looks at a label, see relaxed_label.
// U+2BD1 UNCERTAINTY SIGN: valid, unmapped and, like "-", never joining.
constexpr std::string_view kHyphenStandIn = "\xE2\xAF\x91";
constexpr char32_t kHyphenStandInCodePoint = 0x2BD1;

struct Idn2Free {
  void operator()(std::uint8_t* p) const { idn2_free(p); }
};

struct LookupResult {
  int rc = IDN2_OK;
  std::string output;
};

LookupResult lookup(const std::string& label, int flags) {
  std::uint8_t* raw = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(label.c_str()), &raw, flags);
  const std::unique_ptr<std::uint8_t, Idn2Free> owned(raw);
  if (rc != IDN2_OK) {
    return {rc, {}};
  }
  return {rc, std::string(reinterpret_cast<const char*>(raw))};
}

bool has_ace_prefix(std::string_view label) {
  return label.size() >= 4 && checkers::equals_ascii_case_insensitive(label.substr(0, 4), "xn--");
}

bool contains_any(std::string_view text, const auto& needles) {
  return std::any_of(std::begin(needles), std::end(needles),
                     [text](std::string_view needle) { return text.find(needle) != std::string_view::npos; });
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), checkers::to_ascii_lower);
  return out;
}

bool has_ace_label(std::string_view ascii_domain) {
  for (std::size_t start = 0; start < ascii_domain.size();) {
    if (has_ace_prefix(ascii_domain.substr(start))) {
      return true;
    }
    const auto dot = ascii_domain.find('.', start);
    if (dot == std::string_view::npos) {
      break;
    }
    start = dot + 1;
  }
  return false;
}

std::vector<std::string_view> split_labels(std::string_view domain) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < domain.size()) {
    std::size_t stop_length = domain[i] == '.' ? 1 : 0;
    if (stop_length == 0 && static_cast<unsigned char>(domain[i]) >= 0x80) {
      for (const std::string_view stop : kFullStops) {
        if (domain.substr(i, stop.size()) == stop) {
          stop_length = stop.size();
        }
      }
    }
    if (stop_length == 0) {
      ++i;
      continue;
    }
    labels.push_back(domain.substr(start, i - start));
    i += stop_length;
    start = i;
  }
  labels.push_back(domain.substr(start));
  return labels;
}

// Errors where libidn2 applies IDNA2008 (RFC 5891) rules that UTS #46 with
// the URL Standard's options does not: symbols that IDNA2008 disallows
// (U+2603 ☃ is valid in UTS #46), hyphens at the start, end or in the third
// and fourth positions (CheckHyphens false), CONTEXTO rules, and the A-label
// round trip, which refuses ASCII that is not letter, digit or hyphen.
bool is_idna2008_only_error(int rc) {
  switch (rc) {
    case IDN2_DISALLOWED:
    case IDN2_2HYPHEN:
    case IDN2_HYPHEN_STARTEND:
    case IDN2_CONTEXTO:
    case IDN2_CONTEXTO_NO_RULE:
    case IDN2_ALABEL_ROUNDTRIP_FAILED:
      return true;
    default:
      return false;
  }
}

// Retries a label that failed only on IDNA2008 rules with libidn2's
// transitional UTS #46 processing, which leaves those rules out. It gives
// the nontransitional result too as long as the label holds none of the
// deviation code points. Transitional processing skips the Bidi and
// CONTEXTJ checks as well, so a result holding RTL code points or joiners is
// refused rather than accepted unchecked. Hyphens are swapped for a stand-in
// during the lookup and put back in the Punycode afterwards.
std::optional<std::string> relaxed_label(std::string_view label) {
  if (contains_any(label, kDeviations)) {
    return std::nullopt;
  }
  std::string input;
  const bool swap_hyphens = label.find('-') != std::string_view::npos;
  if (swap_hyphens) {
    if (label.find(kHyphenStandIn) != std::string_view::npos) {
      return std::nullopt;
    }
    for (const char c : label) {
      if (c == '-') {
        input.append(kHyphenStandIn);
      } else {
        input.push_back(c);
      }
    }
  } else {
    input = label;
  }
  const LookupResult relaxed = lookup(input, IDN2_TRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
  if (relaxed.rc != IDN2_OK) {
    return std::nullopt;
  }
  std::string output;
  bool first = true;
  for (const std::string_view part : split_labels(relaxed.output)) {
    if (!first) {
      output.push_back('.');
    }
    first = false;
    if (!has_ace_prefix(part)) {
      output.append(part);
      continue;
    }
    auto code_points = punycode::decode(part.substr(4));
    if (!code_points) {
      return std::nullopt;
    }
    std::replace(code_points->begin(), code_points->end(), kHyphenStandInCodePoint, U'-');
    if (bidi::has_rtl(*code_points) || code_points->find(U'\u200C') != std::u32string::npos ||
        code_points->find(U'\u200D') != std::u32string::npos) {
      return std::nullopt;
    }
    const std::string utf8 = unicode::encode_utf8(*code_points);
    if (unicode::is_ascii(utf8)) {
      output.append(utf8);
      continue;
    }
    const auto encoded = punycode::encode(*code_points);
    if (!encoded) {
      return std::nullopt;
    }
    output.append("xn--").append(*encoded);
  }
  return output;
}

std::optional<std::string> label_to_ascii(std::string_view label);

// An A-label that libidn2 refuses on IDNA2008 grounds, which UTS #46 with
// the URL Standard's options does not apply: any ASCII code point in the
// basic part (label_to_ascii itself turns "foo(\u1103)bar" into
// "xn--foo()bar-cc5a"), or hyphens at the start, end or third and fourth
// positions ("-\u4F60\u597D3t" gives "xn---3t-y69dj67b"). The label is
// decoded here; it is valid when it decodes to a label that is not ASCII
// and does not start with "xn--", and converting that label gives this one
// back (so that every code point of it is valid and it is in normal form).
std::optional<std::string> checked_ace_label(std::string_view label) {
  const std::string lowered = ascii_lowercase(label);
  const auto decoded = punycode::decode(std::string_view(lowered).substr(4));
  if (!decoded) {
    return std::nullopt;
  }
  const std::string unicode_label = unicode::encode_utf8(*decoded);
  if (unicode::is_ascii(unicode_label) || has_ace_prefix(unicode_label)) {
    return std::nullopt;
  }
  const auto again = label_to_ascii(unicode_label);
  if (!again || *again != lowered) {
    return std::nullopt;
  }
  return lowered;
}

std::optional<std::string> label_to_ascii(std::string_view label) {
  if (label.empty()) {
    return std::string();
  }
  // Every ASCII code point is valid or mapped to its lower case when
  // UseSTD3ASCIIRules is false; only "xn--" labels need decoding and checks.
  if (unicode::is_ascii(label) && !has_ace_prefix(label)) {
    return ascii_lowercase(label);
  }
  const LookupResult strict = lookup(std::string(label), IDN2_NONTRANSITIONAL);
  if (strict.rc == IDN2_OK) {
    return strict.output;
  }
  if (has_ace_prefix(label) && (strict.rc == IDN2_PUNYCODE_BAD_INPUT || is_idna2008_only_error(strict.rc))) {
    return checked_ace_label(label);
  }
  if (!is_idna2008_only_error(strict.rc)) {
    return std::nullopt;
  }
  return relaxed_label(label);
}

// CheckBidi for a domain whose labels have been converted one by one.
bool fits_bidi_rule(std::string_view ascii_domain) {
  std::vector<std::u32string> labels;
  bool any_rtl = false;
  for (const std::string_view label : split_labels(ascii_domain)) {
    if (has_ace_prefix(label)) {
      auto decoded = punycode::decode(label.substr(4));
      if (!decoded) {
        return false;
      }
      any_rtl = any_rtl || bidi::has_rtl(*decoded);
      labels.push_back(std::move(*decoded));
    } else {
      labels.emplace_back(label.begin(), label.end());
    }
  }
  return !any_rtl || bidi::ascii_labels_fit_bidi_domain(labels);
}

}  // namespace

std::optional<std::string> to_ascii(std::string_view domain) {
  // The URL Standard's fast path: an ASCII domain without "xn--" labels is
  // only lower-cased.
  const bool ascii = unicode::is_ascii(domain);
  if (ascii && !has_ace_label(domain)) {
    return ascii_lowercase(domain);
  }
  if (!ascii && unicode::decode_utf8(domain).had_errors) {
    return std::nullopt;  // U+FFFD, which the decoder would give, is disallowed
  }
  const auto labels = split_labels(domain);
  std::string result;
  result.reserve(domain.size() + 8);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto converted = label_to_ascii(labels[i]);
    if (!converted) {
      return std::nullopt;
    }
    if (i > 0) {
      result.push_back('.');
    }
    result.append(*converted);
  }
  if (!fits_bidi_rule(result)) {
    return std::nullopt;
  }
  // A label that maps to an A-label ("\u200Bxn--a" drops the zero-width
  // space) is checked as that A-label would be. libidn2 passes it on as it
  // is, so the ASCII result goes through the checks of ASCII input.
  if (!ascii && has_ace_label(result)) {
    const auto again = to_ascii(result);
    if (!again || *again != result) {
      return std::nullopt;
    }
  }
  return result;
}

}  // namespace idna

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  auto result = idna::to_ascii(domain);
  // URL Standard, domain to ASCII: an empty result or one holding a
  // forbidden domain code point is a failure.
  if (!result || result->empty() ||
      std::any_of(result->begin(), result->end(), checkers::is_forbidden_domain_code_point)) {
    return std::nullopt;
  }
  return result;
}

}  // namespace zenvaro::url
