/*
 * Turns the contents of a Blue Wave packet (INF, MIX, FTI and DAT) into the packet model that QWK
 * mail uses. OpenBlueWavePacket finds and reads the files, and LoadBlueWaveFiles parses the INF
 * first, since the record lengths and the area table in it steer the rest. An area's position in
 * that table becomes its conference number. Messages are laid out one after another in a block
 * image, so block numbers ascend, and the long fields and netmail origins are kept in the same
 * order for binary searches. The last functions look areas and origins up in the loaded packet.
 */
#include "packet/BlueWavePacket.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/RecoveryFiles.h"
#include "packet/MessageFile.h"
#include "packet/QwkText.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>
#include <strings.h>
#include <sys/stat.h>

namespace zor {

namespace {

constexpr std::uint8_t ActiveMessage = 0xE1;
// The block count field holds six digits.
constexpr std::size_t MaxBodyBlocks = 999998;

// The view borrows the vector's bytes, so the vector must outlive it and stay unchanged.
std::string_view AsView(const std::vector<char>& data) {
    return {data.data(), data.size()};
}

// The text with every line end (CR LF, CR or LF) as the QWK line end.
std::string QwkBody(std::string_view text) {
    std::string body;
    body.reserve(text.size() + BlockSize);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            body += QwkLineEnd;
            // A CR LF pair counts as one line end: "a", CR, LF, "b" gives a, one QWK line end, b,
            // while LF CR gives two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            body += c == '\0' ? ' ' : c;
        }
    }
    return body;
}

// Where one message's long fields lie in the shared text.
struct LongFieldsAt {
    // Offsets rather than pointers, because the shared text moves in memory as it grows;
    // TakeLongFields turns them into views at the end.
    std::int32_t m_block;
    std::size_t m_from, m_fromSize, m_to, m_toSize, m_subject, m_subjectSize;
};

// The message image of the packet, built message by message, and the long fields beside it.
class ImageBuilder {
public:
    // Block 0 is a blank block, so the first message's header lies at block 1.
    ImageBuilder() { m_image.assign(BlockSize, ' '); }

    // False when the image is full.
    bool Add(const BwMessage& message, std::uint16_t conference, std::string_view text) {
        std::string body = QwkBody(text);
        // Rounds up: an empty body takes no block, and one byte more than BlockSize takes two. The
        // cap leaves room for the header block in the count, 999998 + 1 = 999999, the largest six
        // digit number.
        const std::size_t blocks =
            std::min((body.size() + BlockSize - 1) / BlockSize, MaxBodyBlocks);
        const std::size_t block = m_image.size() / BlockSize;
        // Tested before anything is appended, so a refused message leaves the builder as it was.
        // With one block in the image and a body of three, the header goes to block 1 and the
        // image ends up 1 + 1 + 3 = 5 blocks long.
        if (block + 1 + blocks > MaxImageBlocks) {
            return false;
        }
        // Fills the last block with blanks, or cuts a body that went over the cap.
        body.resize(blocks * BlockSize, ' ');
        RawMessageHeader raw;
        std::memset(&raw, ' ', sizeof raw);
        raw.m_status = (message.m_flags & BwFtiRecord::Private) != 0 ? '*' : ' ';
        PutBlankPadded(raw.m_number, std::to_string(message.m_number));
        std::string date, time;
        // A date that cannot be parsed leaves both fields blank from the fill above.
        if (ParseBwDate(message.m_date, date, time)) {
            PutBlankPadded(raw.m_date, date);
            PutBlankPadded(raw.m_time, time);
        }
        PutBlankPadded(raw.m_to, message.m_to);
        PutBlankPadded(raw.m_from, message.m_from);
        PutBlankPadded(raw.m_subject, message.m_subject);
        PutBlankPadded(raw.m_reference,
                       message.m_replyTo != 0 ? std::to_string(message.m_replyTo) : "");
        // The count includes the header's own block, so a body of three blocks is stored as 4.
        PutBlankPadded(raw.m_blocks, std::to_string(blocks + 1));
        raw.m_active = ActiveMessage;
        // Low byte first: conference 300 (0x012C) is stored as 0x2C, 0x01.
        raw.m_conference[0] = static_cast<std::uint8_t>(conference & 0xFF);
        raw.m_conference[1] = static_cast<std::uint8_t>(conference >> 8);
        raw.m_extra[0] = raw.m_extra[1] = 0;
        const auto* bytes = reinterpret_cast<const char*>(&raw);
        m_image.insert(m_image.end(), bytes, bytes + BlockSize);
        m_image.insert(m_image.end(), body.begin(), body.end());
        // Each offset is the size of the shared text just before its field is appended, so the
        // order of these steps matters. The names go in at full length here, whatever the width of
        // the header fields.
        LongFieldsAt at{std::int32_t(block), m_texts.size(), message.m_from.size(), 0, 0, 0, 0};
        m_texts.insert(m_texts.end(), message.m_from.begin(), message.m_from.end());
        at.m_to = m_texts.size();
        at.m_toSize = message.m_to.size();
        m_texts.insert(m_texts.end(), message.m_to.begin(), message.m_to.end());
        at.m_subject = m_texts.size();
        at.m_subjectSize = message.m_subject.size();
        m_texts.insert(m_texts.end(), message.m_subject.begin(), message.m_subject.end());
        m_fields.push_back(at);
        return true;
    }

