// The lines of a message as outline printing draws them.
#pragma once

#include <cstddef>
#include <string_view>

namespace zor {

// The next line of QWK text from `at` (of a UTF-8 text when `utf8`): up to its line end or the
// end, at most 255 characters (whole UTF-8 characters in UTF-8 text), without its trailing
// tabs, line ends and blanks; `at` moves past the line end.
std::string_view NextPrintLine(std::string_view text, bool utf8, std::size_t& at);

} // namespace zor
