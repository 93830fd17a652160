// MESSAGES.DAT and the *.NDX index files: loads the message image, repairs the message
// chain, normalises every header in place and fills the conference indexes.
#pragma once

#include "packet/Packet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// The header block as the packet stores it: blank-padded texts without terminators.
struct RawMessageHeader {
    char m_status;                // 0
    char m_number[7];             // 1
    char m_date[8];               // 8: MM-DD-YY
    char m_time[5];               // 16: HH:MM
    char m_to[25];                // 21
    char m_from[25];              // 46
    char m_subject[25];           // 71
    char m_password[12];          // 96: not kept
    char m_reference[8];          // 108
    char m_blocks[6];             // 116: blocks of the message, header included, decimal text
    std::uint8_t m_active;        // 122: 0xE1 active
    std::uint8_t m_conference[2]; // 123: little-endian; some doors blank the high byte
    std::uint8_t m_extra[2];      // 125
    std::uint8_t m_last;          // 127: network tagline indicator
};
static_assert(sizeof(RawMessageHeader) == BlockSize);

// One record of an NDX file.
struct IndexRecord {
    std::uint8_t m_mbf[4];     // Microsoft Binary Format single: 1-based record of the header
    std::uint8_t m_conference; // not used
};
static_assert(sizeof(IndexRecord) == 5);

// The MBF value as an integer, minus 1: the block number of the header.
std::int32_t DecodeIndexBlock(const std::uint8_t mbf[4]);

// 1 when at least one *.NDX file of the work directory (or `dir`) was taken, else 0.
// Always 0 while "ZORNOINDEXES" is set.
int ReadIndexFiles(Packet& packet);
int ReadIndexFilesIn(Packet& packet, const std::string& dir);

// Loads MESSAGES.DAT of the work directory (or `dir`). 0; 1 when the file is larger than
// the image can hold and only its first MaxImageBlocks blocks were loaded; -1 when it cannot
// be read. packet.m_damage says what a file cut short lost. With `assignFromHeaders`, or when no
// index entry names a message header, the conference indexes are filled from the headers; index
// entries that name no header, and repeats, are dropped. Otherwise a message that no conference's
// index names goes to the conference its header names (and to "Personal" only by PERSONAL.NDX).
int ReadMessages(Packet& packet, bool assignFromHeaders);
int ReadMessagesIn(Packet& packet, bool assignFromHeaders, const std::string& dir);
// The same over a MESSAGES.DAT image that the packet takes over (always 0).
int LoadMessageImage(Packet& packet, bool assignFromHeaders, MessageImage image);

// "MESSAGES.DAT is damaged: ..." saying how many messages a cut-short file lost, or empty
// when it lost none.
std::string MessagesDamageText(const MessagesDamage& damage);

// Makes each record of another kind that starts at one of `blocks` (one the walk passed over)
// a message of the conference its header names, as a message that no index names; blocks
// where no such record starts are passed over. The number of records admitted.
int AdmitRecords(Packet& packet, std::span<const std::int32_t> blocks);

// First table index of each conference number and of each low byte, so that resolving a
// header costs the same with ten conferences as with thousands. Built once over a table for
// all the headers that are resolved against it; it is stale once the table changes.
class ConferenceLookup {
public:
    explicit ConferenceLookup(const Packet& packet);
    std::int32_t ByNumber(std::uint16_t number) const { return m_byNumber[number]; }
    // The first entry whose number's low byte equals `value` (only values up to 255 can).
    std::int32_t ByLowByte(std::uint16_t value) const {
        return value <= 0xFF ? m_byLowByte[value] : -1;
    }
    // The number a header's conference field stands for, or none when no entry has it.
    std::optional<std::uint16_t> Resolve(std::uint16_t value) const;

private:
    std::vector<std::int32_t> m_byNumber;
    std::array<std::int32_t, 256> m_byLowByte;
};

// Converts a raw header block (128 bytes) into the MessageHeader form in place.
void NormaliseHeader(char* block);
// Writes the block count field (at most 999999).
void WriteBlockCount(MessageHeader& header, std::int32_t blocks);
// Resolves the header's conference number against the table and rewrites it; 1 when some
// entry matches, else 0 (the number is kept).
int ResolveConference(const Packet& packet, MessageHeader& header);
// Appends `block`, a block of the reply store, to the index of every matching conference;
// 1 when one took it. `lookup` is built once for a loop over many replies.
int AssignToConferences(Packet& packet, const ConferenceLookup& lookup, std::string_view to,
                        std::uint16_t conference, std::int32_t block, bool checkPersonal);

} // namespace zor
