#include "packet/MessageFile.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "packet/QwkText.h"
#include "packet/TwitList.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zor {

namespace {

std::uint16_t ReadLittleEndian(const std::uint8_t bytes[2]) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::int32_t FieldNumber(const char* field, std::size_t size) {
    // Inlined rather than strnlen: the walk asks this of every block it inspects.
    std::size_t length = 0;
    while (length < size && field[length] != '\0') {
        ++length;
    }
    return ParseDecimal(std::string_view(field, length));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "NN-NN-NN" and "NN:NN".
bool HasDateAndTimeShape(const RawMessageHeader& raw) {
    const char* date = raw.m_date;
    const char* time = raw.m_time;
    return IsDigit(date[0]) && IsDigit(date[1]) && date[2] == '-' && IsDigit(date[3]) &&
           IsDigit(date[4]) && date[5] == '-' && IsDigit(date[6]) && IsDigit(date[7]) &&
           IsDigit(time[0]) && IsDigit(time[1]) && time[2] == ':' && IsDigit(time[3]) &&
           IsDigit(time[4]);
}

// What a block of MESSAGES.DAT is: a message header, a record of another kind that doors
// mix in (Synchronet's votes carry the status 'V'), or anything else, which is text.
enum class BlockKind { Text, Message, OtherRecord };

// What the walk needs of a block, read from it once.
struct BlockInfo {
    BlockKind kind = BlockKind::Text;
    std::int32_t count = 0;                  // the block count field
    std::optional<std::uint16_t> conference; // resolved
};

BlockInfo Inspect(const RawMessageHeader& raw, const ConferenceLookup& lookup) {
    BlockInfo info;
    info.count = FieldNumber(raw.m_blocks, sizeof raw.m_blocks);
    info.conference = lookup.Resolve(ReadLittleEndian(raw.m_conference));
    if (info.count <= 0 || !info.conference) {
        return info;
    }
    constexpr std::string_view statuses = " *+-`~";
    if (statuses.find(raw.m_status) != std::string_view::npos) {
        info.kind = BlockKind::Message;
    } else if ((raw.m_active == 0xE1 || raw.m_active == 0xE2) && HasDateAndTimeShape(raw)) {
        // Without the six statuses only every other mark of a header tells a record from text.
        info.kind = BlockKind::OtherRecord;
    }
    return info;
}

const RawMessageHeader& RawAt(const MessageImage& image, std::int32_t block) {
    return *reinterpret_cast<const RawMessageHeader*>(image.data() +
                                                      std::size_t(block) * BlockSize);
}

void AppendToIndex(Conference& conference, std::int32_t block) {
    try {
        conference.m_index.push_back(block);
    } catch (const std::bad_alloc&) {
        // The message is left out of this conference; the index keeps what it had.
    }
}

bool IsPersonal(const Packet& packet, std::string_view to) {
    const std::string name(to);
    return strncasecmp(name.c_str(), packet.m_bbs.m_userName.c_str(), 26) == 0;
}

// The replies conference indexes the reply store, never the message image: for a block of
// the image, a packet conference that shares its number (or none) takes the message.
std::int32_t ImageTarget(const Packet& packet, std::int32_t target, std::uint16_t number) {
    if (target != RepliesConference) {
        return target;
    }
    for (std::size_t i = FirstPacketConference; i < packet.m_conferences.size(); ++i) {
        if (packet.m_conferences[i].m_number == number) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

enum class BlockOf { Image, ReplyStore };

int Assign(Packet& packet, const ConferenceLookup& lookup, std::string_view to,
           std::uint16_t number, std::int32_t block, bool checkPersonal, bool secondPass,
           BlockOf source) {
    bool appended = false;
    if (checkPersonal && IsPersonal(packet, to) && !packet.m_conferences.empty()) {
        AppendToIndex(packet.m_conferences[PersonalConference], block);
        appended = true;
    }
    std::int32_t target = lookup.ByNumber(number);
    if (source == BlockOf::Image) {
        target = ImageTarget(packet, target, number);
    }
    if (target < 0 && !appended && secondPass) {
        target = lookup.ByLowByte(number);
    }
    if (target >= 0) {
        AppendToIndex(packet.m_conferences[std::size_t(target)], block);
        appended = true;
    }
    return appended ? 1 : 0;
}

// Copies a blank-padded field into its terminated place without its trailing blanks.
void CopyField(char* to, const char* from, std::size_t length) {
    while (length > 0 && from[length - 1] == ' ') {
        --length;
    }
    std::memcpy(to, from, length);
}

void StripReplyPrefix(MessageHeader& header) {
    char* subject = header.m_subject;
    std::size_t cut = 0;
    if (strncasecmp(subject, "RE: ", 4) == 0) {
        cut = 4;
    } else if (strncasecmp(subject, "RE:", 3) == 0 || strncasecmp(subject, "(R)", 3) == 0) {
        cut = 3;
    }
    if (cut > 0) {
        const std::size_t length = strnlen(subject, sizeof header.m_subject);
        std::memmove(subject, subject + cut, length - cut);
        std::memset(subject + length - cut, 0, sizeof header.m_subject - (length - cut));
    }
}

// The length in blocks of the message or record at block d, repairing a count that does not
// lead to the next header or record; `next` receives what that block is. Never runs past the
// end.
std::int32_t MessageLength(const MessageImage& image, std::int32_t d, const BlockInfo& here,
                           std::int32_t total, const ConferenceLookup& lookup, BlockInfo& next) {
    // A count that runs past the end says nothing of where the message ends.
    const bool pastEnd = here.count > total - d;
    std::int32_t end = d + std::clamp(here.count, 0, total - d);
    next = end < total ? Inspect(RawAt(image, end), lookup) : BlockInfo{};
    if (pastEnd || (end != total && next.kind == BlockKind::Text)) {
        for (end = d + 1; end < total; ++end) {
            next = Inspect(RawAt(image, end), lookup);
            if (next.kind != BlockKind::Text) {
                break;
            }
        }
    }
    return end - d;
}

struct LoadOptions {
    bool twitFilter;
    bool stripRe;
    bool secondPass;
};

LoadOptions CurrentLoadOptions() {
    return {IsToggleSet(Toggle::TwitFilter), IsToggleSet(Toggle::StripRe),
            std::getenv("ZOR1CONFPASS") == nullptr};
}

// Appends the normalised message at block d to its conferences (and to "Personal" with
// `checkPersonal`), unless it is a twit's or has no number.
void AssignMessage(Packet& packet, const ConferenceLookup& lookup, const LoadOptions& options,
                   std::int32_t d, bool checkPersonal) {
    const auto& header = *reinterpret_cast<const MessageHeader*>(packet.m_messages.data() +
                                                                 std::size_t(d) * BlockSize);
    const bool twit = options.twitFilter && (IsTwit(header.m_from) || IsTwit(header.m_to));
    if (!twit && FieldNumber(header.m_number, sizeof header.m_number) > 0) {
        std::string to(header.m_to, strnlen(header.m_to, sizeof header.m_to));
        TrimTrailingControl(to);
        Assign(packet, lookup, to, header.ConferenceNumber(), d, checkPersonal, options.secondPass,
               BlockOf::Image);
    }
}

void LoadMessage(Packet& packet, const ConferenceLookup& lookup, const LoadOptions& options,
                 std::int32_t d, std::int32_t n, const BlockInfo& info, bool assignFromHeaders) {
    char* block = packet.m_messages.data() + std::size_t(d) * BlockSize;
    NormaliseHeader(block);
    auto& header = *reinterpret_cast<MessageHeader*>(block);
    if (info.count != n) {
        WriteBlockCount(header, n);
    }
    if (options.stripRe) {
        StripReplyPrefix(header);
    }
    if (info.conference) {
        header.SetConferenceNumber(*info.conference);
    }
    if (assignFromHeaders) {
        AssignMessage(packet, lookup, options, d, true);
    }
}

// Keeps in each conference's index only the entries that name a message header, each once,
// in their order: repeated or dangling index records must not list more than the packet
// holds. The replies conference indexes the reply store and is left alone.
void KeepIndexEntriesOfMessages(Packet& packet) {
    std::vector<bool> seen(packet.m_headerBlocks.size(), false);
    for (std::size_t c = 0; c < packet.m_conferences.size(); ++c) {
        if (c == RepliesConference) {
            continue;
        }
        std::vector<std::int32_t>& index = packet.m_conferences[c].m_index;
        const auto kept = std::remove_if(index.begin(), index.end(), [&](std::int32_t block) {
            const auto at = std::size_t(block);
            if (block < 0 || at >= seen.size() || !packet.m_headerBlocks[at] || seen[at]) {
                return true;
            }
            seen[at] = true;
            return false;
        });
        index.erase(kept, index.end());
        index.shrink_to_fit();
        for (const std::int32_t block : index) {
            seen[std::size_t(block)] = false;
        }
    }
}

// How many messages that the index files name a MESSAGES.DAT cut short at block `total`
// lost: those named at or past its end, as far as the file holds fewer messages than the
// indexes name. Some doors point a record at the wrong block, past the end of a file that
// is whole. Each block counts once, though PERSONAL.NDX repeats some.
std::int32_t CountMissingMessages(const Packet& packet, std::int32_t total) {
    std::vector<const std::vector<std::int32_t>*> indexes;
    for (std::size_t c = 0; c < packet.m_conferences.size(); ++c) {
        if (c != RepliesConference) {
            indexes.push_back(&packet.m_conferences[c].m_index);
        }
    }
    // A whole packet names nothing past the end: what it names need not be sorted.
    const auto pastTheEnd = [total](std::int32_t block) { return block >= total; };
    if (std::ranges::none_of(
            indexes, [&](const auto* index) { return std::ranges::any_of(*index, pastTheEnd); })) {
        return 0;
    }
    std::vector<std::int32_t> named;
    for (const auto* index : indexes) {
        named.insert(named.end(), index->begin(), index->end());
    }
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    const auto pastEnd = named.end() - std::lower_bound(named.begin(), named.end(), total);
    const auto unfound = std::ptrdiff_t(named.size()) - packet.m_messageCount;
    return static_cast<std::int32_t>(std::clamp<std::ptrdiff_t>(unfound, 0, pastEnd));
}

bool HasIndexEntries(const Packet& packet) {
    for (std::size_t c = 0; c < packet.m_conferences.size(); ++c) {
        if (c != RepliesConference && !packet.m_conferences[c].m_index.empty()) {
            return true;
        }
    }
    return false;
}

void AssignFromHeaders(Packet& packet, const ConferenceLookup& lookup, const LoadOptions& options) {
    for (std::int32_t d = 1; d < packet.m_blockCount; ++d) {
        if (packet.m_headerBlocks[std::size_t(d)]) {
            AssignMessage(packet, lookup, options, d, true);
        }
    }
}

// A message that no conference's index names goes to the conference its header names, as
// if assigned from the headers but leaving "Personal" to PERSONAL.NDX: index files that are
// damaged, or silent about a conference, hide no message.
void AssignUnindexed(Packet& packet, const ConferenceLookup& lookup, const LoadOptions& options) {
    std::vector<bool> named(packet.m_headerBlocks.size(), false);
    for (std::size_t c = FirstPacketConference; c < packet.m_conferences.size(); ++c) {
        for (const std::int32_t block : packet.m_conferences[c].m_index) {
            named[std::size_t(block)] = true;
        }
    }
    for (std::int32_t d = 1; d < packet.m_blockCount; ++d) {
        if (packet.m_headerBlocks[std::size_t(d)] && !named[std::size_t(d)]) {
            AssignMessage(packet, lookup, options, d, false);
        }
    }
}

// Appends the header blocks of one NDX file, read in pieces. A block that no image can hold
// is dropped, and so is a repeat within the file, so that a small archive holding a huge
// repetitive index cannot take the memory of the machine.
void AppendIndexFile(const std::string& path, Conference& conference) {
    std::string reason;
    const int fd = OpenRegularFile(path, reason);
    if (fd < 0) {
        return;
    }
    std::vector<bool> seen;
    std::array<char, 4096 * sizeof(IndexRecord)> buffer;
    std::size_t held = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data() + held, buffer.size() - held)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        held += std::size_t(n);
        const std::size_t whole = held - held % sizeof(IndexRecord);
        for (std::size_t at = 0; at < whole; at += sizeof(IndexRecord)) {
            const std::int32_t block =
                DecodeIndexBlock(reinterpret_cast<const std::uint8_t*>(&buffer[at]));
            if (block < 1 || std::size_t(block) >= MaxImageBlocks) {
                continue;
            }
            if (seen.size() <= std::size_t(block)) {
                seen.resize(std::size_t(block) + 1);
            }
            if (!seen[std::size_t(block)]) {
                seen[std::size_t(block)] = true;
                AppendToIndex(conference, block);
            }
        }
        // A partial record waits for the rest of its bytes; one at the end is ignored.
        std::memmove(buffer.data(), buffer.data() + whole, held - whole);
        held -= whole;
    }
    ::close(fd);
}

} // namespace

void WriteBlockCount(MessageHeader& header, std::int32_t blocks) {
    std::memset(header.m_blocks, 0, sizeof header.m_blocks);
    std::snprintf(header.m_blocks, sizeof header.m_blocks, "%d", std::clamp(blocks, 0, 999999));
}

std::int32_t MessageHeader::BlockCount() const {
    return FieldNumber(m_blocks, sizeof m_blocks);
}

std::int32_t DecodeIndexBlock(const std::uint8_t mbf[4]) {
    std::uint32_t m = mbf[0] | (mbf[1] << 8) | ((mbf[2] & 0x7Fu) << 16) | 0x800000u;
    const int e = int{mbf[3]} - 152;
    m = e >= 0 ? m << (e % 32) : m >> ((-e) % 32);
    const std::uint32_t block = (mbf[2] & 0x80) ? ~m : m - 1; // -m - 1 is ~m
    return static_cast<std::int32_t>(block);
}

int ReadIndexFilesIn(Packet& packet, const std::string& dir) {
    if (std::getenv("ZORNOINDEXES") != nullptr) {
        return 0;
    }
    const ConferenceLookup lookup(packet);
    int taken = 0;
    for (const std::string& name : ListPacketFiles(dir, "*.NDX")) {
        const std::string base = name.substr(0, name.find('.'));
        std::int32_t target = PersonalConference;
        if (strcasecmp(base.c_str(), "PERSONAL") != 0) {
            const std::int32_t number = ParseDecimal(base);
            target = number >= 0 && number <= 0xFFFF
                         ? ImageTarget(packet, lookup.ByNumber(std::uint16_t(number)),
                                       std::uint16_t(number))
                         : -1;
        }
        if (target < 0 || std::size_t(target) >= packet.m_conferences.size()) {
            continue;
        }
        taken = 1;
        AppendIndexFile(dir + "/" + name, packet.m_conferences[std::size_t(target)]);
    }
    return taken;
}

int ReadIndexFiles(Packet& packet) {
    return ReadIndexFilesIn(packet, GetWorkDir());
}

int LoadMessageImage(Packet& packet, bool assignFromHeaders, MessageImage image) {
    const LoadOptions options = CurrentLoadOptions();
    // Whole blocks only, and at least block 0 so that block count * 128 stays inside.
    const std::size_t given = image.size();
    image.resize(std::max<std::size_t>(std::min(given / BlockSize, MaxImageBlocks), 1) * BlockSize);
    if (image.size() > given) {
        std::fill(image.begin() + std::ptrdiff_t(given), image.end(), '\0');
    }
    const auto total = static_cast<std::int32_t>(image.size() / BlockSize);
    packet.m_messages = std::move(image);
    packet.m_headerBlocks.assign(std::size_t(total), false);
    packet.m_otherRecords.clear();
    packet.m_messageCount = 0;
    packet.m_damage = MessagesDamage{};
    const ConferenceLookup lookup(packet);
    std::int32_t d = 1;
    BlockInfo here = total > 1 ? Inspect(RawAt(packet.m_messages, 1), lookup) : BlockInfo{};
    while (d < total) {
        BlockInfo next;
        const std::int32_t n = MessageLength(packet.m_messages, d, here, total, lookup, next);
        // A record of another kind is neither shown nor counted. The first block is a
        // message whatever it holds (PCBoard starts with '%', a password-protected one).
        if (d == 1 || here.kind != BlockKind::OtherRecord) {
            LoadMessage(packet, lookup, options, d, n, here, assignFromHeaders);
            packet.m_headerBlocks[std::size_t(d)] = true;
            ++packet.m_messageCount;
        } else {
            try {
                packet.m_otherRecords.emplace_back(d, n);
            } catch (const std::bad_alloc&) {
                // Only a poll could have been shown from it.
            }
        }
        if (d + n == total && here.count > n) {
            packet.m_damage.lastCutShort = true;
        }
        d += n;
        here = next;
    }
    packet.m_blockCount = d;
    packet.m_damage.missing = CountMissingMessages(packet, total);
    KeepIndexEntriesOfMessages(packet);
    if (!assignFromHeaders) {
        // Index files that name no message at all say nothing of where the messages belong.
        if (HasIndexEntries(packet)) {
            AssignUnindexed(packet, lookup, options);
        } else {
            AssignFromHeaders(packet, lookup, options);
        }
    }
    return 0;
}

int AdmitRecords(Packet& packet, std::span<const std::int32_t> blocks) {
    const LoadOptions options = CurrentLoadOptions();
    const ConferenceLookup lookup(packet);
    const auto& records = packet.m_otherRecords;
    int admitted = 0;
    for (const std::int32_t block : blocks) {
        const auto found = std::lower_bound(records.begin(), records.end(), std::pair(block, 0));
        if (found == records.end() || found->first != block ||
            packet.m_headerBlocks[std::size_t(block)]) {
            continue;
        }
        const BlockInfo info = Inspect(RawAt(packet.m_messages, block), lookup);
        // The record's status ('V') tells its kind, not that it is private.
        packet.m_messages[std::size_t(block) * BlockSize] = ' ';
        LoadMessage(packet, lookup, options, block, found->second, info, false);
        // As a message no index names: to the conference its header names.
        AssignMessage(packet, lookup, options, block, false);
        packet.m_headerBlocks[std::size_t(block)] = true;
        ++packet.m_messageCount;
        ++admitted;
    }
    return admitted;
}

namespace {

// Reads `size` bytes at `offset`; true when all came.
bool ReadAt(int fd, char* buffer, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, size, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        buffer += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

// Copying a large file out of the page cache into fresh memory is bound by one processor,
// so its parts are read side by side, one thread each.
bool ReadInParts(int fd, char* buffer, std::size_t size) {
    constexpr std::size_t MinPart = 8 << 20;
    const std::size_t parts = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), 4), 1, size / MinPart + 1);
    const std::size_t part = (size / parts + BlockSize - 1) / BlockSize * BlockSize;
    std::vector<std::thread> threads;
    std::atomic<bool> ok{true};
    const auto readPart = [&](std::size_t at) {
        const std::size_t length = std::min(part, size - at);
        if (!ReadAt(fd, buffer + at, length, off_t(at))) {
            ok = false;
        }
    };
    std::size_t at = part;
    for (; at < size; at += part) {
        try {
            threads.emplace_back(readPart, at);
        } catch (const std::system_error&) {
            break; // this thread reads the rest
        }
    }
    readPart(0);
    for (; at < size; at += part) {
        readPart(at);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return ok;
}

} // namespace

