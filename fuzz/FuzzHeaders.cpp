// The input is HEADERS.DAT over a packet of three messages; every message's long fields are
// then read back whole.
#include "packet/ControlFile.h"
#include "packet/HeadersFile.h"
#include "packet/MessageFile.h"
#include "packet/TextEncoding.h"

#include <string>
#include <string_view>

namespace {

// Pads the text with spaces to one block. The text must fit: a longer one would lengthen the block
// and shift every record after it.
std::string Block(std::string_view text) {
    std::string block(zor::BlockSize, ' ');
    block.replace(0, text.size(), text);
    return block;
}

std::string Header(char number) {
    std::string block = Block(std::string(" ") + number);
    // A count of 2 covers the header itself and one body block, so each message fills exactly two
    // blocks.
    block.replace(116, 6, "2     ");
    block[122] = static_cast<char>(0xE1);
    block[123] = block[124] = block[125] = block[126] = '\0';
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Block 0 is the producer, the headers are blocks 1, 3 and 5. The third body's literal is
    // split after \x01, because the C of CHRS would otherwise be read as another hex digit.
    static const std::string image = Block("Producer") + Header('1') + Block("Text\xE3") +
                                     Header('2') + Block("Subject: kludged\xE3") + Header('3') +
                                     Block("\x01"
                                           "CHRS: UTF-8 4\xE3");
    zor::Packet packet;
    zor::ParseControlText(packet, "B\nC\nP\nS\n0,ID\nD,T\nUSER\n\n\n\n0\n0\nMain\n");
    zor::LoadMessageImage(packet, true, zor::MessageImage(image.begin(), image.end()));
    zor::LoadHeadersText(packet, std::string_view(reinterpret_cast<const char*>(data), size));
    static volatile std::size_t sink = 0;
    // A step of 2 lands on the headers alone.
    for (std::int32_t block = 1; block < packet.m_blockCount; block += 2) {
        const auto& header = *reinterpret_cast<const zor::MessageHeader*>(
            packet.m_messages.data() + std::size_t(block) * zor::BlockSize);
        const zor::LongFields fields = zor::GetLongFields(packet, header);
        std::size_t sum = 0;
        // Every byte is read, so a bad length or dangling storage shows up under a sanitizer; the
        // volatile sink keeps the reads from being optimised away.
        for (const std::string_view text : {fields.m_to, fields.m_from, fields.m_subject}) {
            for (const char c : text) {
                sum += std::uint8_t(c);
            }
        }
        if (const zor::LongHeader* found = zor::FindLongHeader(packet, header)) {
            sum += found->m_messageId.size() + found->m_inReplyTo.size();
        }
        sink = sink + sum + zor::IsUtf8Message(packet, header);
    }
    return 0;
}
