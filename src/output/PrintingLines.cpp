#include "output/PrintingLines.h"

#include "packet/ShownText.h"

#include <algorithm>

namespace zor {

namespace {

constexpr std::size_t kMaxPrintLine = 255;

} // namespace

std::string_view NextPrintLine(std::string_view text, bool utf8, std::size_t& at) {
    const LineBreak found = FindLineBreak(text, at, utf8);
    const std::string_view line = text.substr(at, std::min(found.m_end - at, kMaxPrintLine));
    at = found.m_next;
    const std::size_t last = line.find_last_not_of("\t\n\r ");
    return last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
}

} // namespace zor