// MESSAGES.DAT read into memory that is not cleared first: whole blocks, at most as many as
// the image can hold. False when it cannot be read.
bool ReadImage(const std::string& path, MessageImage& image, bool& cut) {
    std::string reason;
    const int fd = OpenRegularFile(path, reason);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool read = false;
    if (::fstat(fd, &info) == 0) {
        const auto fileSize = static_cast<std::size_t>(info.st_size);
        const std::size_t size = std::min(fileSize / BlockSize, MaxImageBlocks) * BlockSize;
        cut = fileSize / BlockSize > MaxImageBlocks;
        try {
            image.resize(size);
            read = ReadInParts(fd, image.data(), size);
        } catch (const std::bad_alloc&) {
        }
    }
    ::close(fd);
    return read;
}

int ReadMessagesIn(Packet& packet, bool assignFromHeaders, const std::string& dir) {
    const std::string path = FindPacketFile(dir, "MESSAGES.DAT");
    MessageImage image;
    bool cut = false;
    if (path.empty() || !ReadImage(path, image, cut)) {
        return -1;
    }
    LoadMessageImage(packet, assignFromHeaders, std::move(image));
    return cut ? 1 : 0;
}

int ReadMessages(Packet& packet, bool assignFromHeaders) {
    return ReadMessagesIn(packet, assignFromHeaders, GetWorkDir());
}

