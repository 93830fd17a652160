// The saved reading state of a mail packet (its "bookmark set"): which messages were read,
// where the user was in each conference, and the bookmarks. It is kept with the packet file
// itself, in the extended attribute user.ZOR, or in "<packet file>.zor" beside it where the
// file system takes no user attributes.
#pragma once

#include "packet/Packet.h"
#include "platform/WindowMessage.h"

#include <cstdint>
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

struct ReadingState {
    StateHead m_head;
    std::vector<std::uint8_t> m_bitmap;
    std::vector<ConferenceRecord> m_conferences;
    std::vector<BookmarkRecord> m_bookmarks;
};

// Codes of the saved state.
constexpr int StateTooLarge = -12;
constexpr int StateDamaged = -35;
constexpr int StateOtherVersion = -41;

// The stored value (length and data) of the packet's state with these bookmarks; 0, or
// StateTooLarge when the data would exceed MaxStateData.
int EncodeReadingState(const Packet& packet, std::span<const std::uint32_t> bookmarks,
                       std::vector<char>& value);
// Reads a stored value; never reads past it. 0; StateOtherVersion; StateDamaged when a length
// overruns the value or the head or the bitmap is cut short.
int DecodeReadingState(std::span<const char> value, ReadingState& state);
// Puts a decoded state into the packet: read marks, the current conference and position, and
// each conference's position and read count. A position or conference that the packet does
// not have becomes "none"; bits beyond the messages are ignored.
void ApplyReadingState(Packet& packet, const ReadingState& state);

// When "Save Bookmark On Mail Packet" is set, stores the state of the packet with the
// bookmarks of the list `bookmarks` on the packet file. 0 or a negative code (not shown).
int SaveReadingState(const Packet& packet, WindowHandle bookmarks);
// Offers the state saved on the packet file (message 30; without asking for a resumed
// packet) and puts it back, posting each bookmark to `bookmarks`. 0 when there was none, it
// was declined or restored; otherwise a negative code (message 31 for an unusable state).
int RestoreReadingState(Packet& packet, WindowHandle bookmarks);

// The stored value of the file at `path`: from user.ZOR, else from the side file. 0 (empty
// when there is none); -1 when it cannot be read; StateDamaged when it is too large.
int ReadStateValue(const std::string& path, std::vector<char>& value);
// Stores the value in user.ZOR, or in the side file where the file system refuses user
// attributes. 0, or the errno of the failure.
int WriteStateValue(const std::string& path, std::span<const char> value);
// The side file of a packet file.
std::string StateSidePath(const std::string& path);

} // namespace zor