    // Room for the texts of `bytes` in `messages` messages, each with its header and fill, so
    // that a large packet is not copied as it grows.
    void Reserve(std::size_t bytes, std::size_t messages) {
        // Allows two extra blocks a message, one for the header and one for a partly filled last
        // block, plus the blank first block. If a block is 128 bytes, 1000 bytes in 3 messages
        // give 7 + 6 + 1 = 14 blocks.
        const std::size_t blocks = bytes / BlockSize + 2 * messages + 1;
        try {
            m_image.reserve(std::min(blocks, MaxImageBlocks) * BlockSize);
            m_fields.reserve(messages);
        } catch (const std::bad_alloc&) {
            // Only a hint: the image then grows as it is built.
        }
    }
    // Where the next Add will put its header, so it has to be read before that Add.
    std::size_t NextBlock() const { return m_image.size() / BlockSize; }
    MessageImage TakeImage() { return std::move(m_image); }

    // The long fields, as the views of the store's one text.
    LongHeaderStore TakeLongFields() {
        LongHeaderStore store;
        store.m_present = true;
        // The text is moved into the store before its address is taken, so that the views point at
        // the buffer the store owns. They hold only while that buffer stays alive and unchanged.
        store.m_texts.push_back(std::move(m_texts));
        const char* base = store.m_texts.front().data();
        for (const LongFieldsAt& at : m_fields) {
            LongHeader header;
            header.m_from = {base + at.m_from, at.m_fromSize};
            header.m_to = {base + at.m_to, at.m_toSize};
            header.m_subject = {base + at.m_subject, at.m_subjectSize};
            // Blocks and headers are parallel lists: the same position in both is the same
            // message. Blocks ascend because Add only appends, which the binary search in
            // FillPersonal needs.
            store.m_blocks.push_back(at.m_block);
            store.m_headers.push_back(header);
        }
        return store;
    }

private:
    MessageImage m_image;
    std::vector<char> m_texts;
    std::vector<LongFieldsAt> m_fields;
};

// The index of the first area with this number, or -1. A match needs equal length and equal first
// six characters, ignoring case; the view is copied because strncasecmp wants terminated text.
std::int32_t AreaIndex(const BwInfo& info, std::string_view number) {
    for (std::size_t i = 0; i < info.m_areas.size(); ++i) {
        if (strncasecmp(info.m_areas[i].m_number.c_str(), std::string(number).c_str(), 6) == 0 &&
            info.m_areas[i].m_number.size() == number.size()) {
            return std::int32_t(i);
        }
    }
    return -1;
}

