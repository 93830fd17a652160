// The long header fields of packet messages, from HEADERS.DAT: what the 25-character fields
// of the QWK header cut short, and what threads and encodings need.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zor {

// Views into the store that holds them; empty where the message has no such field.
struct LongHeader {
    std::string_view m_to;
    std::string_view m_from; // "Sender:", else "From:"
    std::string_view m_subject;
    std::string_view m_messageId;
    std::string_view m_inReplyTo;
    bool m_utf8 = false; // "Utf8 = true" or "X-FTN-CHRS: UTF-8"
};

// The long fields of one packet, sorted by header block. The views point into m_texts (one
// for each part of the file parsed side by side), so the store is never copied; a vector's
// buffer stays where it is when the store moves.
struct LongHeaderStore {
    LongHeaderStore() = default;
    LongHeaderStore(const LongHeaderStore&) = delete;
    LongHeaderStore& operator=(const LongHeaderStore&) = delete;
    LongHeaderStore(LongHeaderStore&&) = default;
    LongHeaderStore& operator=(LongHeaderStore&&) = default;

    std::vector<std::vector<char>> m_texts;
    std::vector<std::int32_t> m_blocks;
    std::vector<LongHeader> m_headers; // one for each of m_blocks
    bool m_present = false;            // the packet came with a HEADERS.DAT
};

} // namespace zor
