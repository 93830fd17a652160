// The input is VOTING.DAT over a packet of a message, two poll records and a vote record;
// each poll found is then shown whole.
#include "packet/ControlFile.h"
#include "packet/MessageFile.h"
#include "packet/VotingFile.h"
#include "reading/MessageLayout.h"

#include <string>
#include <string_view>

namespace {

// The text may be at most one block long; a longer one would shift all the records behind it.
std::string Block(std::string_view text) {
    std::string block(zor::BlockSize, ' ');
    block.replace(0, text.size(), text);
    return block;
}

// Builds a header from single characters, so the block count is one digit. The 13 characters at
// offset 8 are the date (8) and the time (5), which stand side by side without a separator.
std::string Header(char status, char number, char blocks) {
    std::string block = Block(std::string(1, status) + number);
    block.replace(8, 13, "01-02-2610:30");
    block[116] = blocks;
    block[122] = static_cast<char>(0xE1);
    block[123] = block[124] = block[125] = block[126] = '\0';
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Blocks 1-2 a message, 3 and 4 polls, 5 a vote.
    static const std::string image = Block("Producer") + Header(' ', '1', '2') + Block("Text\xE3") +
                                     Header('V', '2', '1') + Header('V', '3', '1') +
                                     Header('V', '4', '1');
    zor::Packet packet;
    zor::ParseControlText(packet, "B\nC\nP\nS\n0,ID\nD,T\nUSER\n\n\n\n0\n0\nMain\n");
    zor::LoadMessageImage(packet, true, zor::MessageImage(image.begin(), image.end()));
    zor::LoadVotingText(packet, std::string_view(reinterpret_cast<const char*>(data), size));
    // One layout serves every poll and every input, so SplitMessageText starts from whatever the
    // previous use left in it.
    static zor::MessageLayout layout;
    static volatile std::size_t sink = 0;
    // Poll records have no body, so the step is 1 here. FindPoll is therefore also asked about
    // block 2, which is body text and not a header.
    for (std::int32_t block = 1; block < packet.m_blockCount; ++block) {
        const auto& header = *reinterpret_cast<const zor::MessageHeader*>(
            packet.m_messages.data() + std::size_t(block) * zor::BlockSize);
        if (const zor::Poll* poll = zor::FindPoll(packet, header)) {
            const std::string_view text = zor::GetMessageText(packet, header);
            zor::SplitMessageText(layout, text.data(), text.size());
            // The poll's lines go behind the record's own text, so the split must come first.
            zor::AppendTextLines(layout, poll->m_shown);
            sink = sink + layout.m_lines.size() + layout.m_longest;
        }
    }
    return 0;
}