// Title and tag together: title "General" with tag "GEN" gives "General [GEN]", or "General [GEN,
// netmail]" for netmail. Without a title the tag stands in, as "GEN [GEN]". The cut to NameSize -
// 1 characters can take off the bracketed part of a long name.
std::string ConferenceName(const BwArea& area) {
    std::string name = area.m_title.empty() ? area.m_tag : area.m_title;
    name += " [" + area.m_tag + (area.IsNetmail() ? ", netmail]" : "]");
    return name.substr(0, Conference::NameSize - 1);
}

// Two fixed rows come first and then the areas in INF order, so area i sits at row
// FirstPacketConference + i. AreaOfConference relies on this layout.
void BuildConferenceTable(Packet& packet) {
    const BwInfo& info = packet.m_blueWave.m_info;
    packet.m_conferences.clear();
    packet.m_conferences.reserve(info.m_areas.size() + FirstPacketConference);
    for (const auto& [number, name] : {std::pair{Conference::PersonalNumber, "Personal"},
                                       std::pair{Conference::RepliesNumber, "Replies"}}) {
        Conference fixed;
        fixed.m_number = number;
        fixed.m_name = name;
        packet.m_conferences.push_back(std::move(fixed));
    }
    for (std::size_t i = 0; i < info.m_areas.size(); ++i) {
        Conference conference;
        // The number is the area's index, not the board's own area number; the message headers get
        // the same index from ImageBuilder::Add.
        conference.m_number = static_cast<std::uint16_t>(i);
        conference.m_name = ConferenceName(info.m_areas[i]);
        conference.m_subscribed = (info.m_areas[i].m_flags & BwAreaRecord::Scanning) != 0;
        packet.m_conferences.push_back(std::move(conference));
    }
}

bool IsUserName(const BwInfo& info, std::string_view to) {
    const auto same = [to](const std::string& name) {
        // An empty name matches nothing; otherwise a user without an alias would get every message
        // with an empty To as personal.
        return !name.empty() && name.size() == to.size() &&
               strncasecmp(name.data(), to.data(), name.size()) == 0;
    };
    return same(info.m_loginName) || same(info.m_aliasName);
}

// Personal holds the messages of the packet's areas to the user's login or alias name.
void FillPersonal(Packet& packet) {
    std::vector<std::int32_t> personal;
    for (std::size_t k = FirstPacketConference; k < packet.m_conferences.size(); ++k) {
        for (const std::int32_t block : packet.m_conferences[k].m_index) {
            const auto& blocks = packet.m_longHeaders.m_blocks;
            const auto found = std::lower_bound(blocks.begin(), blocks.end(), block);
            if (found != blocks.end() && *found == block &&
                IsUserName(
                    packet.m_blueWave.m_info,
                    packet.m_longHeaders.m_headers[std::size_t(found - blocks.begin())].m_to)) {
                personal.push_back(block);
            }
        }
    }
    // Blocks were gathered area by area, so they need not ascend. Sorting restores packet order
    // and brings equal blocks together, which std::unique needs to drop them.
    std::sort(personal.begin(), personal.end());
    personal.erase(std::unique(personal.begin(), personal.end()), personal.end());
    packet.m_conferences[PersonalConference].m_index = std::move(personal);
}

// The file's modification date in local time, with the time of day put in `time`. When the file
// cannot be examined the result is empty and `time` is left as it was.
std::string FileDate(const std::string& path, std::string& time) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    time = QwkTime(local);
    return QwkDate(local);
}

