// Packets with message bodies and HEADERS.DAT fields, built in memory for the archive tests.
#pragma once

#include "packet/HeadersFile.h"
#include "packet/Packet.h"
#include "support/PacketBuilder.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zor::test {

struct ArchiveTestMessage {
    TestMessage fields;
    std::uint16_t conference = 1;
    std::string body;      // 0xE3 line ends, as the packet holds it
    std::string headers;   // HEADERS.DAT lines of its section ("To: ...\n")
    std::string reference; // the message number it refers to
};

// A packet of board `bbsId` whose conferences 1 "General" and 2 "Programming" hold the
// messages in order; "Personal" holds none.
inline std::unique_ptr<Packet> BuildArchivePacket(const std::string& bbsId,
                                                  const std::vector<ArchiveTestMessage>& messages) {
    auto packet = BuildPacket({{1, "General", {}}, {2, "Programming", {}}});
    packet->m_bbs.m_bbsId = bbsId;
    packet->m_bbs.m_bbsName = bbsId + " BBS";
    packet->m_path = "/packets/" + bbsId + ".QWK";
    packet->m_messages.assign(BlockSize, ' ');
    packet->m_headerBlocks.assign(1, false);
    std::string headers;
    for (const ArchiveTestMessage& message : messages) {
        const std::size_t block = packet->m_messages.size() / BlockSize;
        const std::size_t bodyBlocks = (message.body.size() + BlockSize - 1) / BlockSize;
        packet->m_messages.resize((block + 1 + bodyBlocks) * BlockSize, ' ');
        auto& header =
            *reinterpret_cast<MessageHeader*>(packet->m_messages.data() + block * BlockSize);
        WriteHeader(header, message.fields);
        PutText(header.m_blocks, std::to_string(1 + bodyBlocks));
        header.SetConferenceNumber(message.conference);
        PutText(header.m_reference, message.reference);
        std::copy(message.body.begin(), message.body.end(),
                  packet->m_messages.begin() + std::ptrdiff_t((block + 1) * BlockSize));
        packet->m_headerBlocks.resize(block + 1 + bodyBlocks, false);
        packet->m_headerBlocks[block] = true;
        packet->m_conferences[FirstPacketConference + message.conference - 1].m_index.push_back(
            std::int32_t(block));
        if (!message.headers.empty()) {
            char section[32];
            std::snprintf(section, sizeof section, "[%zx]\n", block * BlockSize);
            headers += section + message.headers;
        }
    }
    packet->m_messageCount = std::int32_t(messages.size());
    packet->m_blockCount = std::int32_t(packet->m_messages.size() / BlockSize);
    LoadHeadersText(*packet, headers);
    return packet;
}

} // namespace zor::test