std::string MessagesDamageText(const MessagesDamage& damage) {
    if (damage.missing == 0 && !damage.lastCutShort) {
        return {};
    }
    const Text id = damage.missing == 0   ? Text::MessagesFileLastCut
                    : damage.lastCutShort ? Text::MessagesFileCutAndMissing
                                          : Text::MessagesFileMissingMessages;
    char text[512];
    std::snprintf(text, sizeof text, LoadMessageString(id).c_str(), int(damage.missing));
    return text;
}

void NormaliseHeader(char* block) {
    RawMessageHeader raw;
    std::memcpy(&raw, block, sizeof raw);
    MessageHeader header{};
    header.m_status = raw.m_status;
    CopyField(header.m_number, raw.m_number, sizeof raw.m_number);
    CopyField(header.m_date, raw.m_date, sizeof raw.m_date);
    CopyField(header.m_time, raw.m_time, sizeof raw.m_time);
    CopyField(header.m_to, raw.m_to, sizeof raw.m_to);
    CopyField(header.m_from, raw.m_from, sizeof raw.m_from);
    CopyField(header.m_subject, raw.m_subject, sizeof raw.m_subject);
    CopyField(header.m_reference, raw.m_reference, sizeof raw.m_reference);
    CopyField(header.m_blocks, raw.m_blocks, sizeof raw.m_blocks);
    header.m_active = raw.m_active;
    std::memcpy(header.m_conference, raw.m_conference, 2);
    std::memcpy(header.m_extra, raw.m_extra, 2);
    header.m_last = raw.m_last;
    std::memcpy(block, &header, sizeof header);
}

