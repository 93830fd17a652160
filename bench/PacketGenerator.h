// Writes synthetic unpacked QWK packets for the benchmarks: CONTROL.DAT, MESSAGES.DAT and,
// when asked, one NDX file per conference and PERSONAL.NDX, and HEADERS.DAT.
#pragma once

#include <cstdint>
#include <string>

namespace zor::bench {

struct PacketShape {
    std::int32_t messages = 1000;
    int conferences = 20;
    std::int32_t bodyBlocks = 4; // text blocks of an ordinary message
    int longBodyEvery = 50;      // every n-th message has a body ten times as long
    int personalEvery = 10;      // every n-th message is to the user
    int subjectRun = 5;          // messages in a row that share a subject
    int replyEvery = 3;          // every n-th message refers to the one before it
    bool indexFiles = true;
    bool headersFile = false; // HEADERS.DAT as boards write it today, a section per message
    std::uint32_t seed = 1;
};

constexpr const char* GeneratedUser = "BENCH USER";

// Writes the packet into `dir` (created when missing). Returns the size of MESSAGES.DAT.
std::uint64_t GeneratePacket(const std::string& dir, const PacketShape& shape);

} // namespace zor::bench
