#include "packet/ReplyStore.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "external/Archivers.h"
#include "packet/MessageFile.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace zor {

namespace {

constexpr unsigned WarningStyle = MB_OK | MB_WARNING | MB_MOVEABLE;
constexpr unsigned QuestionStyle = MB_YESNO | MB_QUERY | MB_MOVEABLE;
constexpr std::uint8_t ActiveFlag = 0xE1;
constexpr std::uint32_t UpperCaseReplies = 0x100; // "Quoting"
constexpr std::size_t TaglinePrefixLimit = 39;

bool HasRepliesConference(const Packet& packet) {
    return packet.m_conferences.size() > std::size_t(RepliesConference);
}

Conference& Replies(Packet& packet) {
    return packet.m_conferences[RepliesConference];
}

MessageHeader& StoredHeader(Packet& packet, std::int32_t block) {
    return *reinterpret_cast<MessageHeader*>(packet.m_replies.data() +
                                             std::size_t(block) * BlockSize);
}

const MessageHeader& StoredHeader(const Packet& packet, std::int32_t block) {
    return *reinterpret_cast<const MessageHeader*>(packet.m_replies.data() +
                                                   std::size_t(block) * BlockSize);
}

// The blocks of the stored reply at `block`, never past the end of the store.
std::int32_t StoredBlocks(const Packet& packet, std::int32_t block) {
    return std::clamp(StoredHeader(packet, block).BlockCount(), 1,
                      packet.m_replyBlockCount - block);
}

void UpdateRepliesPercent(Packet& packet) {
    Conference& replies = Replies(packet);
    replies.m_readPercent =
        FormatReadPercent(replies.m_readCount, std::int32_t(replies.m_index.size()));
}

// A terminated field copied blank-padded, without terminator, into its raw place.
template <std::size_t To, std::size_t From>
void PutBlankPadded(char (&to)[To], const char (&from)[From]) {
    std::memset(to, ' ', To);
    std::memcpy(to, from, std::min(strnlen(from, From), To));
}

RawMessageHeader ToRawHeader(const MessageHeader& header) {
    RawMessageHeader raw;
    raw.m_status = header.m_status;
    PutBlankPadded(raw.m_number, header.m_number);
    PutBlankPadded(raw.m_date, header.m_date);
    PutBlankPadded(raw.m_time, header.m_time);
    PutBlankPadded(raw.m_to, header.m_to);
    PutBlankPadded(raw.m_from, header.m_from);
    PutBlankPadded(raw.m_subject, header.m_subject);
    std::memset(raw.m_password, ' ', sizeof raw.m_password);
    PutBlankPadded(raw.m_reference, header.m_reference);
    PutBlankPadded(raw.m_blocks, header.m_blocks);
    raw.m_active = header.m_active;
    std::memcpy(raw.m_conference, header.m_conference, 2);
    std::memcpy(raw.m_extra, header.m_extra, 2);
    raw.m_last = header.m_last;
    return raw;
}

// The stored reply at `block` as a reply file holds it: raw header, then its body blocks.
void AppendRawReply(const Packet& packet, std::int32_t block, std::vector<char>& out,
                    const MessageHeader& header) {
    const RawMessageHeader raw = ToRawHeader(header);
    const auto* bytes = reinterpret_cast<const char*>(&raw);
    out.insert(out.end(), bytes, bytes + BlockSize);
    const char* body = StoredHeader(packet, block).Body();
    out.insert(out.end(), body, body + std::size_t(StoredBlocks(packet, block) - 1) * BlockSize);
}

template <std::size_t N> void UpperCase(char (&field)[N]) {
    for (char& c : field) {
        c = Cp437ToUpper(c);
    }
}

template <std::size_t N> void PutText(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The fallback place of the reply packet, ending in "/".
std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : "/";
    }
    return WithSlash(home);
}

// Replaces the file at `path` with `bytes`: 0, or the errno of the failure (a full disk among
// them), and the file is then removed, never left cut short for packing.
int WriteReplyFile(const std::string& path, const std::vector<char>& bytes, bool& opened) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    opened = fd >= 0;
    if (fd < 0) {
        return errno;
    }
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && error == 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n == 0 || errno != EINTR) {
            error = n == 0 ? ENOSPC : errno;
        }
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(path.c_str());
    }
    return error;
}

