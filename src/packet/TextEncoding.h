// Which messages are UTF-8: HEADERS.DAT says so ("Utf8 = true", "X-FTN-CHRS: UTF-8") or a
// "CHRS: UTF-8" kludge at the top of the body does. Everything else is code page 437.
#pragma once

#include "packet/Packet.h"

namespace zor {

bool IsUtf8Message(const Packet& packet, const MessageHeader& header);

} // namespace zor
