/*
 * Strips the colour codes from a message text and, for UTF-8 text, converts it to code page 437
 * one line at a time. Both body functions take the text from GetShownMessageText; FindLineEnd
 * keeps the conversion from cutting a character that contains the line end byte.
 */
#include "packet/ShownText.h"

#include "packet/BodyKludges.h"
#include "packet/ColourCodes.h"
#include "packet/TextEncoding.h"
#include "platform/Cp437.h"

namespace zor {

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::size_t FindLineEnd(std::string_view text, std::size_t from, bool utf8) {
    std::size_t at = text.find(QwkLineEnd, from);
    // The bytes E3 81 82 are one character, so the search goes on three bytes later; an 0xE3
    // without two continuation bytes after it ends the line.
    while (utf8 && at != std::string_view::npos && at + 2 < text.size() &&
           IsContinuation(text[at + 1]) && IsContinuation(text[at + 2])) {
        at = text.find(QwkLineEnd, at + 3);
    }
    return at == std::string_view::npos ? text.size() : at;
}

std::string Utf8TextToCp437(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = FindLineEnd(text, at, true);
        out += Utf8ToCp437(text.substr(at, end - at));
        // The last line gets a line end only if the text had one.
        if (end < text.size()) {
            out += QwkLineEnd;
        }
        at = end + 1;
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
