/*
 * A body counts as UTF-8 when either its long header or the kludge lines in its text say so.
 */
#include "packet/TextEncoding.h"

#include "packet/BodyKludges.h"
#include "packet/HeadersFile.h"

namespace zor {

bool IsUtf8Message(const Packet& packet, const MessageHeader& header) {
    const LongHeader* fields = FindLongHeader(packet, header);
    return (fields != nullptr && fields->m_utf8) ||
           ReadBodyKludges(GetMessageText(packet, header)).m_utf8;
}

} // namespace zor
