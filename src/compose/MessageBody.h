// The parts of a message as the composing code reads them: the text of a header field and
// the text blocks after the header, never read outside the buffer that holds them.
#pragma once

#include "packet/Packet.h"

#include <cstring>
#include <string_view>

namespace zor {

// A NUL-terminated header field, never read past its end.
template <std::size_t N> std::string_view FieldText(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}

// The (block count - 1) * 128 bytes after the header, cut at the end of the message image
// or reply store that holds it; empty for a block count below 2 or a header held by neither.
std::string_view MessageBody(const Packet& packet, const MessageHeader& header);

// The same from the block count alone, for headers of the loaded image and the reply store,
// whose counts the loader and the reply store keep inside their buffers.
std::string_view MessageBody(const MessageHeader& header);

} // namespace zor
