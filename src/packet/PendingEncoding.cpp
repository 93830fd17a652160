/*
 * Tells whether a message is UTF-8 by looking for a CHRS line at the start of its text.
 */
#include "core/TextUtil.h"
#include "packet/TextEncoding.h"

namespace zor {

namespace {

// Kludge lines stand among the first lines of a body.
constexpr int kKludgeLines = 8;

} // namespace

bool IsUtf8Message(const Packet& packet, const MessageHeader& header) {
    std::string_view text = GetMessageText(packet, header);
    for (int i = 0; i < kKludgeLines && !text.empty(); ++i) {
        // A last line without an end gives npos, cut here to the text size.
        const std::size_t end = std::min(text.find(QwkLineEnd), text.size());
        std::string_view line = text.substr(0, end);
        if (line.starts_with('\x01') || line.starts_with('@')) {
            line.remove_prefix(1);
        }
        if (StartsWithNoCase(line, "CHRS: UTF-8")) {
            return true;
        }
        // With 5 bytes left and no line end, end + 1 is 6; the min drops 5 and the loop stops.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return false;
}

} // namespace zor
