// The open QWK packet: the BBS description, the conference table with each conference's
// index, the whole of MESSAGES.DAT as one image of normalised 128-byte headers and text
// blocks, the reply store and the reading position. No lock: the main window keeps the
// other threads away while a packet loads.
#pragma once

#include "core/PacketFiles.h"
#include "core/StatusText.h"
#include "packet/BlueWaveFiles.h"
#include "packet/ControlFile.h"
#include "packet/LongHeader.h"
#include "packet/MessageImage.h"
#include "packet/Poll.h"
#include "packet/QwkText.h"
#include "platform/WindowMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zor {

constexpr std::size_t BlockSize = 128;
// The most blocks of MESSAGES.DAT held: the whole blocks of its largest size.
constexpr std::size_t MaxImageBlocks = MaxMessagesFileSize / BlockSize;

// The first block of every message, in the message image and in the reply store, after
// normalisation. Text fields are NUL-terminated with trailing blanks removed.
struct MessageHeader {
    char m_status;         // 0: status character as in the packet (' ', '-', '+', '*', '~', '`')
    char m_number[8];      // 1: message number, at most 7 digits
    char m_date[9];        // 9: MM-DD-YY
    char m_time[6];        // 18: HH:MM
    char m_to[26];         // 24
    char m_from[26];       // 50
    char m_subject[26];    // 76
    char m_zero[4];        // 102: the packet's password is not kept
    char m_reference[9];   // 106: referenced message number, at most 8 digits
    char m_blocks[7];      // 115: blocks of the message including this one, at most 6 digits
    std::uint8_t m_active; // 122: 0xE1 active
    std::uint8_t m_conference[2]; // 123: conference number, little-endian, as resolved
    std::uint8_t m_extra[2];      // 125: 16-bit number as in the packet (reply sequence)
    std::uint8_t m_last;          // 127: the packet's last byte; bit 7 is our read mark

    static constexpr std::uint8_t ReadMark = 0x80;

    std::uint16_t ConferenceNumber() const {
        return static_cast<std::uint16_t>(m_conference[0] | (m_conference[1] << 8));
    }
    void SetConferenceNumber(std::uint16_t number) {
        m_conference[0] = static_cast<std::uint8_t>(number & 0xFF);
        m_conference[1] = static_cast<std::uint8_t>(number >> 8);
    }
    bool IsMarkedRead() const { return (m_last & ReadMark) != 0; }
    // The block count field as a number (0 when it holds no digits).
    std::int32_t BlockCount() const;
    // The text that follows the header: (block count - 1) * 128 bytes.
    const char* Body() const { return reinterpret_cast<const char*>(this) + BlockSize; }
};
static_assert(sizeof(MessageHeader) == BlockSize);

// A NUL-terminated header field, never read past its end.
template <std::size_t N> std::string_view FieldText(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}

// One entry of the conference table.
struct Conference {
    static constexpr std::uint16_t PersonalNumber = 0xFFFF;
    static constexpr std::uint16_t RepliesNumber = 0xFFFE;
    static constexpr std::size_t NameSize = 82;
    enum : std::uint8_t { AddRequested = 0x01, DropRequested = 0x02, RepliesChanged = 0x80 };

    std::uint16_t m_number = 0;
    std::string m_name; // trailing white space removed, at most NameSize - 1 characters
    // Block number of each message's header: in the message image, or in the reply store
    // for the replies conference. Its size is the conference's message count.
    std::vector<std::int32_t> m_index;
    std::int32_t m_currentPosition = -1; // the position last read here
    std::uint8_t m_flags = 0;
    std::int32_t m_readCount = 0; // messages marked read in this session
    bool m_subscribed = false;    // an area TOREADER.EXT names as selected
    std::string m_readPercent = "N/A";
};

// Fixed entries at the start of every conference table.
constexpr int PersonalConference = 0;
constexpr int RepliesConference = 1;
constexpr int FirstPacketConference = 2;

// The packet file as it was when it was opened: a saved reading state belongs to this file
// only, never to a later one of the same name.
struct PacketStamp {
    std::int64_t m_size = -1;    // -1: the file could not be queried
    std::int64_t m_modified = 0; // last write, seconds since the epoch
    bool operator==(const PacketStamp&) const = default;
};

// A reply packet whose replies the store holds (taken over or packed in this session), as it
// was then: only such a file may be replaced or removed by a pack.
struct HeldReplyPacket {
    std::string m_path;
    std::uint64_t m_inode = 0;
    std::int64_t m_size = -1;
    std::int64_t m_modifiedNs = 0; // last write, nanoseconds since the epoch
    bool operator==(const HeldReplyPacket&) const = default;
};

// Where MESSAGES.DAT ends before the messages the packet names: the file was cut short.
struct MessagesDamage {
    std::int32_t missing = 0;  // messages the index files name past the end of the file
    bool lastCutShort = false; // the last message's blocks run past the end of the file
    bool operator==(const MessagesDamage&) const = default;
};

// What a QWKE door's TOREADER.EXT told the reader.
struct ToReaderInfo {
    bool m_present = false;
    std::string m_alias; // offered as a From
};

