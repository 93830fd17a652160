// Reply headers and footers: templates with %-macros naming parts of the answered message
// ("%a wrote to %r") or today's date, expanded when an editor starts a reply or a new message.
#pragma once

#include "packet/Packet.h"

#include <string>
#include <string_view>

namespace zor {

// message nullptr: a new message (every field empty, block count 0, conference 0).
std::string ExpandTemplate(const Packet& packet, const MessageHeader* message,
                           std::string_view tmpl);
// The expanded "RepHeader" and "RepFooter", ending with an empty line; "" when empty.
std::string ExpandReplyHeader(const Packet& packet, const MessageHeader* message);
std::string ExpandReplyFooter(const Packet& packet, const MessageHeader* message);

} // namespace zor
