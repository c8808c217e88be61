#pragma once

// The parts of the IDNA Bidi rule (RFC 5893) that libidn2 does not apply:
// libidn2 checks each label on its own, while the rule also depends on the
// other labels of a "Bidi domain name".

#include <string>
#include <string_view>
#include <vector>

namespace zenvaro::url::bidi {

// True when a code point has Bidi_Class R, AL or AN (what makes an "RTL label").
[[nodiscard]] bool has_rtl(std::u32string_view label);

// The labels of a domain after ToASCII, each given as its Unicode form.
// Every label that holds RTL code points has already passed libidn2's
// per-label Bidi check. What is left is the rule for ASCII labels in a Bidi
// domain name (RFC 5893, section 2, second guarantee): a label that starts
// with an ASCII digit must not follow an RTL label.
[[nodiscard]] bool ascii_labels_fit_bidi_domain(const std::vector<std::u32string>& labels);

}  // namespace zenvaro::url::bidi