// The reply file: the first block, then the replies in index order, each numbered in the
// file, blank in its last byte and active.
std::vector<char> BuildReplyFile(const Packet& packet) {
    const std::string first = ReplyFileFirstBlock(packet.m_bbs.m_bbsId);
    std::vector<char> bytes(first.begin(), first.end());
    bytes.reserve(std::size_t(packet.m_replyBlockCount + 1) * BlockSize);
    const std::vector<std::int32_t>& index = packet.m_conferences[RepliesConference].m_index;
    for (std::size_t i = 0; i < index.size(); ++i) {
        MessageHeader header = StoredHeader(packet, index[i]);
        const auto sequence = static_cast<std::uint16_t>(i + 1);
        header.m_extra[0] = static_cast<std::uint8_t>(sequence & 0xFF);
        header.m_extra[1] = static_cast<std::uint8_t>(sequence >> 8);
        header.m_last = ' ';
        header.m_active = ActiveFlag;
        AppendRawReply(packet, index[i], bytes, header);
    }
    return bytes;
}

// True when `to` was made a copy of `from`; an existing file there is left alone.
bool CopyWithoutReplacing(const std::string& from, const std::string& to) {
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::skip_existing, ec);
}

// Message 81's reason: why the reply packet was not made.
std::string PackFailureText(const std::string& msgPath, int writeError) {
    if (writeError == 0) {
        return "The archiver program could not pack the file [" + msgPath + "].";
    }
    if (writeError == ENOSPC || writeError == EDQUOT) {
        return "The disk is full: the file [" + msgPath + "] could not be written.";
    }
    return "The file [" + msgPath + "] could not be written: " + std::strerror(writeError) + ".";
}

// Message 81's advice: the files that hold the replies now, the reply files written before
// the recovery file (which may still hold killed replies).
std::string SalvageText(const std::string& id, std::vector<std::string> files) {
    std::erase_if(files, [](const std::string& file) { return !FileExists(file); });
    if (files.empty() && FileExists(RecoveryFilePath(id))) {
        files.push_back(RecoveryFilePath(id));
    }
    if (files.empty()) {
        return "No file holds a copy of the messages.";
    }
    std::string names;
    for (const std::string& file : files) {
        names += (names.empty() ? "[" : " or [") + file + "]";
    }
    return "You may be able to salvage the messages in the file " + names + " by packing " +
           (files.size() > 1 ? "one of them" : "it") + " into [" + id +
           ".REP] (using ZIP, LHA, etc).";
}

// Reads the raw headers of `data` (a reply file, its first block included) into the store.
// `taken` receives the file blocks after the first that became replies.
int LoadReplyBlocks(Packet& packet, const std::vector<char>& data, std::int32_t& taken) {
    taken = 0;
    const std::size_t fileBlocks = data.size() / BlockSize;
    if (fileBlocks == 0 || !HasRepliesConference(packet)) {
        return -1;
    }
    const std::int32_t base = packet.m_replyBlockCount;
    const auto blocks =
        static_cast<std::int32_t>(std::min(fileBlocks - 1, MaxImageBlocks - std::size_t(base)));
    try {
        packet.m_replies.resize(std::size_t(base + blocks) * BlockSize);
    } catch (const std::bad_alloc&) {
        packet.m_replies.resize(std::size_t(base) * BlockSize);
        return -1;
    }
    std::memcpy(packet.m_replies.data() + std::size_t(base) * BlockSize, data.data() + BlockSize,
                std::size_t(blocks) * BlockSize);
    const ConferenceLookup lookup(packet);
    int result = 0;
    while (taken < blocks) {
        char* block = packet.m_replies.data() + std::size_t(base + taken) * BlockSize;
        const auto& raw = *reinterpret_cast<const RawMessageHeader*>(block);
        std::int32_t count = ParseDecimal(std::string_view(raw.m_blocks, sizeof raw.m_blocks));
        if (count <= 0) {
            result = -1;
            break;
        }
        count = std::min(count, blocks - taken);
        NormaliseHeader(block);
        MessageHeader& header = *reinterpret_cast<MessageHeader*>(block);
        WriteBlockCount(header, count);
        const std::string_view to(header.m_to, strnlen(header.m_to, sizeof header.m_to));
        AssignToConferences(packet, lookup, to, Conference::RepliesNumber, base + taken, false);
        ++packet.m_replyCount;
        taken += count;
    }
    packet.m_replyBlockCount = base + taken;
    packet.m_replies.resize(std::size_t(packet.m_replyBlockCount) * BlockSize);
    UpdateRepliesPercent(packet);
    return result;
}