struct Packet {
    std::string m_path;             // the packet file; for a resumed packet the "Last-Pkt" path
    PacketStamp m_stamp;            // of m_path
    WindowHandle m_owner = nullptr; // owner of every message box for this packet
    BbsInfo m_bbs;
    ControlFileReport m_controlReport; // where CONTROL.DAT failed, or what was repaired
    DoorInfo m_door;
    std::vector<Conference> m_conferences;
    std::int16_t m_currentConference = -1;
    // All of MESSAGES.DAT (whole blocks; block 0 is the packet's own), headers normalised.
    MessageImage m_messages;
    std::int32_t m_messageCount = 0;
    std::int32_t m_blockCount = 0; // 1 + the blocks taken by messages
    MessagesDamage m_damage;       // what a cut-short MESSAGES.DAT lost
    // True at every block where the loader found a message header; index entries from NDX
    // files are checked against it before they are dereferenced.
    std::vector<bool> m_headerBlocks;
    LongHeaderStore m_longHeaders; // from HEADERS.DAT, for messages of the image
    // Start and length of each record of another kind that the walk passed over.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_otherRecords;
    std::vector<Poll> m_polls;       // from VOTING.DAT, by header block
    MessageVoteTable m_messageVotes; // from VOTING.DAT
    ToReaderInfo m_toReader;
    MessageImage m_replies; // the reply store: header and body blocks
    std::int32_t m_replyCount = 0;
    std::int32_t m_replyBlockCount = 0;
    std::int32_t m_currentPosition = -1; // within the current conference's index
    bool m_membershipChanged = false;
    std::uint16_t m_packetType = 0; // ArchiveType of the mail packet
    std::uint16_t m_replyType = 0;  // ArchiveType of the reply packet
    std::vector<HeldReplyPacket> m_heldReplyPackets;
    std::string m_refusedReplyDir; // the reply directory Text::ReplyPacketToHome named here
    StatusText m_openingNote;      // what opening took over, for the status line
    bool m_resumed = false;        // taken over from the work directory, not unpacked
    BwPacketInfo m_blueWave;       // a Blue Wave mail packet's own
};

// For the packet information dialog. Counts are 32-bit: packets hold more than 32767
// messages.
struct PacketSummary {
    std::string m_path;
    std::int32_t m_dataSize = 0; // block count * 128
    std::int32_t m_conferenceCount = 0;
    std::int32_t m_messageCount = 0;
    std::int32_t m_replyCount = 0;
};

// Every operation returns 0 on success and -1 on failure (index out of range, nothing
// current). A conference argument of -1 means the current conference.

// Opens the packet file at `path` (unpacking it into the work directory), or with an empty
// path resumes the packet left there ("Last-Pkt"). 0 and the packet, or the failing step's
// code (its message already shown) and no packet.
int OpenPacket(WindowHandle owner, const std::string& path, std::unique_ptr<Packet>& packet);
// Starts unpacking the packet the program opens first while its window is still being
// built. The first OpenPacket takes the unpack over when it opens that same packet and ends
// it unused otherwise. It shows nothing: whatever fails here, that OpenPacket meets again
// and reports.
void PrestartPacket(const std::string& path);
// Ends an unpack that PrestartPacket began and no OpenPacket took.
void DiscardPrestartedPacket();
// Packs pending replies and add/drop requests, then releases the packet (it becomes null).
int ClosePacket(std::unique_ptr<Packet>& packet);

int GetBbsInfo(const Packet& packet, BbsInfo& info);
int GetPacketSummary(const Packet& packet, PacketSummary& summary);
int GetConferenceCount(const Packet& packet, int& count);
int GetCurrentConference(const Packet& packet, int& conference);
int GetConferenceNumber(const Packet& packet, int conference, std::uint16_t& number);
// The pointed-to texts live as long as the conference table.
int GetConferenceName(const Packet& packet, int conference, const char*& name);
int GetReadPercentText(const Packet& packet, int conference, const char*& text);
int GetMessageCount(const Packet& packet, int conference, std::int32_t& count);

// Refused for an index outside the table or a conference without messages; otherwise makes
// it current and selects its remembered position (if any).
int SelectConference(Packet& packet, int conference);
// Selects a position of the current conference and counts the message read if unmarked.
int SelectMessage(Packet& packet, std::int32_t position);
int GetCurrentPosition(const Packet& packet, std::int32_t& position);

// The header at `position` of the conference; refused for an index entry that does not
// address a whole header inside the image (or reply store).
int GetHeader(Packet& packet, int conference, std::int32_t position, MessageHeader*& header);
int GetHeader(const Packet& packet, int conference, std::int32_t position,
              const MessageHeader*& header);
// The header at `block` of conference `conference`'s store: `replies` for the replies
// conference (the packet's own or a copy of it), else the message image; nullptr where the
// block holds no whole header.
const MessageHeader* HeaderAtBlock(const Packet& packet, const MessageImage& replies,
                                   int conference, std::int32_t block);
int GetCurrentHeader(Packet& packet, MessageHeader*& header);
int GetCurrentHeader(const Packet& packet, const MessageHeader*& header);

// A non-zero flag sets the read mark; a mark is never cleared. Position -1: current.
int MarkRead(Packet& packet, int conference, std::int32_t position, int flag);
// The read mark of a message of the current conference (position -1: current).
int IsRead(const Packet& packet, std::int32_t position, int& flag);

int RequestAdd(Packet& packet, int conference);
int RequestDrop(Packet& packet, int conference);
int UpdateReadPercents(Packet& packet);
// The name of the conference the current message belongs to, "(Unknown)" when not found.
int GetCurrentConferenceName(const Packet& packet, const char*& name);

// The text of a message: (block count - 1) * 128 bytes after its header, cut at the end of
// the message image or reply store that holds it.
std::string_view GetMessageText(const Packet& packet, const MessageHeader& header);
// The same within `image` alone; a null view when `image` does not hold the header.
std::string_view MessageTextIn(const MessageImage& image, const MessageHeader& header);

// "%.0f%%" of min(read / count, 1) * 100, or "N/A" for a count of 0 or less.
std::string FormatReadPercent(std::int32_t readCount, std::int32_t messageCount);

} // namespace zor
