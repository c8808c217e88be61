#pragma once

// The small HTML page the loopback listener shows in the browser tab that
// the sign-in came back to.

#include <string>
#include <string_view>

namespace zenvaro::oauth {

// A complete HTML document with `title` as its title and heading and `text`
// as its one paragraph. The title is written as given (every title is a
// fixed text of ours); the text is escaped.
[[nodiscard]] std::string callback_page(std::string_view title, std::string_view text);

// "&", "<", ">" and the double quote as character references, in that order
// so no reference is escaped twice; apostrophes stay.
[[nodiscard]] std::string escape_page_text(std::string_view text);

}  // namespace zenvaro::oauth