bool IsEarlier(const std::string& path, const std::string& than) {
    struct stat a {
    }, b{};
    return ::stat(path.c_str(), &a) == 0 && ::stat(than.c_str(), &b) == 0 &&
           a.st_mtim.tv_sec < b.st_mtim.tv_sec;
}

// Offers one recovery file; true when its replies were taken into the store. A kept file's
// replies are first added to the recovery file, and only then is the kept file removed.
bool OfferRecoveryFile(Packet& packet, const std::string& path, bool kept) {
    const std::string& id = packet.m_bbs.m_bbsId;
    if (ShowMessage(packet.m_owner, 113, QuestionStyle, id.c_str()) != MBID_YES) {
        ::unlink(path.c_str());
        return false;
    }
    std::vector<char> data;
    std::int32_t taken = 0;
    const std::int32_t before = packet.m_replyCount;
    if (ReadWholeFile(path, false, data) == 0) {
        LoadReplyBlocks(packet, data, taken);
    }
    if (packet.m_replyCount == before) {
        return false;
    }
    const auto replies =
        std::span<const char>(data).subspan(BlockSize, std::size_t(taken) * BlockSize);
    const std::string recovery = RecoveryFilePath(id);
    if (!kept) {
        // The file already holds these replies; a damaged tail would hide later ones.
        if (::truncate(path.c_str(), off_t(BlockSize) * (taken + 1)) != 0) {
            ShowMessage(packet.m_owner, 206, WarningStyle, path.c_str(), std::strerror(errno));
        }
    } else if (const int error = AppendDurably(recovery, ReplyFileFirstBlock(id), replies);
               error != 0) {
        ShowMessage(packet.m_owner, 206, WarningStyle, recovery.c_str(), std::strerror(error));
    } else {
        ::unlink(path.c_str());
    }
    return true;
}

} // namespace

bool CanNameReplyFiles(const Packet& packet) {
    if (IsUsableBbsId(packet.m_bbs.m_bbsId)) {
        return true;
    }
    ShowMessage(packet.m_owner, 204, WarningStyle, PrintableBbsId(packet.m_bbs.m_bbsId).c_str());
    return false;
}

