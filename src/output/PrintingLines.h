// The lines of a message as outline printing draws them.
#pragma once

#include <cstddef>
#include <string_view>

namespace zor {

// The next line of QWK text from `at`: up to 0xE3 or the end, at most 255 bytes, without its
// trailing tabs, line ends and blanks; `at` moves past the line's 0xE3.
std::string_view NextPrintLine(std::string_view text, std::size_t& at);

} // namespace zor
