// Kludge lines at the very top of a message body: the QWKE "To:", "From:" and "Subject:"
// lines that carry fields longer than the header's 25 characters, and a "CHRS:" line naming
// the body's character set (with or without a leading Ctrl-A). They are not part of the
// shown text; a blank line after the last of them goes with them. A stored reply also keeps
// the Message-ID it answers, on a line after a Ctrl-A, where the packet may not give it (an
// answer to a message of an earlier packet, a reply taken over from a reply packet).
#pragma once

#include "packet/Packet.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zor {

struct BodyKludges {
    std::string_view m_to;
    std::string_view m_from;
    std::string_view m_subject;
    std::string_view m_address;   // a netmail reply's "DEST:" line: where it goes, as typed
    std::string_view m_inReplyTo; // "In-Reply-To:" after a Ctrl-A
    bool m_chrs = false;          // a "CHRS:" line, of any character set
    bool m_utf8 = false;          // "CHRS: UTF-8"
    std::size_t m_textStart = 0;  // where the shown text starts
};

// The kludges of a body (its bytes as stored: lines end in 0xE3, CR or LF); `utf8`: the body
// is known to be UTF-8 (a "CHRS: UTF-8" line says so for the lines after it).
BodyKludges ReadBodyKludges(std::string_view body, bool utf8 = false);
// The body from where its shown text starts: what display, quoting, saving, printing and
// find work on.
std::string_view ShownText(std::string_view body, bool utf8 = false);
std::string_view GetShownMessageText(const Packet& packet, const MessageHeader& header);

// The kludge lines a reply is stored with: a UTF-8 reply's "CHRS: UTF-8 4" (after a Ctrl-A,
// as kludges are marked), "To:", "From:" and "Subject:" for each field longer than the QWK
// header holds, a netmail reply's destination `address` (after a Ctrl-A: it is the reader's
// own and goes into the reply packet's record, not the text), "In-Reply-To:" (after a Ctrl-A)
// when `inReplyTo` is not empty, then a blank line. Empty when the reply needs none. The texts
// are in the reply's encoding. The reply packet carries them as the board reads them.
std::string BuildReplyKludges(std::string_view to, std::string_view from, std::string_view subject,
                              bool utf8, std::string_view address = {},
                              std::string_view inReplyTo = {});
// Code page 437 text with 0xE3 line ends as UTF-8, the line ends kept.
std::string Cp437LinesToUtf8(std::string_view text);

} // namespace zor
