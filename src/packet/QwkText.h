// Small text helpers shared by the packet file readers.
#pragma once

#include "core/TextUtil.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace zor {

// Ends each line of a QWK message text.
constexpr char QwkLineEnd = static_cast<char>(0xE3);

// A QWK body without the fill of its last block: the blanks and NULs after its last line
// end, or at the end of a last line that lacks one. Lines before keep their blanks.
std::string_view WithoutBlockFill(std::string_view body);
// Removes trailing blanks, tabs, line ends, Ctrl-Z and other control characters.
void TrimTrailingControl(std::string& text);
// The text cut to fit a field of `size` bytes with its terminator.
std::string FitField(std::string_view text, std::size_t size);

// The local time now.
std::tm LocalNow();
// A message header's date (MM-DD-YY) and time (HH:MM) of a local time.
std::string QwkDate(const std::tm& time);
std::string QwkTime(const std::tm& time);

} // namespace zor
