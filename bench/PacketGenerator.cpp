/*
 * Builds a synthetic QWK packet whose content depends only on the requested shape, so runs can be
 * compared. One loop makes the messages in order, writing a header block and its body, and from
 * the same values the optional HEADERS.DAT section and the index records. A running block number
 * ties these together: it is the position of the current header, and it moves on only after
 * everything that refers to the message has been made. Index records are gathered in memory and
 * written at the end.
 */
#include "PacketGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <vector>

namespace zor::bench {

namespace {

constexpr std::size_t Block = 128;

// Overwrites as many bytes as it inserts, so the block keeps its length. Longer text is cut to the
// width, and shorter text leaves the spaces already there: "42" in a field of 7 keeps five of
// them.
void Put(std::string& block, std::size_t at, std::size_t width, const std::string& text) {
    const std::string field = text.substr(0, width);
    block.replace(at, field.size(), field);
}

std::string Header(std::int32_t number, const std::string& to, const std::string& from,
                   const std::string& subject, std::int32_t reference, std::int32_t blocks,
                   std::uint16_t conference) {
    std::string block(Block, ' ');
    block[0] = ' ';
    Put(block, 1, 7, std::to_string(number));
    char date[16];
    // Days stop at 28, so the date exists in every month. Message 100 gets 05-17-26.
    std::snprintf(date, sizeof date, "%02d-%02d-26", 1 + number % 12, 1 + number % 28);
    Put(block, 8, 8, date);
    Put(block, 16, 5, "12:34");
    Put(block, 21, 25, to);
    Put(block, 46, 25, from);
    Put(block, 71, 25, subject);
    Put(block, 108, 8, reference > 0 ? std::to_string(reference) : "");
    // The count includes the header itself, so a body of 4 blocks is written as 5.
    Put(block, 116, 6, std::to_string(blocks));
    block[122] = static_cast<char>(0xE1);
    // Low byte first: conference 300 is stored as 0x2C, 0x01.
    block[123] = static_cast<char>(conference & 0xFF);
    block[124] = static_cast<char>(conference >> 8);
    block[125] = block[126] = 0;
    block[127] = ' ';
    return block;
}

// Needs at least one block, since the last byte is set by position. The generator is shared by all
// bodies, so each continues its sequence, and the plain remainder gives the same words with any
// standard library.
std::string Body(std::int32_t blocks, std::mt19937& random) {
    static const char* words[] = {"the",  "quick", "modem", "sysop", "packet",  "reply", "door",
                                  "baud", "echo",  "net",   "mail",  "offline", "reader"};
    std::string text;
    const std::size_t size = std::size_t(blocks) * Block;
    std::size_t lineLength = 0;
    while (text.size() < size) {
        const char* word = words[random() % std::size(words)];
        text += word;
        lineLength += std::strlen(word) + 1;
        if (lineLength > 65) {
            text += static_cast<char>(0xE3);
            lineLength = 0;
        } else {
            text += ' ';
        }
    }
    // Cuts the last word wherever the block ends; the final byte then becomes a line end, so the
    // body fills its blocks exactly.
    text.resize(size);
    text[size - 1] = static_cast<char>(0xE3);
    return text;
}

// Four bytes of Microsoft binary float, low byte first, then the conference. Blocks are counted
// from 0 here but from 1 in the index, hence the added one. Block 5 gives 6, shifted left 21 times
// to 0xC00000 with exponent 131, so the bytes are 00 00 40 83.
std::string MbfRecord(std::int32_t block, std::uint8_t conference) {
    std::uint32_t value = static_cast<std::uint32_t>(block + 1);
    int exponent = 152;
    while (value >= 0x1000000u) {
        value >>= 1;
        ++exponent;
    }
    while (value < 0x800000u) {
        value <<= 1;
        --exponent;
    }
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
            static_cast<char>((value >> 16) & 0x7F), static_cast<char>(exponent),
            static_cast<char>(conference)};
}

std::string ControlText(int conferences) {
    std::string text = "Bench BBS\r\nBench Town\r\n555-0000\r\nSysop\r\n0,BENCH\r\n"
                       "01-02-2026,12:00:00\r\n" +
                       std::string(GeneratedUser) + "\r\n\r\n0\r\n" + std::to_string(conferences) +
                       "\r\n" + std::to_string(conferences - 1) + "\r\n";
    // Numbers run from 1, matching the conferences that GeneratePacket assigns.
    for (int c = 0; c < conferences; ++c) {
        text += std::to_string(c + 1) + "\r\nConference " + std::to_string(c + 1) + "\r\n";
    }
    return text + "WELCOME\r\nNEWS\r\nGOODBYE\r\n";
}

// One message's section: the long fields, the thread keys and the rest a board writes.
std::string HeadersSection(std::int32_t block, std::int32_t m, const std::string& to,
                           const std::string& from, const std::string& subject,
                           std::int32_t reference) {
    // The section name is the header's byte offset in hex: block 6 gives [300]. In-Reply-To
    // repeats the form of Message-ID, so a reference to message 2 matches that message's own ID.
    char text[1024];
    const int length =
        std::snprintf(text, sizeof text,
                      "[%x]\n"
                      "Utf8 = %s\n"
                      "Format = flowed\n"
                      "Message-ID: <%d.general@bench>\n"
                      "%s%s%s"
                      "WhenWritten:  20260101123400-0500 12c\n"
                      "WhenImported: 20260101123500-0500 12c\n"
                      "WhenExported: 20260102080000-0500 12c\n"
                      "ExportedFrom: BENCH GENERAL %d\n"
                      "Sender:       %s\n"
                      "SenderNetAddr: 1:2/3\n"
                      "To:           %s\n"
                      "Subject:      %s, and the rest of what the\n"
                      "  writer had to say about it\n"
                      "X-FTN-PID: Bench 1.0\n"
                      "X-FTN-CHRS: %s\n"
                      "\n",
                      unsigned(block) * unsigned(Block), m % 13 == 0 ? "true" : "false", m,
                      reference > 0 ? "In-Reply-To: <" : "",
                      reference > 0 ? (std::to_string(reference) + ".general@bench>").c_str() : "",
                      reference > 0 ? "\n" : "", m, from.c_str(), to.c_str(), subject.c_str(),
                      m % 13 == 0 ? "UTF-8 4" : "CP437 2");
    return std::string(text, std::size_t(std::max(length, 0)));
}

} // namespace

