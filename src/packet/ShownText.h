// A message body as the reader shows, quotes, saves, prints and searches it: without its
// colour codes, in the body's own encoding (UTF-8 where the message is marked so, else code
// page 437). The stored bytes stay as they came.
#pragma once

#include "packet/Packet.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zor {

// Where a line of message text ends and where the next one starts.
struct LineBreak {
    std::size_t m_end;  // the line's end: its line end, or the end of the text
    std::size_t m_next; // past the line end; the text's size after the last line
};

// The one rule for the line ends of a message text, for every reader of its lines: the line
// starting at `from` ends at its 0xE3. In UTF-8 text LF and CR LF end a line too (boards write
// UTF-8 messages so), and an 0xE3 that leads a three-byte character is no line end.
LineBreak FindLineBreak(std::string_view text, std::size_t from, bool utf8);
// A UTF-8 QWK text in code page 437, line by line with 0xE3 line ends; what the code page
// lacks becomes '?'.
std::string Utf8TextToCp437(std::string_view text);
// The body without its codes: the stored text itself when it has none, else `storage`.
std::string_view ShownBodyText(const Packet& packet, const MessageHeader& header,
                               std::string& storage);
// The body without its codes in code page 437 (a UTF-8 body converted).
std::string ShownBodyCp437(const Packet& packet, const MessageHeader& header);
// The same for a text of the given encoding.
std::string ShownTextCp437(std::string_view text, bool utf8);

} // namespace zor
