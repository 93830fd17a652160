/*
 * Keeps the reading state of a packet (read marks, positions, bookmarks) with the packet file, in
 * an extended attribute or, when that is refused, in a side file. Saving checks that the file is
 * still the one opened, encodes the state into a byte string and writes it. Restoring reads the
 * bytes, decodes them, checks that they belong to this packet, asks the user unless the packet was
 * resumed, and then applies them. Encoding and applying number the messages through the same walk
 * over the header blocks, so a bit of the bitmap means the same message both ways. The headers and
 * conference indexes must therefore be loaded before a restore.
 */
#include "packet/ReadingState.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zor {

namespace {

constexpr const char* AttributeName = "user.ZOR";
// The stored value is the state data with a 16-bit length in front.
constexpr std::size_t MaxStateValue = 2 + MaxStateData;
// An identity value is stored in three 16-bit words, so 48 bits survive.
constexpr std::uint64_t Low48 = (std::uint64_t{1} << 48) - 1;
constexpr std::size_t IdentityRecords = 3;

int SetAttribute(const std::string& path, std::span<const char> value) {
    return ::setxattr(path.c_str(), AttributeName, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// WriteStateValue goes through this pointer, so that a test can make the attribute write fail and
// reach the side file.
StateAttributeWriter g_writeAttribute = SetAttribute;

void PutWord(std::vector<char>& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// Little-endian: bytes 0x34 0x12 give 0x1234. The casts to unsigned keep a byte of 0x80 or more
// from being sign-extended into the other half. The caller makes sure that at + 1 lies inside the
// span.
std::uint16_t WordAt(std::span<const char> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// Reads from a span and never past its end: a read that does not fit fails.
class StateReader {
public:
    explicit StateReader(std::span<const char> data) : m_data(data) {}

    // Cannot wrap: m_at moves on only after a read was found to fit.
    std::size_t Left() const { return m_data.size() - m_at; }
    bool Word(std::uint16_t& value) {
        if (Left() < 2) {
            return false;
        }
        value = WordAt(m_data, m_at);
        m_at += 2;
        return true;
    }
    bool Bytes(std::size_t n, std::span<const char>& bytes) {
        if (Left() < n) {
            return false;
        }
        bytes = m_data.subspan(m_at, n);
        m_at += n;
        return true;
    }

private:
    std::span<const char> m_data;
    std::size_t m_at = 0;
};

// Appends eight bytes: the tag, the field byte, then three words at offsets 2, 4 and 6, where the
// decoder picks them up. The field byte stays 0 except in identity records.
void PutRecord(std::vector<char>& out, char tag, std::uint16_t a, std::uint16_t b, std::uint16_t c,
               std::uint8_t field = 0) {
    out.push_back(tag);
    out.push_back(static_cast<char>(field));
    PutWord(out, a);
    PutWord(out, b);
    PutWord(out, c);
}

// Splits the value into words, lowest first; bits 48 and up are dropped. IdentityValueAt puts the
// words together again.
void PutIdentityRecord(std::vector<char>& out, IdentityRecord::Field field, std::uint64_t value) {
    PutRecord(out, IdentityRecord::Tag, static_cast<std::uint16_t>(value),
              static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value >> 32),
              field);
}

std::uint64_t IdentityValueAt(std::span<const char> record) {
    return std::uint64_t{WordAt(record, 2)} | std::uint64_t{WordAt(record, 4)} << 16 |
           std::uint64_t{WordAt(record, 6)} << 32;
}

// Collects the identity records of a state; the identity is known once all three were read.
class IdentityReader {
public:
    void Take(std::span<const char> record) {
        const auto field = static_cast<std::uint8_t>(record[1]);
        const std::uint64_t value = IdentityValueAt(record);
        switch (field) {
        case IdentityRecord::Size:
            m_identity.m_size = value;
            break;
        case IdentityRecord::Modified:
            m_identity.m_modified = value;
            break;
        case IdentityRecord::MessageCount:
            m_identity.m_messageCount = value;
            break;
        default:
            // An unknown field leaves m_seen alone; a stray bit there would make the comparison
            // with the full set fail.
            return;
        }
        m_seen |= 1u << field;
    }
    std::optional<PacketIdentity> Identity() const {
        constexpr unsigned all = 1u << IdentityRecord::Size | 1u << IdentityRecord::Modified |
                                 1u << IdentityRecord::MessageCount;
        return m_seen == all ? std::optional(m_identity) : std::nullopt;
    }

private:
    PacketIdentity m_identity;
    unsigned m_seen = 0;
};

// Masked to the 48 bits a record can hold, so that a fresh identity compares equal to one that was
// stored and read back. A size of -1 turns into a large positive number here, which is why
// StateBelongsTo tests the stamp's size first.
PacketIdentity IdentityOf(const Packet& packet) {
    return {std::uint64_t(packet.m_stamp.m_size) & Low48,
            std::uint64_t(packet.m_stamp.m_modified) & Low48,
            std::uint64_t(std::max(packet.m_messageCount, 0)) & Low48};
}

// One bit per message, plus a spare byte when the count divides by eight: 7 messages take 1 byte,
// 8 take 2, and none still take 1.
std::size_t BitmapLength(const Packet& packet) {
    return std::size_t(std::max(packet.m_messageCount, 0)) / 8 + 1;
}

// The header block of every message in file order.
template <class Visit> void ForEachMessage(const Packet& packet, Visit visit) {
    // Calls visit with the message's running number, from 0, and its block. The walk starts at
    // block 1 because block 0 is the packet's own, and stops at m_messageCount even if more blocks
    // are flagged.
    std::int32_t i = 0;
    for (std::size_t block = 1; block < packet.m_headerBlocks.size() && i < packet.m_messageCount;
         ++block) {
        if (packet.m_headerBlocks[block]) {
            visit(i++, block);
        }
    }
}

// Does no range check: the block must come from ForEachMessage, which yields blocks the loader
// flagged as headers.
MessageHeader& HeaderAtBlock(Packet& packet, std::size_t block) {
    return *reinterpret_cast<MessageHeader*>(packet.m_messages.data() + block * BlockSize);
}

const MessageHeader& HeaderAtBlock(const Packet& packet, std::size_t block) {
    return *reinterpret_cast<const MessageHeader*>(packet.m_messages.data() + block * BlockSize);
}

// A position of -1 is stored as 65535, which this refuses for an index of up to 65535 entries, so
// "no position" survives saving and restoring.
bool HasPosition(const Conference& conference, std::uint16_t position) {
    return position < conference.m_index.size();
}

// A value that cannot be restored any more must not come back on the next open.
void RemoveStateValue(const std::string& path) {
    ::removexattr(path.c_str(), AttributeName);
    ::unlink(StateSidePath(path).c_str());
}

} // namespace

std::string StateSidePath(const std::string& path) {
    return path + ".zor";
}

int EncodeReadingState(const Packet& packet, std::span<const std::uint32_t> bookmarks,
                       std::vector<char>& value) {
    const std::size_t bitmapLength = BitmapLength(packet);
    std::size_t records = IdentityRecords + bookmarks.size();
    for (const Conference& conference : packet.m_conferences) {
        records += conference.m_index.empty() ? 0 : 1;
    }
    // The size is worked out before anything is built, so a state that is too large leaves `value`
    // untouched. The record count must match what is appended below: three identity records, one
    // for each conference with messages, one for each bookmark.
    if (StateHeadSize + bitmapLength + records * StateRecordSize > MaxStateData) {
        return StateTooLarge;
    }
    std::vector<char> data;
    PutWord(data, StateVersion);
    PutWord(data, static_cast<std::uint16_t>(packet.m_currentConference));
    PutWord(data, static_cast<std::uint16_t>(packet.m_currentPosition));
    PutWord(data, static_cast<std::uint16_t>(bitmapLength));
    std::vector<char> bitmap(bitmapLength, '\0');
    ForEachMessage(packet, [&](std::int32_t i, std::size_t block) {
        if (HeaderAtBlock(packet, block).IsMarkedRead()) {
            // Message 10 sets bit 2 of byte 1.
            bitmap[std::size_t(i) / 8] |= static_cast<char>(1 << (i % 8));
        }
    });
    data.insert(data.end(), bitmap.begin(), bitmap.end());
    const PacketIdentity identity = IdentityOf(packet);
    PutIdentityRecord(data, IdentityRecord::Size, identity.m_size);
    PutIdentityRecord(data, IdentityRecord::Modified, identity.m_modified);
    PutIdentityRecord(data, IdentityRecord::MessageCount, identity.m_messageCount);
    for (const Conference& conference : packet.m_conferences) {
        if (!conference.m_index.empty()) {
            PutRecord(data, ConferenceRecord::Tag, conference.m_number,
                      static_cast<std::uint16_t>(conference.m_currentPosition),
                      static_cast<std::uint16_t>(conference.m_readCount));
        }
    }
    for (const std::uint32_t bookmark : bookmarks) {
        // The 32-bit bookmark goes into the first two words, low half first; the third is unused.
        PutRecord(data, BookmarkRecord::Tag, static_cast<std::uint16_t>(bookmark & 0xFFFF),
                  static_cast<std::uint16_t>(bookmark >> 16), 0);
    }
    value.clear();
    // The length counts its own two bytes: 100 bytes of data are stored with 102 in front.
    PutWord(value, static_cast<std::uint16_t>(data.size() + 2));
    value.insert(value.end(), data.begin(), data.end());
    return 0;
}

int DecodeReadingState(std::span<const char> value, ReadingState& state) {
    state = {};
    StateReader stored(value);
    std::uint16_t length = 0;
    // A length below 2 is refused before the subtraction, which would otherwise go negative and
    // convert to a huge size. Bytes beyond the stated length are tolerated.
    if (!stored.Word(length) || length < 2 || std::size_t(length - 2) > stored.Left()) {
        return StateDamaged;
    }
    // A second reader, limited to the stated length, so that trailing bytes are not read as
    // records.
    StateReader data(value.subspan(2, std::size_t(length - 2)));
    StateHead& head = state.m_head;
    if (!data.Word(head.m_version)) {
        return StateDamaged;
    }
    // Tested before the rest of the head, so that another version is reported as such and not as
    // damage.
    if (head.m_version != StateVersion) {
        return StateOtherVersion;
    }
    std::span<const char> bitmap;
    if (!data.Word(head.m_conference) || !data.Word(head.m_position) ||
        !data.Word(head.m_bitmapLength) || !data.Bytes(head.m_bitmapLength, bitmap)) {
        return StateDamaged;
    }
    state.m_bitmap.assign(bitmap.begin(), bitmap.end());
    std::span<const char> record;
    IdentityReader identity;
    // Records may come in any order, and those with an unknown tag are skipped. The loop ends when
    // less than a whole record is left; such a remainder is ignored.
    while (data.Bytes(StateRecordSize, record)) {
        if (record[0] == IdentityRecord::Tag) {
            identity.Take(record);
        } else if (record[0] == ConferenceRecord::Tag) {
            state.m_conferences.push_back(
                {WordAt(record, 2), WordAt(record, 4), WordAt(record, 6)});
        } else if (record[0] == BookmarkRecord::Tag) {
            state.m_bookmarks.push_back(
                {std::uint32_t{WordAt(record, 2)} | std::uint32_t{WordAt(record, 4)} << 16});
        }
    }
    state.m_identity = identity.Identity();
    return 0;
}

bool StateBelongsTo(const ReadingState& state, const Packet& packet) {
    if (!state.m_identity) {
        // Saved before states named their packet: the bitmap length is the only trace of it.
        return state.m_head.m_bitmapLength == BitmapLength(packet);
    }
    // A packet whose file could not be queried matches no stored identity.
    return packet.m_stamp.m_size >= 0 && *state.m_identity == IdentityOf(packet);
}

// Adds the stored read marks to the headers, then sets the conference positions and the current
// selection. Marks already set stay set. The caller has checked that the state belongs to the
// packet.
void ApplyReadingState(Packet& packet, const ReadingState& state) {
    ForEachMessage(packet, [&](std::int32_t i, std::size_t block) {
        const std::size_t byte = std::size_t(i) / 8;
        // A bitmap shorter than the message count leaves the remaining messages as they are.
        if (byte < state.m_bitmap.size() && (state.m_bitmap[byte] & (1 << (i % 8))) != 0) {
            HeaderAtBlock(packet, block).m_last |= MessageHeader::ReadMark;
        }
    });
    for (const ConferenceRecord& record : state.m_conferences) {
        for (Conference& conference : packet.m_conferences) {
            // Records are matched by conference number, not by table place. The first entry with
            // the number takes the record; a number the table lacks is passed over.
            if (conference.m_number == record.m_number) {
                conference.m_currentPosition =
                    HasPosition(conference, record.m_position) ? record.m_position : -1;
                conference.m_readCount = record.m_readCount;
                break;
            }
        }
    }
    // Unlike the records, the head holds an index into the conference table. A saved -1 arrives as
    // 65535 and normally fails the range test below, leaving no conference selected.
    const std::uint16_t current = state.m_head.m_conference;
    packet.m_currentConference = -1;
    packet.m_currentPosition = -1;
    if (current < packet.m_conferences.size() && !packet.m_conferences[current].m_index.empty()) {
        packet.m_currentConference = static_cast<std::int16_t>(current);
        if (HasPosition(packet.m_conferences[current], state.m_head.m_position)) {
            packet.m_currentPosition = state.m_head.m_position;
        }
    }
}

PacketStamp QueryPacketStamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // The default stamp has size -1, which marks a failed query.
        return {};
    }
    return {std::int64_t(info.st_size), std::int64_t(info.st_mtim.tv_sec)};
}

int ReadStateValue(const std::string& path, std::vector<char>& value) {
    // The side file is written only when the attribute was refused, and removed whenever the
    // attribute is written: when it is there, it is the newer of the two.
    const std::string side = StateSidePath(path);
    if (FileExists(side)) {
        bool cut = false;
        if (ReadWholeFile(side, false, value, MaxStateValue, &cut) != 0) {
            return -1;
        }
        return cut ? StateDamaged : 0;
    }
    // One byte more than the limit, so that a value just over it is still read and then refused by
    // its size; a longer one fails with ERANGE.
    value.assign(MaxStateValue + 1, '\0');
    const ssize_t size = ::getxattr(path.c_str(), AttributeName, value.data(), value.size());
    if (size >= 0) {
        value.resize(std::size_t(size));
        return value.size() > MaxStateValue ? StateDamaged : 0;
    }
    value.clear();
    if (errno == ERANGE || errno == E2BIG) {
        return StateDamaged;
    }
    // No attribute, or a file system without them, means there is no state: 0 with an empty value.
    return errno == ENODATA || errno == ENOTSUP ? 0 : -1;
}

int WriteStateValue(const std::string& path, std::span<const char> value) {
    const std::string side = StateSidePath(path);
    if (g_writeAttribute(path, value) == 0) {
        // A side file that was not there is fine. One that cannot be removed is an error, because
        // ReadStateValue would prefer its old state to the attribute just written.
        return ::unlink(side.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    }
    // Whatever the refusal (ext4 keeps about 4 KB in one attribute, some file systems take
    // none, the file may not be ours to mark), the side file holds the state.
    if (const int r = ReplaceFile(side, value); r != 0) {
        return r;
    }
    // The side file wins over a stale attribute in any case; this only tidies up.
    ::removexattr(path.c_str(), AttributeName);
    return 0;
}

void SetStateAttributeWriterForTest(StateAttributeWriter writer) {
    g_writeAttribute = writer != nullptr ? writer : SetAttribute;
}

int SaveReadingState(const Packet& packet, std::span<const std::uint32_t> marks) {
    // With the toggle off nothing is written, and a state saved earlier stays in place.
    if (!IsToggleSet(Toggle::SaveBookmarks) || packet.m_path.empty()) {
        return 0;
    }
    // A file of the same name that came (or went) while the packet was read is not its own.
    if (packet.m_stamp.m_size < 0 || QueryPacketStamp(packet.m_path) != packet.m_stamp) {
        return StateOtherPacket;
    }
    std::vector<char> value;
    if (const int r = EncodeReadingState(packet, marks, value); r != 0) {
        RemoveStateValue(packet.m_path);
        ShowMessage(packet.m_owner, Text::ReadingStateTooLarge, WarningStyle,
                    int(packet.m_messageCount), int(marks.size()), int(MaxStateData));
        return r;
    }
    if (const int error = WriteStateValue(packet.m_path, value); error != 0) {
        ShowMessage(packet.m_owner, Text::ReadingStateWriteFailed, WarningStyle,
                    StateSidePath(packet.m_path).c_str(), std::strerror(error),
                    packet.m_path.c_str());
        return -1;
    }
    return 0;
}

int RestoreReadingState(Packet& packet, WindowHandle bookmarks) {
    if (packet.m_path.empty()) {
        return 0;
    }
    std::vector<char> value;
    const int read = ReadStateValue(packet.m_path, value);
    // A read error is returned without a message; an empty value means nothing was saved.
    if (read == -1 || (read == 0 && value.empty())) {
        return read;
    }
    ReadingState state;
    // A value already found damaged while reading is not decoded; its code goes on to the message
    // below.
    const int r = read != 0 ? read : DecodeReadingState(value, state);
    // Boards send every packet under the same name: a state of an earlier one is no state.
    if (r == 0 && !StateBelongsTo(state, packet)) {
        return 0;
    }
    // A resumed packet continues without the question. For a newly opened one the question comes
    // first even when the state is unusable, so a user who declines sees no warning.
    if (!packet.m_resumed &&
        ShowMessage(packet.m_owner, Text::RestoreReadingPosition, QuestionStyle) != MBID_YES) {
        return 0;
    }
    if (r != 0) {
        ShowMessage(packet.m_owner, Text::BookmarksOutOfDate, WarningStyle);
        return r;
    }
    ApplyReadingState(packet, state);
    // The packet does not hold bookmarks; each value goes to the given window, which gets them in
    // stored order.
    for (const BookmarkRecord& bookmark : state.m_bookmarks) {
        PostMsg(bookmarks, UM_ADDBOOKMARK, MsgParam(bookmark.m_value));
    }
    return 0;
}

} // namespace zor
