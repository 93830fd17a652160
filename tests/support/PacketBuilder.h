// Small packets built in memory for the list tests: "Personal", "Replies" and the given
// conferences, each message a one-block header in the message image (replies in the reply
// store).
#pragma once

#include "packet/Packet.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zor::test {

// Field values for one header, as plain strings that WriteHeader cuts to the header's fixed
// widths. Each has a default, so a test sets just what it checks.
struct TestMessage {
    std::string subject = "Hello";
    std::string number = "1";
    std::string from = "SYSOP";
    std::string to = "ALL";
    std::string date = "12-21-93";
    std::string time = "10:30";
    bool read = false;
};

struct TestConference {
    std::uint16_t number;
    std::string name;
    std::vector<TestMessage> messages;
};

// Clears the whole field, then copies at most N - 1 bytes, so the last byte stays zero and longer
// text is cut silently: an 8-byte field keeps 7 characters. N comes from the array type, so a
// plain pointer won't compile.
template <std::size_t N> void PutText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Clears the header first, so fields not set here are zero. The block count "1" means a header
// without body; PutMessage overwrites it afterwards.
inline void WriteHeader(MessageHeader& header, const TestMessage& message) {
    std::memset(&header, 0, sizeof header);
    header.m_status = ' ';
    PutText(header.m_number, message.number);
    PutText(header.m_date, message.date);
    PutText(header.m_time, message.time);
    PutText(header.m_to, message.to);
    PutText(header.m_from, message.from);
    PutText(header.m_subject, message.subject);
    PutText(header.m_blocks, "1");
    header.m_active = 0xE1;
    header.m_last = message.read ? MessageHeader::ReadMark : ' ';
}

// `replies` go into the replies conference; `conferences` follow it.
inline std::unique_ptr<Packet> BuildPacket(const std::vector<TestConference>& conferences,
                                           const std::vector<TestMessage>& replies = {}) {
    auto packet = std::make_unique<Packet>();
    packet->m_conferences.resize(2);
    packet->m_conferences[0].m_number = Conference::PersonalNumber;
    packet->m_conferences[0].m_name = "Personal";
    packet->m_conferences[1].m_number = Conference::RepliesNumber;
    packet->m_conferences[1].m_name = "Replies";
    std::size_t total = 0;
    for (const TestConference& conference : conferences) {
        total += conference.messages.size();
    }
    // One block more than there are messages: block 0 holds no header, and messages start at block
    // 1. Conferences with 2 and 1 messages give 4 blocks, with indexes 1, 2 and 3. The image gets
    // its full size before any header is written into it.
    packet->m_messages.resize((total + 1) * BlockSize);
    packet->m_headerBlocks.assign(total + 1, true);
    packet->m_headerBlocks[0] = false;
    std::int32_t block = 1;
    for (const TestConference& source : conferences) {
        // This reference holds only until the next emplace_back, which may move the conferences.
        Conference& conference = packet->m_conferences.emplace_back();
        conference.m_number = source.number;
        conference.m_name = source.name;
        for (const TestMessage& message : source.messages) {
            WriteHeader(*reinterpret_cast<MessageHeader*>(
                            &packet->m_messages[std::size_t(block) * BlockSize]),
                        message);
            conference.m_index.push_back(block++);
        }
    }
    packet->m_messageCount = std::int32_t(total);
    packet->m_blockCount = block;
    packet->m_replies.resize(replies.size() * BlockSize);
    for (std::size_t i = 0; i < replies.size(); ++i) {
        WriteHeader(*reinterpret_cast<MessageHeader*>(&packet->m_replies[i * BlockSize]),
                    replies[i]);
        // Reply indexes count from 0, as the reply store has no leading block.
        packet->m_conferences[RepliesConference].m_index.push_back(std::int32_t(i));
    }
    packet->m_replyCount = std::int32_t(replies.size());
    UpdateReadPercents(*packet);
    return packet;
}

// Puts one message with `body` (padded with blanks to whole blocks) into the packet's
// message image, replacing what it held; `blocks` overrides the header's block count.
inline const MessageHeader& PutMessage(Packet& packet, const TestMessage& fields,
                                       const std::string& body, int blocks = 0) {
    // Rounds up: an empty body takes no block, one of BlockSize + 1 bytes takes two.
    const std::size_t bodyBlocks = (body.size() + BlockSize - 1) / BlockSize;
    // Block 0 stays blank, block 1 is the header and the body starts at block 2. Filling with
    // blanks here pads the last body block. Conference indexes and the packet's counts are left as
    // they were, and the returned reference is valid only until m_messages is reallocated.
    packet.m_messages.assign((2 + bodyBlocks) * BlockSize, ' ');
    auto& header = *reinterpret_cast<MessageHeader*>(packet.m_messages.data() + BlockSize);
    WriteHeader(header, fields);
    // Must follow WriteHeader, which sets "1". The count includes the header, so a one-block body
    // gives "2".
    PutText(header.m_blocks, std::to_string(blocks != 0 ? blocks : int(1 + bodyBlocks)));
    std::memcpy(packet.m_messages.data() + 2 * BlockSize, body.data(), body.size());
    packet.m_headerBlocks.assign(2 + bodyBlocks, false);
    packet.m_headerBlocks[1] = true;
    return header;
}

// n messages numbered from 1, subjects "Subject <n>".
inline std::vector<TestMessage> NumberedMessages(int n) {
    // n must not be negative, since the cast would turn it into a huge size; 0 gives an empty
    // list.
    std::vector<TestMessage> messages(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        messages[std::size_t(i)].number = std::to_string(i + 1);
        messages[std::size_t(i)].subject = "Subject " + std::to_string(i + 1);
    }
    return messages;
}

} // namespace zor::test
