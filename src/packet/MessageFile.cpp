#include "packet/MessageFile.h"

#include "compose/TwitList.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/PacketFiles.h"
#include "packet/QwkText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <strings.h>

namespace zor {

namespace {

// First table index of each conference number and of each low byte, so that resolving a
// header costs the same with ten conferences as with thousands.
class ConferenceLookup {
public:
    explicit ConferenceLookup(const Packet& packet) : m_byNumber(0x10000, -1) {
        m_byLowByte.fill(-1);
        for (std::size_t i = packet.m_conferences.size(); i-- > 0;) {
            const std::uint16_t number = packet.m_conferences[i].m_number;
            m_byNumber[number] = static_cast<std::int32_t>(i);
            m_byLowByte[number & 0xFF] = static_cast<std::int32_t>(i);
        }
    }
    std::int32_t ByNumber(std::uint16_t number) const { return m_byNumber[number]; }
    // The first entry whose number's low byte equals `value` (only values up to 255 can).
    std::int32_t ByLowByte(std::uint16_t value) const {
        return value <= 0xFF ? m_byLowByte[value] : -1;
    }

    std::optional<std::uint16_t> Resolve(std::uint16_t value) const {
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

private:
    std::vector<std::int32_t> m_byNumber;
    std::array<std::int32_t, 256> m_byLowByte;
};

std::uint16_t ReadLittleEndian(const std::uint8_t bytes[2]) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::int32_t FieldNumber(const char* field, std::size_t size) {
    return ParseDecimal(std::string_view(field, strnlen(field, size)));
}

bool IsValidHeader(const RawMessageHeader& raw, const ConferenceLookup& lookup) {
    constexpr std::string_view statuses = " *+-`~";
    return statuses.find(raw.m_status) != std::string_view::npos &&
           FieldNumber(raw.m_blocks, sizeof raw.m_blocks) > 0 &&
           lookup.Resolve(ReadLittleEndian(raw.m_conference)).has_value();
}

const RawMessageHeader& RawAt(const std::vector<char>& image, std::int32_t block) {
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

void WriteBlockCount(MessageHeader& header, std::int32_t blocks) {
    std::memset(header.m_blocks, 0, sizeof header.m_blocks);
    std::snprintf(header.m_blocks, sizeof header.m_blocks, "%d", std::min(blocks, 999999));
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

// The length of the message at block d in blocks, repairing a count that does not lead to
// the next header. Never runs past the end.
std::int32_t MessageLength(const std::vector<char>& image, std::int32_t d, std::int32_t total,
                           const ConferenceLookup& lookup) {
    const RawMessageHeader& raw = RawAt(image, d);
    std::int32_t n = std::clamp(FieldNumber(raw.m_blocks, sizeof raw.m_blocks), 0, total - d);
    if (d + n != total && !IsValidHeader(RawAt(image, d + n), lookup)) {
        std::int32_t next = d + 1;
        while (next < total && !IsValidHeader(RawAt(image, next), lookup)) {
            ++next;
        }
        n = next - d;
    }
    return n;
}

struct LoadOptions {
    bool twitFilter;
    bool stripRe;
    bool secondPass;
};

void LoadMessage(Packet& packet, const ConferenceLookup& lookup, const LoadOptions& options,
                 std::int32_t d, std::int32_t n, bool assignFromHeaders) {
    char* block = packet.m_messages.data() + std::size_t(d) * BlockSize;
    NormaliseHeader(block);
    auto& header = *reinterpret_cast<MessageHeader*>(block);
    if (header.BlockCount() != n) {
        WriteBlockCount(header, n);
    }
    const bool twit = options.twitFilter && (IsTwit(header.m_from) || IsTwit(header.m_to));
    if (options.stripRe) {
        StripReplyPrefix(header);
    }
    if (const auto number = lookup.Resolve(header.ConferenceNumber())) {
        header.SetConferenceNumber(*number);
    }
    if (assignFromHeaders && !twit && FieldNumber(header.m_number, sizeof header.m_number) > 0) {
        std::string to(header.m_to, strnlen(header.m_to, sizeof header.m_to));
        TrimTrailingControl(to);
        Assign(packet, lookup, to, header.ConferenceNumber(), d, true, options.secondPass,
               BlockOf::Image);
    }
}

} // namespace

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
        std::vector<char> data;
        if (ReadWholeFile(dir + "/" + name, false, data) != 0) {
            continue;
        }
        Conference& conference = packet.m_conferences[std::size_t(target)];
        for (std::size_t at = 0; at + sizeof(IndexRecord) <= data.size();
             at += sizeof(IndexRecord)) {
            AppendToIndex(conference,
                          DecodeIndexBlock(reinterpret_cast<const std::uint8_t*>(&data[at])));
        }
    }
    return taken;
}

int ReadIndexFiles(Packet& packet) {
    return ReadIndexFilesIn(packet, GetWorkDir());
}

int LoadMessageImage(Packet& packet, bool assignFromHeaders, std::vector<char> image) {
    const auto toggles = static_cast<std::uint32_t>(QueryIntOption("Toggles", 0));
    const LoadOptions options{(toggles & Toggle::TwitFilter) != 0, (toggles & Toggle::StripRe) != 0,
                              std::getenv("ZOR1CONFPASS") == nullptr};
    // So that block count * 128 still fits the 32-bit size of the packet summary.
    constexpr std::size_t maxBlocks = std::numeric_limits<std::int32_t>::max() / BlockSize;
    // Whole blocks only, and at least block 0 so that block count * 128 stays inside.
    image.resize(std::max<std::size_t>(std::min(image.size() / BlockSize, maxBlocks), 1) *
                 BlockSize);
    const auto total = static_cast<std::int32_t>(image.size() / BlockSize);
    packet.m_messages = std::move(image);
    packet.m_headerBlocks.assign(std::size_t(total), false);
    packet.m_messageCount = 0;
    const ConferenceLookup lookup(packet);
    std::int32_t d = 1;
    while (d < total) {
        const std::int32_t n = MessageLength(packet.m_messages, d, total, lookup);
        if (n <= 0) {
            break;
        }
        LoadMessage(packet, lookup, options, d, n, assignFromHeaders);
        packet.m_headerBlocks[std::size_t(d)] = true;
        ++packet.m_messageCount;
        d += n;
    }
    packet.m_blockCount = d;
    return 0;
}

int ReadMessagesIn(Packet& packet, bool assignFromHeaders, const std::string& dir) {
    const std::string path = FindPacketFile(dir, "MESSAGES.DAT");
    std::vector<char> image;
    if (path.empty() || ReadWholeFile(path, false, image) != 0) {
        return -1;
    }
    return LoadMessageImage(packet, assignFromHeaders, std::move(image));
}

int ReadMessages(Packet& packet, bool assignFromHeaders) {
    return ReadMessagesIn(packet, assignFromHeaders, GetWorkDir());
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

int ResolveConference(const Packet& packet, MessageHeader& header) {
    const auto number = ConferenceLookup(packet).Resolve(header.ConferenceNumber());
    if (!number) {
        return 0;
    }
    header.SetConferenceNumber(*number);
    return 1;
}

int AssignToConferences(Packet& packet, std::string_view to, std::uint16_t conference,
                        std::int32_t block, bool checkPersonal) {
    return Assign(packet, ConferenceLookup(packet), to, conference, block, checkPersonal,
                  std::getenv("ZOR1CONFPASS") == nullptr, BlockOf::ReplyStore);
}

} // namespace zor
