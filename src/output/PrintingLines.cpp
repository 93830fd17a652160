#include "output/PrintingLines.h"

#include "packet/ShownText.h"

#include <algorithm>

namespace zor {

namespace {

constexpr std::size_t kMaxPrintLine = 255;

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes of the first `characters` characters of `line`: a character of UTF-8 text is a
// lead byte and its continuation bytes, so that no character is cut in two.
std::size_t CharactersLength(std::string_view line, bool utf8, std::size_t characters) {
    if (!utf8) {
        return std::min(line.size(), characters);
    }
    std::size_t at = 0;
    for (std::size_t n = 0; at < line.size() && n < characters; ++n) {
        ++at;
        while (at < line.size() && IsContinuation(line[at])) {
            ++at;
        }
    }
    return at;
}

} // namespace

std::string_view NextPrintLine(std::string_view text, bool utf8, std::size_t& at) {
    const LineBreak found = FindLineBreak(text, at, utf8);
    const std::string_view whole = text.substr(at, found.m_end - at);
    const std::string_view line = whole.substr(0, CharactersLength(whole, utf8, kMaxPrintLine));
    at = found.m_next;
    const std::size_t last = line.find_last_not_of("\t\n\r ");
    return last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
}

} // namespace zor
