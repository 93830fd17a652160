// The saved reading state of a mail packet (its "bookmark set"): which messages were read,
// where the user was in each conference, and the bookmarks. It is kept with the packet file
// itself, in the extended attribute user.ZOR, or in "<packet file>.zor" beside it where the
// attribute is refused (too small for the state, not supported, not permitted).
#pragma once

#include "packet/Packet.h"
#include "platform/WindowMessage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zor {

// The value as stored: a 16-bit little-endian length that counts itself, then the data. All
// numbers are 16-bit little-endian unless stated.
constexpr std::uint16_t StateVersion = 2;
// The most data a state holds; a larger one is not saved, and a stored one is refused.
constexpr std::size_t MaxStateData = 16384;

// The data starts with this head (8 bytes).
struct StateHead {
    std::uint16_t m_version = StateVersion;
    std::uint16_t m_conference = 0;   // the packet's current conference index
    std::uint16_t m_position = 0;     // the packet's current position
    std::uint16_t m_bitmapLength = 0; // N = message count / 8 + 1
};
// Then N bytes of read bitmap: bit i (byte i / 8, value 1 << (i % 8)) is set when the i-th
// message of MESSAGES.DAT in file order carries the read mark. Then 8-byte records until the
// data ends; a record of another tag is skipped.
constexpr std::size_t StateHeadSize = 8;
constexpr std::size_t StateRecordSize = 8;

// One per conference with at least one message, in table order.
struct ConferenceRecord {
    static constexpr char Tag = '*'; // byte 0; byte 1 is 0
    std::uint16_t m_number = 0;      // 2: the conference number
    std::uint16_t m_position = 0;    // 4: its current position (0xFFFF for none)
    std::uint16_t m_readCount = 0;   // 6: its read count
};
// One per bookmark, in list order.
struct BookmarkRecord {
    static constexpr char Tag = '+'; // byte 0; byte 1 is 0
    std::uint32_t m_value = 0;       // 2: conference index << 16 | position; bytes 6, 7 are 0
};

// Three records (byte 1 the field, bytes 2 to 7 its low 48 bits) name the packet the state
// was saved for; a state saved before them has none.
struct IdentityRecord {
    static constexpr char Tag = '#';
    enum Field : std::uint8_t { Size = 1, Modified = 2, MessageCount = 3 };
};
struct PacketIdentity {
    std::uint64_t m_size = 0;
    std::uint64_t m_modified = 0;
    std::uint64_t m_messageCount = 0;
    bool operator==(const PacketIdentity&) const = default;
};

struct ReadingState {
    StateHead m_head;
    std::optional<PacketIdentity> m_identity;
    std::vector<std::uint8_t> m_bitmap;
    std::vector<ConferenceRecord> m_conferences;
    std::vector<BookmarkRecord> m_bookmarks;
};

// Codes of the saved state.
constexpr int StateTooLarge = -12;
constexpr int StateDamaged = -35;
constexpr int StateOtherVersion = -41;
constexpr int StateOtherPacket = -43; // the packet file is no longer the one that was read

// The stored value (length and data) of the packet's state with these bookmarks; 0, or
// StateTooLarge when the data would exceed MaxStateData.
int EncodeReadingState(const Packet& packet, std::span<const std::uint32_t> bookmarks,
                       std::vector<char>& value);
// Reads a stored value; never reads past it. 0; StateOtherVersion; StateDamaged when a length
// overruns the value or the head or the bitmap is cut short.
int DecodeReadingState(std::span<const char> value, ReadingState& state);
// True when the state was saved for this packet: the same file stamp and message count, or,
// for a state without identity, a bitmap as long as this packet's.
bool StateBelongsTo(const ReadingState& state, const Packet& packet);
// Puts a decoded state into the packet: read marks, the current conference and position, and
// each conference's position and read count. A position or conference that the packet does
// not have becomes "none"; bits beyond the messages are ignored.
void ApplyReadingState(Packet& packet, const ReadingState& state);

// When "Save Bookmark On Mail Packet" is set, stores the state of the packet with the
// bookmarks `marks` (BookmarkRecord values, in list order) on the packet file. 0 or a negative
// code: a state too large (Text::ReadingStateTooLarge) or that neither store takes
// (Text::ReadingStateWriteFailed) is told; StateOtherPacket, when the file was replaced or removed
// since it was opened, is not.
int SaveReadingState(const Packet& packet, std::span<const std::uint32_t> marks);
// Offers the state saved on the packet file (Text::RestoreReadingPosition; without asking for a
// resumed packet) and puts it back, posting each bookmark to `bookmarks`. 0 when there was none, it
// belongs to another packet, it was declined or restored; otherwise a negative code
// (Text::BookmarksOutOfDate for an unusable state).
int RestoreReadingState(Packet& packet, WindowHandle bookmarks);

// The stamp of the file at `path` now.
PacketStamp QueryPacketStamp(const std::string& path);

// The stored value of the file at `path`: from the side file when there is one, else from
// user.ZOR. 0 (empty when there is none); -1 when it cannot be read; StateDamaged when it is
// too large.
int ReadStateValue(const std::string& path, std::vector<char>& value);
// Stores the value in user.ZOR and removes the side file, which would win over it; where the
// attribute is refused for any reason, in the side file. 0, or the errno of the failure.
int WriteStateValue(const std::string& path, std::span<const char> value);
// The side file of a packet file.
std::string StateSidePath(const std::string& path);

// For tests: stands in for setxattr(2) of user.ZOR, returning 0 or an errno; nullptr puts
// the real one back.
using StateAttributeWriter = int (*)(const std::string& path, std::span<const char> value);
void SetStateAttributeWriterForTest(StateAttributeWriter writer);

} // namespace zor