// A zero personalEvery or longBodyEvery turns that feature off, but conferences, replyEvery and
// subjectRun are divisors and must not be zero.
std::uint64_t GeneratePacket(const std::string& dir, const PacketShape& shape) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/CONTROL.DAT", std::ios::binary) << ControlText(shape.conferences);
    std::mt19937 random(shape.seed);
    std::ofstream messages(dir + "/MESSAGES.DAT", std::ios::binary);
    std::string first(Block, ' ');
    Put(first, 0, Block, "Produced by the benchmark generator");
    messages << first;
    std::ofstream headers;
    if (shape.headersFile) {
        headers.open(dir + "/HEADERS.DAT", std::ios::binary);
    }
    std::map<int, std::string> indexes;
    std::string personal;
    // Block 0 holds the producer text, so the first message header is block 1.
    std::int32_t block = 1;
    for (std::int32_t m = 1; m <= shape.messages; ++m) {
        const auto conference = static_cast<std::uint16_t>(1 + m % shape.conferences);
        const bool toUser = shape.personalEvery > 0 && m % shape.personalEvery == 0;
        const std::int32_t bodyBlocks =
            shape.bodyBlocks * (shape.longBodyEvery > 0 && m % shape.longBodyEvery == 0 ? 10 : 1);
        // By default message 6 becomes "Re: Topic 1" with reference 5, and message 5 is "Topic 1",
        // so the reply shares its parent's subject.
        const std::string subject = (m % shape.replyEvery == 0 ? "Re: Topic " : "Topic ") +
                                    std::to_string(m / shape.subjectRun);
        const std::string to = toUser ? GeneratedUser : "All";
        const std::string from = "Writer " + std::to_string(m % 97);
        const std::int32_t reference = m % shape.replyEvery == 0 ? m - 1 : 0;
        messages << Header(m, to, from, subject, reference, bodyBlocks + 1, conference)
                 << Body(bodyBlocks, random);
        if (shape.headersFile) {
            headers << HeadersSection(block, m, to, from, subject, reference);
        }
        indexes[conference] += MbfRecord(block, static_cast<std::uint8_t>(conference));
        if (toUser) {
            personal += MbfRecord(block, static_cast<std::uint8_t>(conference));
        }
        // Steps over header and body: after a 4-block first message, the next header is block 6.
        block += bodyBlocks + 1;
    }
    if (shape.indexFiles) {
        for (const auto& [conference, records] : indexes) {
            char name[16];
            std::snprintf(name, sizeof name, "/%03d.NDX", conference);
            std::ofstream(dir + name, std::ios::binary) << records;
        }
        std::ofstream(dir + "/PERSONAL.NDX", std::ios::binary) << personal;
    }
    // The next free block number equals the number of blocks written. It is computed because the
    // stream is still open and may hold unwritten data.
    return std::uint64_t(block) * Block;
}

} // namespace zor::bench
