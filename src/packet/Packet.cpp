/*
 * Opens a packet into a Packet object and answers questions about its conferences and messages.
 * OpenPacket unpacks a file, or resumes the last session from the work directory, and
 * LoadUnpackedFiles then reads the parts in a fixed order. After that the accessors take a
 * conference index, where -1 stands for the current one, and a position in that conference's
 * index, which leads to a block number and so to a header. Headers and texts are handed out as
 * pointers into the packet's own images, so they last only as long as those images stay in place.
 * An unpack begun early waits in one slot shared under a mutex until an open takes it.
 */
#include "packet/Packet.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/RecoveryFiles.h"
#include "core/Settings.h"
#include "external/Archivers.h"
#include "packet/BlueWavePacket.h"
#include "packet/HeadersFile.h"
#include "packet/MessageFile.h"
#include "packet/ReadingState.h"
#include "packet/ReplyStore.h"
#include "packet/ToReaderFile.h"
#include "packet/VotingFile.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <unistd.h>
#include <utility>

namespace zor {

namespace {

std::mutex g_prestartMutex;
// Guarded by the mutex above; null when no unpack was begun or when one was already taken.
std::unique_ptr<StartedUnpack> g_prestarted;

// Moving out under the lock leaves the slot null, so a started unpack goes to a single caller and
// a second call gets null.
std::unique_ptr<StartedUnpack> TakePrestartedUnpack() {
    std::lock_guard lock(g_prestartMutex);
    return std::move(g_prestarted);
}

// The sign is tested before the cast, since a negative index would turn into a huge unsigned
// value.
bool IsValidConference(const Packet& packet, int conference) {
    return conference >= 0 && std::size_t(conference) < packet.m_conferences.size();
}

// -1 names the current conference; -1 again when there is none or the index is bad.
int ResolveIndex(const Packet& packet, int conference) {
    if (conference == -1) {
        conference = packet.m_currentConference;
    }
    // The substituted value is checked too, because the current conference is itself -1 until one
    // is selected.
    return IsValidConference(packet, conference) ? conference : -1;
}

const Conference* FindConference(const Packet& packet, int conference) {
    const int index = ResolveIndex(packet, conference);
    return index < 0 ? nullptr : &packet.m_conferences[std::size_t(index)];
}

// Casting const away is sound here because the caller's packet is not const.
Conference* FindConference(Packet& packet, int conference) {
    return const_cast<Conference*>(FindConference(std::as_const(packet), conference));
}

// Keeps the percentage text in step with the count, so it replaces the string that
// GetReadPercentText hands out.
void CountRead(Conference& conference) {
    ++conference.m_readCount;
    conference.m_readPercent =
        FormatReadPercent(conference.m_readCount, std::int32_t(conference.m_index.size()));
}

// A reply packet unpacks to BBSID.MSG and neither CONTROL.DAT nor MESSAGES.DAT: says so,
// naming the BBS by its file, and removes the file, which a later clean-up would take for
// unsent replies. False when the work directory holds no such packet.
bool RefuseReplyPacket(const Packet& packet, const std::string& dir) {
    const std::vector<std::string> replies = ListPacketFiles(dir, "*.MSG");
    // A resumed session is let through, because the loop below deletes each *.MSG file it found in
    // the work directory.
    if (packet.m_resumed || replies.empty() || !FindPacketFile(dir, "MESSAGES.DAT").empty()) {
        return false;
    }
    const std::string& name = replies.front();
    ShowMessage(packet.m_owner, Text::PacketIsReplyPacket, WarningStyle, name.c_str(),
                PrintableBbsId(name.substr(0, name.rfind('.'))).c_str());
    for (const std::string& reply : replies) {
        ::unlink((dir + "/" + reply).c_str());
    }
    return true;
}

// 0 when the file is missing or its size cannot be read; file_size reports an error as the largest
// possible value, so the error code decides.
std::size_t MessagesFileSize(const std::string& dir) {
    std::error_code ec;
    const std::string path = FindPacketFile(dir, "MESSAGES.DAT");
    const std::uintmax_t size = path.empty() ? 0 : std::filesystem::file_size(path, ec);
    return ec ? 0 : std::size_t(size);
}

// What opening a Blue Wave packet does after its files are read, as for a QWK packet.
int LoadedBlueWavePacket(Packet& packet) {
    UpdateReadPercents(packet);
    TakeOverEarlierReplies(packet);
    return 0;
}

int LoadUnpackedFiles(Packet& packet) {
    const std::string dir = GetWorkDir();
    std::string control = FindPacketFile(dir, "CONTROL.DAT");
    if (control.empty()) {
        // Tested ahead of Blue Wave and only without CONTROL.DAT; the user has been told by then,
        // so -1 simply ends the open.
        if (RefuseReplyPacket(packet, dir)) {
            return -1;
        }
        if (const int r = OpenBlueWavePacket(packet, dir); r != NoBlueWavePacket) {
            return r != 0 ? r : LoadedBlueWavePacket(packet);
        }
        // Nothing was found, so the plain name is passed on and the result of the read selects the
        // error that is reported.
        control = dir + "/CONTROL.DAT";
    }
    if (const int r = ReadControlFile(packet, control); r != 0) {
        ReportControlFileError(packet.m_owner, packet, r);
        return r;
    }
    // HEADERS.DAT is parsed while the messages load.
    HeadersFileLoad headers;
    headers.Start(dir, MessagesFileSize(dir));
    const bool indexed = ReadIndexFiles(packet) != 0;
    // When no index file was taken, the headers alone must decide which conference each message
    // goes to.
    const int messages = ReadMessages(packet, !indexed);
    if (messages < 0) {
        ShowMessage(packet.m_owner, Text::MessagesFileMissing, WarningStyle);
        return -1;
    }
    // A file too large for the image is not an error: the open goes on with the messages that
    // fitted, and the user is told the file size, the limit and the count loaded.
    if (messages == 1) {
        ShowMessage(packet.m_owner, Text::MessagesFileLoadedInPart, WarningStyle,
                    std::to_string(MessagesFileSize(dir)).c_str(),
                    std::to_string(MaxMessagesFileSize).c_str(), int(packet.m_messageCount));
    }
    // Before HEADERS.DAT, which may name the polls it makes messages.
    ReadVotingFileIn(packet, dir);
    headers.Finish(packet);
    ReadToReaderFileIn(packet, dir);
    ReadDoorId(packet);
    // The percentages depend on the index sizes, so they wait until messages and polls have been
    // entered.
    UpdateReadPercents(packet);
    TakeOverEarlierReplies(packet);
    return 0;
}

} // namespace

// An empty conference gives "N/A" and avoids a division by zero. The share is rounded: 2 of 3
// gives "67%", and 299 of 300 already gives "100%" with one message unread. A count above the
// total is held at 100%.
std::string FormatReadPercent(std::int32_t readCount, std::int32_t messageCount) {
    if (messageCount <= 0) {
        return "N/A";
    }
    const double share = std::min(double(readCount) / double(messageCount), 1.0);
    char text[16];
    std::snprintf(text, sizeof text, "%.0f%%", share * 100.0);
    return text;
}

void PrestartPacket(const std::string& path) {
    std::unique_ptr<StartedUnpack> started =
        path.empty() ? nullptr : StartUnpack(path, GetWorkDir());
    std::lock_guard lock(g_prestartMutex);
    // The swap hands any earlier unpack to `started`, which is destroyed after the lock is
    // released, as it was declared first. An empty path therefore just drops what was waiting.
    g_prestarted.swap(started);
}

void DiscardPrestartedPacket() {
    // The returned pointer is a temporary, so the unpack is destroyed at the end of this
    // statement.
    TakePrestartedUnpack();
}

// An empty path resumes the last session from the saved settings and the files still in the work
// directory. Returns 0, or the non-zero result of the step that failed.
int OpenPacket(WindowHandle owner, const std::string& path, std::unique_ptr<Packet>& packet) {
    // Only the first open may use the unpack begun at start, and only for its own packet.
    std::unique_ptr<StartedUnpack> prestarted = TakePrestartedUnpack();
    if (prestarted && prestarted->packetPath != path) {
        prestarted.reset();
    }
    // The old packet goes first, so `packet` is null after a failed open and two message images
    // are not held at once. Packing pending replies is the job of ClosePacket, which has to come
    // earlier.
    packet.reset();
    auto opened = std::unique_ptr<Packet>(new (std::nothrow) Packet);
    if (!opened) {
        return -1;
    }
    opened->m_owner = owner;
    if (!path.empty()) {
        CleanWorkDir(owner);
        // Before unpacking: the file read is the one the stamp names.
        opened->m_stamp = QueryPacketStamp(path);
        int type = 0;
        const int r = prestarted ? FinishUnpack(owner, *prestarted, type)
                                 : UnpackPacket(owner, path, GetWorkDir(), type);
        if (r != 0) {
            return r;
        }
        // Absolute, so that a resumed session finds its reply directory beside it.
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        opened->m_path = ec ? path : absolute.lexically_normal().string();
        opened->m_packetType = opened->m_replyType = static_cast<std::uint16_t>(type);
    } else {
        // This branch neither cleans the work directory nor unpacks, because the files already
        // there are what it loads.
        opened->m_path = Query(Key::LastPacket);
        opened->m_stamp = QueryPacketStamp(opened->m_path);
        opened->m_packetType = static_cast<std::uint16_t>(Query(Key::LastPacketType));
        opened->m_replyType = static_cast<std::uint16_t>(Query(Key::LastReplyType));
        opened->m_resumed = true;
    }
    // No conference is selected yet, so calls that pass -1 for the conference fail until
    // SelectConference succeeds.
    opened->m_currentConference = -1;
    opened->m_currentPosition = -1;
    // Saved before loading, so these settings name the new packet even when the load below fails;
    // a failed unpack returns earlier and leaves them alone.
    Write(Key::LastPacket, opened->m_path);
    Write(Key::LastPacketType, opened->m_packetType);
    Write(Key::LastReplyType, opened->m_replyType);
    if (const int r = LoadUnpackedFiles(*opened); r != 0) {
        return r;
    }
    packet = std::move(opened);
    return 0;
}

int ClosePacket(std::unique_ptr<Packet>& packet) {
    if (!packet) {
        return -1;
    }
    // Must run while the packet still exists, since it works on the packet's replies.
    PackPendingReplies(*packet);
    packet.reset();
    return 0;
}

int GetBbsInfo(const Packet& packet, BbsInfo& info) {
    info = packet.m_bbs;
    return 0;
}

int GetPacketSummary(const Packet& packet, PacketSummary& summary) {
    summary.m_path = packet.m_path;
    summary.m_dataSize = packet.m_blockCount * std::int32_t{BlockSize};
    summary.m_conferenceCount = std::int32_t(packet.m_conferences.size());
    summary.m_messageCount = packet.m_messageCount;
    summary.m_replyCount = packet.m_replyCount;
    return 0;
}

int GetConferenceCount(const Packet& packet, int& count) {
    count = int(packet.m_conferences.size());
    return 0;
}

int GetCurrentConference(const Packet& packet, int& conference) {
    conference = packet.m_currentConference;
    return 0;
}

int GetConferenceNumber(const Packet& packet, int conference, std::uint16_t& number) {
    const Conference* entry = FindConference(packet, conference);
    if (!entry) {
        return -1;
    }
    number = entry->m_number;
    return 0;
}

// The pointer refers to the string inside the conference table and is good only while that entry
// is unchanged.
int GetConferenceName(const Packet& packet, int conference, const char*& name) {
    const Conference* entry = FindConference(packet, conference);
    if (!entry) {
        return -1;
    }
    name = entry->m_name.c_str();
    return 0;
}

// The text is rewritten by CountRead and UpdateReadPercents, so fetch it again after selecting a
// message instead of keeping the pointer.
int GetReadPercentText(const Packet& packet, int conference, const char*& text) {
    const Conference* entry = FindConference(packet, conference);
    if (!entry) {
        return -1;
    }
    text = entry->m_readPercent.c_str();
    return 0;
}

int GetMessageCount(const Packet& packet, int conference, std::int32_t& count) {
    const Conference* entry = FindConference(packet, conference);
    if (!entry) {
        return -1;
    }
    count = std::int32_t(entry->m_index.size());
    return 0;
}

// A conference without messages is refused and the old selection stays.
int SelectConference(Packet& packet, int conference) {
    const int index = ResolveIndex(packet, conference);
    if (index < 0 || packet.m_conferences[std::size_t(index)].m_index.empty()) {
        return -1;
    }
    // Set before SelectMessage, which works on the current conference. If the remembered position
    // no longer fits, the position stays -1 and the call still returns 0.
    packet.m_currentConference = static_cast<std::int16_t>(index);
    packet.m_currentPosition = -1;
    const std::int32_t remembered = packet.m_conferences[std::size_t(index)].m_currentPosition;
    if (remembered != -1) {
        SelectMessage(packet, remembered);
    }
    return 0;
}

// Works on the current conference; a position out of range changes nothing. The read mark is only
// tested here and is set by MarkRead, so marking a message before selecting it would leave it
// uncounted.
int SelectMessage(Packet& packet, std::int32_t position) {
    Conference* conference = FindConference(packet, -1);
    if (!conference || position < 0 || std::size_t(position) >= conference->m_index.size()) {
        return -1;
    }
    const MessageHeader* header = nullptr;
    // When the index entry leads to no header, nothing is counted but the position is still taken.
    if (GetHeader(std::as_const(packet), -1, position, header) == 0 && !header->IsMarkedRead()) {
        CountRead(*conference);
        // A personal message also belongs to the conference its header names, so that one's count
        // rises too. Only the first entry with the number is counted, and selecting a message in
        // its own conference does not raise the Personal count.
        if (packet.m_currentConference == PersonalConference) {
            for (Conference& own : packet.m_conferences) {
                if (&own != conference && own.m_number == header->ConferenceNumber()) {
                    CountRead(own);
                    break;
                }
            }
        }
    }
    conference->m_currentPosition = position;
    packet.m_currentPosition = position;
    return 0;
}

int GetCurrentPosition(const Packet& packet, std::int32_t& position) {
    position = packet.m_currentPosition;
    return 0;
}

// The position selects an index entry, and that entry is a block number: an entry of 40 means the
// header at byte 40 * 128 = 5120. `header` is left untouched on failure.
int GetHeader(const Packet& packet, int conference, std::int32_t position,
              const MessageHeader*& header) {
    const int index = ResolveIndex(packet, conference);
    if (index < 0 || position < 0 ||
        std::size_t(position) >= packet.m_conferences[std::size_t(index)].m_index.size()) {
        return -1;
    }
    const std::int32_t block =
        packet.m_conferences[std::size_t(index)].m_index[std::size_t(position)];
    const MessageHeader* found = HeaderAtBlock(packet, packet.m_replies, index, block);
    if (found == nullptr) {
        return -1;
    }
    header = found;
    return 0;
}

const MessageHeader* HeaderAtBlock(const Packet& packet, const MessageImage& replies,
                                   int conference, std::int32_t block) {
    if (block < 0) {
        return nullptr;
    }
    const std::size_t offset = std::size_t(block) * BlockSize;
    // Reply entries count blocks from the start of the reply store, not of the message image. The
    // whole header must fit: in a store of 256 bytes block 1 is accepted and block 2 refused.
    if (conference == RepliesConference) {
        return offset + BlockSize <= replies.size()
                   ? reinterpret_cast<const MessageHeader*>(replies.data() + offset)
                   : nullptr;
    }
    // The block must be flagged as the start of a header, or message text would be read as header
    // fields.
    if (std::size_t(block) >= packet.m_headerBlocks.size() ||
        !packet.m_headerBlocks[std::size_t(block)] ||
        offset + BlockSize > packet.m_messages.size()) {
        return nullptr;
    }
    return reinterpret_cast<const MessageHeader*>(packet.m_messages.data() + offset);
}

int GetHeader(Packet& packet, int conference, std::int32_t position, MessageHeader*& header) {
    const MessageHeader* found = nullptr;
    const int r = GetHeader(std::as_const(packet), conference, position, found);
    if (r == 0) {
        header = const_cast<MessageHeader*>(found);
    }
    return r;
}

// Gives -1 while no message is selected, since GetHeader refuses the position -1.
int GetCurrentHeader(const Packet& packet, const MessageHeader*& header) {
    return GetHeader(packet, -1, packet.m_currentPosition, header);
}

int GetCurrentHeader(Packet& packet, MessageHeader*& header) {
    return GetHeader(packet, -1, packet.m_currentPosition, header);
}

// Position -1 means the current position, even when `conference` names another conference. A zero
// flag only checks that the header exists; it does not clear the mark. The read counts are left to
// SelectMessage.
int MarkRead(Packet& packet, int conference, std::int32_t position, int flag) {
    MessageHeader* header = nullptr;
    if (GetHeader(packet, conference, position == -1 ? packet.m_currentPosition : position,
                  header) != 0) {
        return -1;
    }
    if (flag != 0) {
        header->m_last |= MessageHeader::ReadMark;
    }
    return 0;
}

int IsRead(const Packet& packet, std::int32_t position, int& flag) {
    const MessageHeader* header = nullptr;
    if (GetHeader(packet, -1, position == -1 ? packet.m_currentPosition : position, header) != 0) {
        return -1;
    }
    flag = header->IsMarkedRead() ? 1 : 0;
    return 0;
}

namespace {

int RequestMembership(Packet& packet, int conference, std::uint8_t request) {
    Conference* entry = FindConference(packet, conference);
    if (!entry) {
        return -1;
    }
    // Both request bits are cleared before one is set, so the latest request replaces an opposite
    // one and the two are not pending together.
    entry->m_flags = static_cast<std::uint8_t>(
        (entry->m_flags & ~(Conference::AddRequested | Conference::DropRequested)) | request);
    packet.m_membershipChanged = true;
    return 0;
}

} // namespace

int RequestAdd(Packet& packet, int conference) {
    return RequestMembership(packet, conference, Conference::AddRequested);
}

int RequestDrop(Packet& packet, int conference) {
    return RequestMembership(packet, conference, Conference::DropRequested);
}

// Recomputes the texts from the stored counts, for use after index sizes have changed without a
// CountRead.
int UpdateReadPercents(Packet& packet) {
    for (Conference& conference : packet.m_conferences) {
        conference.m_readPercent =
            FormatReadPercent(conference.m_readCount, std::int32_t(conference.m_index.size()));
    }
    return 0;
}

// Returns 0 in each case and reports failure through the name "(Unknown)".
int GetCurrentConferenceName(const Packet& packet, const char*& name) {
    name = "(Unknown)";
    const int current = packet.m_currentConference;
    if (!IsValidConference(packet, current)) {
        return 0;
    }
    if (current != PersonalConference && current != RepliesConference) {
        name = packet.m_conferences[std::size_t(current)].m_name.c_str();
        return 0;
    }
    // Personal and Replies gather messages of other conferences, so the name comes from the number
    // in the current message's header. With no message selected the name stays "(Unknown)".
    const MessageHeader* header = nullptr;
    if (GetCurrentHeader(packet, header) != 0) {
        return 0;
    }
    for (const Conference& conference : packet.m_conferences) {
        if (conference.m_number == header->ConferenceNumber()) {
            name = conference.m_name.c_str();
            break;
        }
    }
    return 0;
}

// A null data pointer means the header lies outside the message image, which differs from a
// message with an empty text, so only then is the reply store tried. The header must be the one
// inside an image; a copy on the stack finds no text.
std::string_view GetMessageText(const Packet& packet, const MessageHeader& header) {
    const std::string_view text = MessageTextIn(packet.m_messages, header);
    return text.data() != nullptr ? text : MessageTextIn(packet.m_replies, header);
}

std::string_view MessageTextIn(const MessageImage& image, const MessageHeader& header) {
    // Compared as integers, because ordering pointers into unrelated memory is not defined by the
    // language.
    const auto at = reinterpret_cast<std::uintptr_t>(&header);
    const auto begin = reinterpret_cast<std::uintptr_t>(image.data());
    if (at < begin || at >= begin + image.size()) {
        return {};
    }
    // The clamp keeps the subtraction two lines below from wrapping when the image ends inside the
    // header block.
    const std::size_t start = std::min(at - begin + BlockSize, image.size());
    // The count includes the header block, so at least 1 is assumed to keep `blocks - 1` from
    // wrapping. A count of 5 gives 4 * 128 = 512 bytes of text, but a header at byte 1280 of a
    // 1600-byte image starts its text at 1408 and gets only 192. The view has no terminator.
    const std::size_t blocks = std::size_t(std::max<std::int32_t>(header.BlockCount(), 1));
    const std::size_t length = std::min((blocks - 1) * BlockSize, image.size() - start);
    return {image.data() + start, length};
}

} // namespace zor
