// Which text encoding a message body is written in.
#pragma once

#include "packet/Packet.h"

namespace zor {

// True when the message is marked as UTF-8; every other body is code page 437.
bool IsUtf8Message(const Packet& packet, const MessageHeader& header);

} // namespace zor
