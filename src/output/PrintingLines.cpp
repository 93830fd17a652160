/*
 * Cuts message text into printable lines, one per call; the caller's `at` is the state carried
 * between calls.
 */
#include "output/PrintingLines.h"

#include "packet/Packet.h"

#include <algorithm>

namespace zor {

namespace {

constexpr std::size_t kMaxPrintLine = 255;

} // namespace

std::string_view NextPrintLine(std::string_view text, std::size_t& at) {
    const std::size_t end = std::min(text.find(QwkLineEnd, at), text.size());
    const std::string_view line = text.substr(at, std::min(end - at, kMaxPrintLine));
    // Without a further 0xE3 this is size + 1, where substr would throw, so callers must stop
    // there.
    at = end + 1;
    const std::size_t last = line.find_last_not_of("\t\n\r ");
    return last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
}

} // namespace zor
