#include "packet/ReadingState.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>
#include <unistd.h>

namespace zor {

namespace {

constexpr const char* AttributeName = "user.ZOR";
constexpr std::size_t MaxStateValue = 2 + MaxStateData;

void PutWord(std::vector<char>& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

std::uint16_t WordAt(std::span<const char> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// Reads from a span and never past its end: a read that does not fit fails.
class StateReader {
public:
    explicit StateReader(std::span<const char> data) : m_data(data) {}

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

void PutRecord(std::vector<char>& out, char tag, std::uint16_t a, std::uint16_t b,
               std::uint16_t c) {
    out.push_back(tag);
    out.push_back('\0');
    PutWord(out, a);
    PutWord(out, b);
    PutWord(out, c);
}

// The header block of every message in file order.
template <class Visit> void ForEachMessage(const Packet& packet, Visit visit) {
    std::int32_t i = 0;
    for (std::size_t block = 1; block < packet.m_headerBlocks.size() && i < packet.m_messageCount;
         ++block) {
        if (packet.m_headerBlocks[block]) {
            visit(i++, block);
        }
    }
}

MessageHeader& HeaderAtBlock(Packet& packet, std::size_t block) {
    return *reinterpret_cast<MessageHeader*>(packet.m_messages.data() + block * BlockSize);
}

const MessageHeader& HeaderAtBlock(const Packet& packet, std::size_t block) {
    return *reinterpret_cast<const MessageHeader*>(packet.m_messages.data() + block * BlockSize);
}

bool HasPosition(const Conference& conference, std::uint16_t position) {
    return position < conference.m_index.size();
}

std::vector<std::uint32_t> QueryBookmarks(WindowHandle bookmarks) {
    std::vector<std::uint32_t> values;
    const MsgParam count = SendMsg(bookmarks, UM_QUERYBOOKMARKCOUNT);
    for (MsgParam i = 0; i < count; ++i) {
        values.push_back(static_cast<std::uint32_t>(SendMsg(bookmarks, UM_QUERYBOOKMARK, i)));
    }
    return values;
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
    const std::size_t bitmapLength = std::size_t(std::max(packet.m_messageCount, 0)) / 8 + 1;
    std::size_t records = bookmarks.size();
    for (const Conference& conference : packet.m_conferences) {
        records += conference.m_index.empty() ? 0 : 1;
    }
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
            bitmap[std::size_t(i) / 8] |= static_cast<char>(1 << (i % 8));
        }
    });
    data.insert(data.end(), bitmap.begin(), bitmap.end());
    for (const Conference& conference : packet.m_conferences) {
        if (!conference.m_index.empty()) {
            PutRecord(data, ConferenceRecord::Tag, conference.m_number,
                      static_cast<std::uint16_t>(conference.m_currentPosition),
                      static_cast<std::uint16_t>(conference.m_readCount));
        }
    }
    for (const std::uint32_t bookmark : bookmarks) {
        PutRecord(data, BookmarkRecord::Tag, static_cast<std::uint16_t>(bookmark & 0xFFFF),
                  static_cast<std::uint16_t>(bookmark >> 16), 0);
    }
    value.clear();
    PutWord(value, static_cast<std::uint16_t>(data.size() + 2));
    value.insert(value.end(), data.begin(), data.end());
    return 0;
}

int DecodeReadingState(std::span<const char> value, ReadingState& state) {
    state = {};
    StateReader stored(value);
    std::uint16_t length = 0;
    if (!stored.Word(length) || length < 2 || std::size_t(length - 2) > stored.Left()) {
        return StateDamaged;
    }
    StateReader data(value.subspan(2, std::size_t(length - 2)));
    StateHead& head = state.m_head;
    if (!data.Word(head.m_version)) {
        return StateDamaged;
    }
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
    while (data.Bytes(StateRecordSize, record)) {
        if (record[0] == ConferenceRecord::Tag) {
            state.m_conferences.push_back(
                {WordAt(record, 2), WordAt(record, 4), WordAt(record, 6)});
        } else if (record[0] == BookmarkRecord::Tag) {
            state.m_bookmarks.push_back(
                {std::uint32_t{WordAt(record, 2)} | std::uint32_t{WordAt(record, 4)} << 16});
        }
    }
    return 0;
}

void ApplyReadingState(Packet& packet, const ReadingState& state) {
    ForEachMessage(packet, [&](std::int32_t i, std::size_t block) {
        const std::size_t byte = std::size_t(i) / 8;
        if (byte < state.m_bitmap.size() && (state.m_bitmap[byte] & (1 << (i % 8))) != 0) {
            HeaderAtBlock(packet, block).m_last |= MessageHeader::ReadMark;
        }
    });
    for (const ConferenceRecord& record : state.m_conferences) {
        for (Conference& conference : packet.m_conferences) {
            if (conference.m_number == record.m_number) {
                conference.m_currentPosition =
                    HasPosition(conference, record.m_position) ? record.m_position : -1;
                conference.m_readCount = record.m_readCount;
                break;
            }
        }
    }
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

int ReadStateValue(const std::string& path, std::vector<char>& value) {
    value.assign(MaxStateValue + 1, '\0');
    const ssize_t size = ::getxattr(path.c_str(), AttributeName, value.data(), value.size());
    if (size >= 0) {
        value.resize(std::size_t(size));
        return value.size() > MaxStateValue ? StateDamaged : 0;
    }
    if (errno == ERANGE || errno == E2BIG) {
        value.clear();
        return StateDamaged;
    }
    value.clear();
    if (errno != ENODATA && errno != ENOTSUP) {
        return -1;
    }
    const std::string side = StateSidePath(path);
    if (!FileExists(side)) {
        return 0;
    }
    bool cut = false;
    if (ReadWholeFile(side, false, value, MaxStateValue, &cut) != 0) {
        return -1;
    }
    return cut ? StateDamaged : 0;
}

int WriteStateValue(const std::string& path, std::span<const char> value) {
    if (::setxattr(path.c_str(), AttributeName, value.data(), value.size(), 0) == 0) {
        return 0;
    }
    return errno == ENOTSUP ? ReplaceFile(StateSidePath(path), value) : errno;
}

int SaveReadingState(const Packet& packet, WindowHandle bookmarks) {
    if (!IsToggleSet(Toggle::SaveBookmarks) || packet.m_path.empty()) {
        return 0;
    }
    std::vector<char> value;
    if (const int r = EncodeReadingState(packet, QueryBookmarks(bookmarks), value); r != 0) {
        RemoveStateValue(packet.m_path);
        return r;
    }
    return WriteStateValue(packet.m_path, value) == 0 ? 0 : -1;
}

int RestoreReadingState(Packet& packet, WindowHandle bookmarks) {
    if (packet.m_path.empty()) {
        return 0;
    }
    std::vector<char> value;
    const int read = ReadStateValue(packet.m_path, value);
    if (read == -1 || (read == 0 && value.empty())) {
        return read;
    }
    if (!packet.m_resumed &&
        ShowMessage(packet.m_owner, 30, MB_YESNO | MB_QUERY | MB_MOVEABLE) != MBID_YES) {
        return 0;
    }
    ReadingState state;
    const int r = read != 0 ? read : DecodeReadingState(value, state);
    if (r != 0) {
        ShowMessage(packet.m_owner, 31, MB_OK | MB_WARNING | MB_MOVEABLE);
        return r;
    }
    ApplyReadingState(packet, state);
    for (const BookmarkRecord& bookmark : state.m_bookmarks) {
        PostMsg(bookmarks, UM_ADDBOOKMARK, MsgParam(bookmark.m_value));
    }
    return 0;
}

} // namespace zor
