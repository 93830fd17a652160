// Settings, a work directory and small packets for the reply-text tests.
#pragma once

#include "core/Settings.h"
#include "packet/Packet.h"
#include "support/MessageRecorder.h"
#include "support/PacketBuilder.h"
#include "support/TempHome.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>

namespace zor::test {

// A fresh program directory with its own settings file; message boxes are recorded.
class ComposeTest : public ::testing::Test {
protected:
    ComposeTest() { OpenSettings(m_home.Dir() + "ZORMAIL.INI"); }
    ~ComposeTest() override { CloseSettings(); }

    static void SetToggles(std::uint32_t bits) { WriteIntOption("Toggles", std::int32_t(bits)); }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempHome m_home;
    MessageRecorder m_recorder;
};

// Puts one message with `body` (padded with blanks to whole blocks) into the packet's
// message image, replacing what it held; `blocks` overrides the header's block count.
inline const MessageHeader& PutMessage(Packet& packet, const TestMessage& fields,
                                       const std::string& body, int blocks = 0) {
    const std::size_t bodyBlocks = (body.size() + BlockSize - 1) / BlockSize;
    packet.m_messages.assign((2 + bodyBlocks) * BlockSize, ' ');
    auto& header = *reinterpret_cast<MessageHeader*>(packet.m_messages.data() + BlockSize);
    WriteHeader(header, fields);
    PutText(header.m_blocks, std::to_string(blocks != 0 ? blocks : int(1 + bodyBlocks)));
    std::memcpy(packet.m_messages.data() + 2 * BlockSize, body.data(), body.size());
    packet.m_headerBlocks.assign(2 + bodyBlocks, false);
    packet.m_headerBlocks[1] = true;
    return header;
}

} // namespace zor::test
