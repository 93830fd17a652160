#include "compose/MessageBody.h"

#include <algorithm>
#include <cstdint>

namespace zor {

namespace {

std::size_t BodyLength(const MessageHeader& header) {
    const std::int32_t blocks = header.BlockCount();
    return blocks > 1 ? std::size_t(blocks - 1) * BlockSize : 0;
}

// The bytes from the header's body to the end of `store`, or -1 when `store` does not hold
// the whole header.
std::ptrdiff_t RoomAfterHeader(const MessageImage& store, const MessageHeader& header) {
    const auto begin = reinterpret_cast<std::uintptr_t>(store.data());
    const auto end = begin + store.size();
    const auto at = reinterpret_cast<std::uintptr_t>(&header);
    if (store.empty() || at < begin || at + BlockSize > end) {
        return -1;
    }
    return std::ptrdiff_t(end - at - BlockSize);
}

} // namespace

std::string_view MessageBody(const Packet& packet, const MessageHeader& header) {
    std::ptrdiff_t room = RoomAfterHeader(packet.m_messages, header);
    if (room < 0) {
        room = RoomAfterHeader(packet.m_replies, header);
    }
    if (room <= 0) {
        return {};
    }
    return {header.Body(), std::min(BodyLength(header), std::size_t(room))};
}

std::string_view MessageBody(const MessageHeader& header) {
    return {header.Body(), BodyLength(header)};
}

} // namespace zor
