#pragma once

// UTS #46 ToASCII with the options the URL Standard's "domain to ASCII" uses
// (beStrict false): Nontransitional_Processing, CheckHyphens false,
// CheckBidi true, CheckJoiners true, UseSTD3ASCIIRules false,
// VerifyDnsLength false. Labels that hold non-ASCII code points or start
// with "xn--" go through libidn2.

#include <optional>
#include <string>
#include <string_view>

namespace zenvaro::url::idna {

// The ASCII form of the domain, or empty when UTS #46 reports an error.
[[nodiscard]] std::optional<std::string> to_ascii(std::string_view domain);

}  // namespace zenvaro::url::idna
