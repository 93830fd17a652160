/*
 * Finds the line ends of message text, strips its colour codes and turns UTF-8 into code page 437.
 * The code page 437 functions strip the codes first and convert afterwards, and the conversion
 * walks the text with FindLineBreak, restarting at each m_next. No state is kept between calls.
 */
#include "packet/ShownText.h"

#include "packet/BodyKludges.h"
#include "packet/ColourCodes.h"
#include "packet/TextEncoding.h"
#include "platform/Cp437.h"

#include <algorithm>

namespace zor {

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

LineBreak FindLineBreak(std::string_view text, std::size_t from, bool utf8) {
    if (!utf8) {
        const std::size_t at = std::min(text.find(QwkLineEnd, from), text.size());
        return {at, std::min(at + 1, text.size())};
    }
    for (std::size_t at = from; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\n') {
            return {at, at + 1};
        }
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            return {at, at + 2};
        }
        if (c == QwkLineEnd) {
            // E3 81 82 is one character and is skipped whole, while E3 followed by 'A', or with
            // fewer than two bytes left, ends the line.
            if (at + 2 >= text.size() || !IsContinuation(text[at + 1]) ||
                !IsContinuation(text[at + 2])) {
                return {at, at + 1};
            }
            at += 2;
        }
    }
    return {text.size(), text.size()};
}

std::string Utf8TextToCp437(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const LineBreak line = FindLineBreak(text, at, true);
        out += Utf8ToCp437(text.substr(at, line.m_end - at));
        // A last line without a line end gets none added, so "a\nb" gives one 0xE3 and "a\n" also
        // gives one.
        if (line.m_end < text.size()) {
            out += QwkLineEnd;
        }
        at = line.m_next;
    }
    return out;
}

std::string_view ShownBodyText(const Packet& packet, const MessageHeader& header,
                               std::string& storage) {
    return StripColourCodes(GetShownMessageText(packet, header), storage);
}

std::string ShownTextCp437(std::string_view text, bool utf8) {
    std::string storage;
    const std::string_view shown = StripColourCodes(text, storage);
    return utf8 ? Utf8TextToCp437(shown) : std::string(shown);
}

std::string ShownBodyCp437(const Packet& packet, const MessageHeader& header) {
    return ShownTextCp437(GetShownMessageText(packet, header), IsUtf8Message(packet, header));
}

} // namespace zor