std::string UpperCase(std::string text) {
    for (char& c : text) {
        // Through unsigned char, because toupper is undefined for the negative values a plain char
        // can have.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

std::string FindBlueWavePacketId(const std::string& dir) {
    for (const std::string& name : ListPacketFiles(dir, "*.INF")) {
        const std::string id = name.substr(0, name.rfind('.'));
        // An INF file alone does not count as a mail packet. The first one listed with a MIX or
        // FTI file beside it wins.
        if (!FindPacketFile(dir, id + ".MIX").empty() ||
            !FindPacketFile(dir, id + ".FTI").empty()) {
            return UpperCase(id);
        }
    }
    return {};
}

int LoadBlueWaveFiles(Packet& packet, const std::string& packetId, std::string_view inf,
                      std::string_view mix, std::string_view fti, std::string_view dat) {
    BwPacketInfo& side = packet.m_blueWave;
    // Drops the origins, damage counts and areas of an earlier load. When the INF then fails to
    // parse, the rest of the packet model has not been touched.
    side = BwPacketInfo{};
    if (ParseInfFile(inf, side.m_info, side.m_damage) != 0) {
        return -1;
    }
    side.m_present = true;
    const BwInfo& info = side.m_info;
    BbsInfo& bbs = packet.m_bbs;
    bbs = BbsInfo{};
    bbs.m_bbsName = FitField(info.m_systemName, BbsInfo::NameSize);
    bbs.m_sysop = FitField(info.m_sysop, BbsInfo::SysopSize);
    // The INF file's id names the reply files; a renamed packet keeps it.
    const std::string ownId = UpperCase(info.m_packetId);
    bbs.m_bbsId = IsUsableBbsId(ownId) ? ownId : packetId;
    bbs.m_userName = FitField(info.m_loginName, BbsInfo::UserSize);
    // The user's other name is offered as a From, as a QWKE door's alias is.
    packet.m_toReader = ToReaderInfo{};
    // An alias that differs from the login name only in case adds no second name.
    if (strcasecmp(info.m_aliasName.c_str(), info.m_loginName.c_str()) != 0) {
        packet.m_toReader.m_alias = info.m_aliasName.substr(0, info.m_fromToLength);
    }
    // The board's screens show as the welcome, news and goodbye screens of a QWK packet.
    std::string* screens[] = {&bbs.m_welcomeFile, &bbs.m_newsFile, &bbs.m_goodbyeFile};
    // Stops at the shorter of the two lists, so a board with one reader file sets only the welcome
    // screen.
    for (std::size_t i = 0; i < std::size(screens) && i < info.m_readerFiles.size(); ++i) {
        *screens[i] = FitField(info.m_readerFiles[i], BbsInfo::FileNameSize);
    }
    bbs.m_conferenceCount = static_cast<std::int16_t>(
        std::min<std::size_t>(info.m_areas.size(), std::size_t(INT16_MAX)));
    // Area indexes serve as conference numbers and must stay below the number of the Replies row.
    // The highest index left is RepliesNumber - 2. The cut has to come before the conference table
    // is built, and `info` sees it because it refers to the same areas.
    if (info.m_areas.size() >= Conference::RepliesNumber) {
        side.m_info.m_areas.resize(Conference::RepliesNumber - 1);
    }
    BuildConferenceTable(packet);
    ImageBuilder builder;
    builder.Reserve(dat.size(), fti.size() / info.m_ftiLength);
    // Once one message does not fit, the later ones are left out too, even shorter ones. The loops
    // still run on, so damage in the remaining records is counted.
    bool full = false;
    for (const BwMixEntry& entry : ParseMixFile(mix, info.m_mixLength, side.m_damage)) {
        const std::int32_t area = AreaIndex(info, entry.m_areaNumber);
        // The whole MIX entry is passed over: without a conference its messages have no place to
        // go.
        if (area < 0) {
            ++side.m_damage.m_unknownAreas;
            continue;
        }
        for (const BwMessage& message : ParseFtiRecords(fti, info.m_ftiLength, entry.m_ftiOffset,
                                                        entry.m_total, side.m_damage)) {
            const std::string_view text = MessageTextOf(dat, message, side.m_damage);
            const auto block = std::int32_t(builder.NextBlock());
            if (full || !builder.Add(message, std::uint16_t(area), text)) {
                full = true;
                continue;
            }
            if (info.m_areas[std::size_t(area)].IsNetmail()) {
                // Only messages that were added get here, in ascending block order, which
                // NetmailOrigin's binary search depends on.
                side.m_origins.push_back(
                    BwOrigin{block, message.m_origZone, message.m_origNet, message.m_origNode});
            }
        }
    }
    LoadMessageImage(packet, true, builder.TakeImage());
    packet.m_longHeaders = builder.TakeLongFields();
    // Comes last, as it reads both the conference indexes filled from the image and the long
    // headers set just above.
    FillPersonal(packet);
    return 0;
}

int OpenBlueWavePacket(Packet& packet, const std::string& dir) {
    const std::string id = FindBlueWavePacketId(dir);
    if (id.empty()) {
        // Without a mail packet, an UPL file means the user opened a reply packet, which gets its
        // own message and -1. With neither, the result is NoBlueWavePacket and nothing is shown.
        const std::vector<std::string> replies = ListPacketFiles(dir, "*.UPL");
        if (replies.empty()) {
            return NoBlueWavePacket;
        }
        const std::string& name = replies.front();
        ShowMessage(packet.m_owner, Text::BlueWaveReplyPacket, WarningStyle, name.c_str(),
                    PrintableBbsId(name.substr(0, name.rfind('.'))).c_str());
        return -1;
    }
    std::vector<char> files[4];
    const char* extensions[4] = {".INF", ".MIX", ".FTI", ".DAT"};
    for (int i = 0; i < 4; ++i) {
        const std::string path = FindPacketFile(dir, id + extensions[i]);
        // A file that is not found stays an empty vector and is passed on as empty contents.
        if (!path.empty()) {
            ReadWholeFile(path, false, files[i]);
        }
    }
    if (LoadBlueWaveFiles(packet, id, AsView(files[0]), AsView(files[1]), AsView(files[2]),
                          AsView(files[3])) != 0) {
        ShowMessage(packet.m_owner, Text::BlueWaveInfDamaged, WarningStyle, (id + ".INF").c_str(),
                    std::to_string(files[0].size()).c_str());
        return -1;
    }
    // Set after the load, because LoadBlueWaveFiles resets m_bbs and would wipe the date and time.
    packet.m_bbs.m_packetDate =
        FileDate(FindPacketFile(dir, id + ".INF"), packet.m_bbs.m_packetTime);
    return 0;
}

const BwArea* AreaOfConference(const Packet& packet, int conference) {
    const auto& areas = packet.m_blueWave.m_info.m_areas;
    // The lower bound is tested before the subtraction, so the cast to an unsigned size cannot
    // wrap. The pointer returned points into the packet's own area list and lasts only until that
    // list changes.
    if (!packet.m_blueWave.m_present || conference < FirstPacketConference ||
        std::size_t(conference - FirstPacketConference) >= areas.size()) {
        return nullptr;
    }
    return &areas[std::size_t(conference - FirstPacketConference)];
}

bool WantsFidoAddress(const Packet& packet, int conference) {
    const BwArea* area = AreaOfConference(packet, conference);
    // Netmail of network type 1 is left out: UplRecord treats it as Internet mail, which is
    // addressed by name.
    return area != nullptr && area->IsNetmail() && area->m_networkType != 1;
}

const BwOrigin* NetmailOrigin(const Packet& packet, int conference, std::int32_t number) {
    // Zero is what a reply that answers nothing gives as its reference, so it must not match a
    // message.
    if (number <= 0 || conference < 0 || std::size_t(conference) >= packet.m_conferences.size()) {
        return nullptr;
    }
    const std::vector<BwOrigin>& origins = packet.m_blueWave.m_origins;
    for (const std::int32_t block : packet.m_conferences[std::size_t(conference)].m_index) {
        const MessageHeader* header = HeaderAtBlock(packet, packet.m_replies, conference, block);
        if (header == nullptr || ParseDecimalField(header->m_number) != number) {
            continue;
        }
        const auto found = std::lower_bound(
            origins.begin(), origins.end(), block,
            [](const BwOrigin& origin, std::int32_t at) { return origin.m_block < at; });
        // The first message with the number decides. If no origin is kept for its block the answer
        // is nullptr, and later messages with the same number are not tried.
        return found != origins.end() && found->m_block == block ? &*found : nullptr;
    }
    return nullptr;
}

} // namespace zor