std::string GetReplyDirectory() {
    std::string dir = QueryStringOption("Reply Path", "./", 260);
    if (dir.empty()) {
        dir = "./";
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(dir, ec);
    if (!ec) {
        dir = absolute.lexically_normal().string();
    }
    return WithSlash(std::move(dir));
}

int AddReply(Packet& packet, std::span<const char> record) {
    const std::size_t blocks = record.size() / BlockSize;
    if (!HasRepliesConference(packet) || record.size() % BlockSize != 0 || blocks == 0 ||
        blocks > MaxImageBlocks - std::size_t(packet.m_replyBlockCount)) {
        return -1;
    }
    const auto& given = *reinterpret_cast<const MessageHeader*>(record.data());
    if (given.BlockCount() != std::int32_t(blocks) || !CanNameReplyFiles(packet)) {
        return -1;
    }
    Conference& replies = Replies(packet);
    const std::int32_t at = packet.m_replyBlockCount;
    try {
        replies.m_index.reserve(replies.m_index.size() + 1);
        packet.m_replies.resize(std::size_t(at) * BlockSize + record.size());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(packet.m_replies.data() + std::size_t(at) * BlockSize, record.data(),
                record.size());
    MessageHeader& header = StoredHeader(packet, at);
    if ((QueryIntOption("Quoting", 1) & UpperCaseReplies) != 0) {
        UpperCase(header.m_to);
        UpperCase(header.m_from);
        UpperCase(header.m_subject);
    }
    ++packet.m_replyCount;
    packet.m_replyBlockCount += std::int32_t(blocks);
    replies.m_index.push_back(at);
    replies.m_currentPosition = std::int32_t(replies.m_index.size()) - 1;
    replies.m_flags |= Conference::RepliesChanged;
    UpdateRepliesPercent(packet);

    std::vector<char> raw;
    AppendRawReply(packet, at, raw, header);
    const std::string& id = packet.m_bbs.m_bbsId;
    const std::string recovery = RecoveryFilePath(id);
    if (const int error = AppendDurably(recovery, ReplyFileFirstBlock(id), raw); error != 0) {
        ShowMessage(packet.m_owner, 206, WarningStyle, recovery.c_str(), std::strerror(error));
        return ReplyNotRecoverable;
    }
    return 0;
}

int KillReply(Packet& packet) {
    if (packet.m_currentConference != RepliesConference || !HasRepliesConference(packet)) {
        return -1;
    }
    Conference& replies = Replies(packet);
    const std::int32_t position = packet.m_currentPosition;
    if (position < 0 || std::size_t(position) >= replies.m_index.size()) {
        return -1;
    }
    MessageImage store;
    std::vector<std::int32_t> index;
    try {
        store.reserve(packet.m_replies.size());
        index.reserve(replies.m_index.size());
        for (std::size_t i = 0; i < replies.m_index.size(); ++i) {
            if (i == std::size_t(position)) {
                continue;
            }
            const std::int32_t block = replies.m_index[i];
            const char* from = packet.m_replies.data() + std::size_t(block) * BlockSize;
            index.push_back(std::int32_t(store.size() / BlockSize));
            store.insert(store.end(), from,
                         from + std::size_t(StoredBlocks(packet, block)) * BlockSize);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    packet.m_replies = std::move(store);
    replies.m_index = std::move(index);
    packet.m_replyBlockCount = std::int32_t(packet.m_replies.size() / BlockSize);
    packet.m_replyCount = std::int32_t(replies.m_index.size());
    // The position now names the reply after the killed one, or the one before at the end.
    const std::int32_t left = std::int32_t(replies.m_index.size());
    packet.m_currentPosition = left == 0 ? -1 : std::min(position, left - 1);
    replies.m_currentPosition = packet.m_currentPosition;
    replies.m_flags |= Conference::RepliesChanged;
    UpdateRepliesPercent(packet);
    return 0;
}

int PackRepliesNow(Packet& packet) {
    if (!HasRepliesConference(packet) || !CanNameReplyFiles(packet)) {
        return -1;
    }
    const std::string& id = packet.m_bbs.m_bbsId;
    std::string dir = GetReplyDirectory();
    std::string msgPath = dir + id + ".MSG";
    std::string repPath = dir + id + ".REP";
    if (Replies(packet).m_index.empty()) {
        if (FileExists(repPath) && ShowMessage(packet.m_owner, 112, QuestionStyle | MB_DEFBUTTON2,
                                               repPath.c_str()) == MBID_YES) {
            ::unlink(repPath.c_str());
        }
        // Every reply was killed: the recovery file holds nothing to keep.
        ::unlink(RecoveryFilePath(id).c_str());
        return -1;
    }
    const std::vector<char> bytes = BuildReplyFile(packet);
    bool opened = false;
    int writeError = WriteReplyFile(msgPath, bytes, opened);
    if (!opened) {
        ShowMessage(packet.m_owner, 80, WarningStyle, id.c_str(), dir.c_str(), id.c_str());
        dir = HomeDirectory();
        msgPath = dir + id + ".MSG";
        repPath = dir + id + ".REP";
        writeError = WriteReplyFile(msgPath, bytes, opened);
    }
    int result = -1;
    std::vector<std::string> salvage;
    if (writeError == 0) {
        ::unlink(repPath.c_str());
        result = PackReplies(packet.m_owner, repPath, msgPath, packet.m_replyType);
        if (result == 0) {
            ::unlink(msgPath.c_str());
            ::unlink(RecoveryFilePath(id).c_str());
            return 0;
        }
        salvage.push_back(msgPath);
        const std::string homeCopy = HomeDirectory() + id + ".MSG";
        if (CopyWithoutReplacing(msgPath, homeCopy)) {
            salvage.push_back(homeCopy);
        }
    }
    ShowMessage(packet.m_owner, 81, WarningStyle, id.c_str(),
                PackFailureText(msgPath, writeError).c_str(), SalvageText(id, salvage).c_str());
    return result;
}

void AddControlMessages(Packet& packet) {
    std::uint16_t netmail = 0;
    for (std::size_t i = FirstPacketConference; i < packet.m_conferences.size(); ++i) {
        if (strcasecmp(packet.m_conferences[i].m_name.c_str(), "NETMAIL") == 0) {
            netmail = packet.m_conferences[i].m_number;
            break;
        }
    }
    // Taken first: AddReply grows the replies conference's index inside the table.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> requests;
    for (const Conference& conference : packet.m_conferences) {
        const auto request = static_cast<std::uint8_t>(
            conference.m_flags & (Conference::AddRequested | Conference::DropRequested));
        if (request != 0) {
            requests.emplace_back(conference.m_number, request);
        }
    }
    const std::string prefix = GetTaglinePrefix().substr(0, TaglinePrefixLimit);
    if (prefix.empty()) {
        return;
    }
    // One time stamp for the whole set.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char timeText[16];
    std::snprintf(timeText, sizeof timeText, "%02d:%02d", local.tm_hour, local.tm_min);
    char dateText[16];
    std::snprintf(dateText, sizeof dateText, "%02d-%02d-%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100);
    for (const auto& [conferenceNumber, request] : requests) {
        const bool add = request == Conference::AddRequested;
        std::vector<char> record(2 * BlockSize, '\0');
        auto& header = *reinterpret_cast<MessageHeader*>(record.data());
        header.m_status = '*';
        std::string body;
        if (packet.m_door.m_controlFlags != 0) {
            PutText(header.m_to, packet.m_door.m_controlName);
            PutText(header.m_subject, add ? "ADD" : "DROP");
        } else {
            PutText(header.m_to, "QMAIL");
            PutText(header.m_subject, "CONFIG");
            body = (add ? "ADD " : "DROP ") + std::to_string(conferenceNumber);
        }
        body += QwkLineEnd + prefix + QwkLineEnd;
        std::memcpy(record.data() + BlockSize, body.data(), std::min(body.size(), BlockSize));
        PutText(header.m_reference, "0");
        PutText(header.m_from, packet.m_bbs.m_userName);
        PutText(header.m_blocks, "2");
        header.m_active = ActiveFlag;
        const std::uint16_t number = netmail != 0 ? netmail : conferenceNumber;
        header.SetConferenceNumber(number);
        PutText(header.m_number, std::to_string(number));
        PutText(header.m_time, timeText);
        PutText(header.m_date, dateText);
        AddReply(packet, record);
    }
}

int RecoverReplies(Packet& packet) {
    const std::string& id = packet.m_bbs.m_bbsId;
    if (!IsUsableBbsId(id) || !HasRepliesConference(packet)) {
        return -1;
    }
    bool recovered = false;
    for (const bool kept : {false, true}) {
        const std::string path = kept ? KeptRecoveryPath(id) : RecoveryFilePath(id);
        if (FileExists(path)) {
            recovered = OfferRecoveryFile(packet, path, kept) || recovered;
        }
    }
    if (!recovered) {
        return -1;
    }
    Replies(packet).m_flags |= Conference::RepliesChanged;
    return 0;
}

int PackPendingReplies(Packet& packet) {
    if (!HasRepliesConference(packet)) {
        return -1;
    }
    const bool changed = (Replies(packet).m_flags & Conference::RepliesChanged) != 0;
    if (!changed && !packet.m_membershipChanged) {
        return 0;
    }
    if (packet.m_membershipChanged) {
        AddControlMessages(packet);
    }
    return PackRepliesNow(packet);
}

int TakeOverReplyPacket(Packet& packet) {
    const std::string& id = packet.m_bbs.m_bbsId;
    if (!IsUsableBbsId(id) || !HasRepliesConference(packet)) {
        return -1;
    }
    const std::string repPath = GetReplyDirectory() + id + ".REP";
    if (!FileExists(repPath)) {
        return -1;
    }
    if (IsEarlier(repPath, packet.m_path) &&
        ShowMessage(packet.m_owner, 10, QuestionStyle | MB_DEFBUTTON2, id.c_str()) == MBID_YES) {
        ::unlink(repPath.c_str());
        return -1;
    }
    // Unpacked beside the recovery file, never over it: both are named BBSID.MSG.
    const std::string dir = GetWorkDir() + "/REP.$$$";
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (::mkdir(dir.c_str(), 0700) != 0) {
        return -1;
    }
    int type = 0;
    int result = UnpackPacket(packet.m_owner, repPath, dir, type);
    if (result == 0) {
        packet.m_replyType = static_cast<std::uint16_t>(type);
        WriteIntOption("Last-Rep-Type", type);
        const std::string msg = FindPacketFile(dir, id + ".MSG");
        result = msg.empty() ? -1 : LoadReplyFile(packet, msg);
    }
    fs::remove_all(dir, ec);
    return result;
}

int LoadReplyFile(Packet& packet, const std::string& path) {
    std::vector<char> data;
    if (ReadWholeFile(path, false, data) != 0) {
        return -1;
    }
    std::int32_t taken = 0;
    return LoadReplyBlocks(packet, data, taken);
}

} // namespace zor
