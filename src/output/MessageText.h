// A message as text for a file, the clipboard or a raw printer: a 77-column box of code
// page 437 line characters holding the header fields, the text with CR LF line ends, and a
// closing rule.
#pragma once

#include "packet/Packet.h"

#include <string>

namespace zor {

constexpr int MessageTextWidth = 77;

enum class TextForm { Cp437, Utf8 };

// The box of header fields that stands above the body, and the closing rule after it with the
// line end before it (the body's last line has none).
struct MessageTextFrame {
    std::string m_head;
    std::string m_tail;
};
// The frame in `form`; throws std::bad_alloc when the memory cannot be had.
MessageTextFrame FormatMessageFrame(const Packet& packet, const MessageHeader& header,
                                    TextForm form);

// The boxed message as code page 437 bytes (a UTF-8 body converted, what the code page lacks
// as '?') or as UTF-8 (a UTF-8 body as it is); the body without its colour codes. Empty only
// when the memory cannot be had.
std::string FormatMessageText(const Packet& packet, const MessageHeader& header,
                              TextForm form = TextForm::Cp437);

} // namespace zor
