// HEADERS.DAT: one INI-style section per message, named by the byte offset of its header in
// MESSAGES.DAT in hex ("[80]" is block 1), holding "Key: value" or "Key = value" lines;
// a line that starts with a blank or tab continues the one before.
#pragma once

#include "packet/LongHeader.h"
#include "packet/Packet.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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
    // Keys that `wanted` refuses are passed over, their folded lines too.
    using KeyFilter = bool (*)(std::string_view key);
    explicit HeaderFieldReader(std::string_view text, KeyFilter wanted = nullptr)
        : m_text(text), m_wanted(wanted) {}
    // The next key; false at the end. The views last until the next call.
    bool Next(HeaderField& field);

private:
    std::string_view NextLine();
    bool AtContinuation() const;

    std::string_view m_text;
    KeyFilter m_wanted;
    std::size_t m_at = 0;
    std::string_view m_section;
    bool m_inSection = false;
    std::string m_folded;
};

// The header block a section name stands for, or -1 when it is no hex offset of a whole
// block.
std::int32_t SectionBlock(std::string_view section);

struct HeadersPart;

// Reading HEADERS.DAT (any letter case), begun before MESSAGES.DAT loads: the file is parsed
// in parts on threads of their own meanwhile, and Finish keeps, once the messages are
// loaded, the first section of each message header; sections that name no header, repeats
// and unknown keys are ignored.
class HeadersFileLoad {
public:
    HeadersFileLoad();
    HeadersFileLoad(const HeadersFileLoad&) = delete;
    HeadersFileLoad& operator=(const HeadersFileLoad&) = delete;
    ~HeadersFileLoad();

    // `imageBytes`: the size of MESSAGES.DAT, which bounds what is read.
    void Start(const std::string& dir, std::size_t imageBytes);
    // The same over a text in memory, which must outlive Finish.
    void StartText(std::string_view text, std::size_t imageBytes);
    // Fills packet.m_longHeaders. 1 when the packet has the file, else 0.
    int Finish(Packet& packet);

private:
    void Join();
    void Unmap();

    void* m_mapped = nullptr;
    std::size_t m_mappedSize = 0;
    bool m_present = false;
    std::vector<HeadersPart> m_parts;
    std::vector<std::thread> m_threads;
};

// Start and Finish at once, for a packet whose messages are loaded.
int ReadHeadersFileIn(Packet& packet, const std::string& dir);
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
// The same from the message's HEADERS.DAT fields (or none), its text and, for a poll, the
// subject VOTING.DAT gives it (PollSubject).
LongFields LongFieldsOf(const LongHeader* file, const MessageHeader& header, std::string_view text,
                        std::string_view pollSubject = {});

} // namespace zor
