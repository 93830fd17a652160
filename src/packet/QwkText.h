// Small text helpers shared by the packet file readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zor {

// Reads a decimal number the way atoi does (leading white space, a sign, digits; text
// without digits is 0), saturating at the 32-bit limits instead of overflowing.
std::int32_t ParseDecimal(std::string_view text);
// Removes trailing blanks, tabs, line ends, Ctrl-Z and other control characters.
void TrimTrailingControl(std::string& text);
// The text cut to fit a field of `size` bytes with its terminator.
std::string FitField(std::string_view text, std::size_t size);

} // namespace zor