ConferenceLookup::ConferenceLookup(const Packet& packet) : m_byNumber(0x10000, -1) {
    m_byLowByte.fill(-1);
    for (std::size_t i = packet.m_conferences.size(); i-- > 0;) {
        const std::uint16_t number = packet.m_conferences[i].m_number;
        m_byNumber[number] = static_cast<std::int32_t>(i);
        m_byLowByte[number & 0xFF] = static_cast<std::int32_t>(i);
    }
}

std::optional<std::uint16_t> ConferenceLookup::Resolve(std::uint16_t value) const {
    if ((value >> 8) == 0x20) {
        value &= 0xFF;
    }
    if (ByNumber(value) >= 0) {
        return value;
    }
    // An entry numbered `low` has that low byte too.
    const std::uint16_t low = value & 0xFF;
    if (ByLowByte(low) >= 0) {
        return low;
    }
    return std::nullopt;
}

int ResolveConference(const Packet& packet, MessageHeader& header) {
    const auto number = ConferenceLookup(packet).Resolve(header.ConferenceNumber());
    if (!number) {
        return 0;
    }
    header.SetConferenceNumber(*number);
    return 1;
}

int AssignToConferences(Packet& packet, const ConferenceLookup& lookup, std::string_view to,
                        std::uint16_t conference, std::int32_t block, bool checkPersonal) {
    return Assign(packet, lookup, to, conference, block, checkPersonal,
                  std::getenv("ZOR1CONFPASS") == nullptr, BlockOf::ReplyStore);
}

} // namespace zor
