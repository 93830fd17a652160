// HEADERS.DAT: one INI-style section per message, named by the byte offset of its header in
// MESSAGES.DAT in hex ("[80]" is block 1), holding "Key: value" or "Key = value" lines;
// a line that starts with a blank or tab continues the one before.
#pragma once

#include "packet/LongHeader.h"
#include "packet/Packet.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zor {

// The longest value kept: endless folded lines stop growing here.
constexpr std::size_t MaxHeaderValue = 1024;

struct HeaderField {
    std::string_view m_section; // between the brackets
    std::string_view m_key;     // trimmed
    std::string_view m_value;   // folded lines joined by one blank, at most MaxHeaderValue
};

// Walks the keys of an INI-style text with folded lines (CRLF or LF). Lines before the first
// section, lines without ':' or '=', and comments (';') are skipped.
class HeaderFieldReader {
public:
    explicit HeaderFieldReader(std::string_view text) : m_text(text) {}
    // The next key; false at the end. The views last until the next call.
    bool Next(HeaderField& field);

private:
    std::string_view NextLine();
    bool AtContinuation() const;

    std::string_view m_text;
    std::size_t m_at = 0;
    std::string_view m_section;
    bool m_inSection = false;
    std::string m_folded;
};

// The header block a section name stands for, or -1 when it is no hex offset of a whole
// block.
std::int32_t SectionBlock(std::string_view section);

// Reads HEADERS.DAT (any letter case) of `dir` after the messages are loaded: sections that
// name no message header, repeats of a section and unknown keys are ignored. 1 when the
// packet has the file, else 0.
int ReadHeadersFileIn(Packet& packet, const std::string& dir);
// The same over the file's text.
void LoadHeadersText(Packet& packet, std::string_view text);

// The long fields of a message of the image; nullptr for a reply or a message without them.
const LongHeader* FindLongHeader(const Packet& packet, const MessageHeader& header);

// To, From and Subject as shown, in code page 437: HEADERS.DAT's, else the body's kludges,
// else the header's. Those of a UTF-8 message are converted.
struct LongFields {
    std::string m_to;
    std::string m_from;
    std::string m_subject;
};
LongFields GetLongFields(const Packet& packet, const MessageHeader& header);
// The same from the message's HEADERS.DAT fields (or none) and its text.
LongFields LongFieldsOf(const LongHeader* file, const MessageHeader& header, std::string_view text);

} // namespace zor
