/*
 * Converts replies between the reply store's QWK form and the files of a Blue Wave reply packet,
 * in both directions. BuildBlueWaveReplyFiles makes an UPL file of one header and a record for
 * each reply, a text file for each record, and a configuration file when the user changed areas;
 * it returns the bytes and writes nothing to disk. ReadBlueWaveReplies goes the other way and
 * rebuilds the store from the UPL and its texts. The store names an area by its index in the
 * packet, the UPL by its tag, so each direction translates between the two.
 */
#include "packet/BlueWaveReplies.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/RecoveryFiles.h"
#include "packet/BlueWavePacket.h"
#include "packet/BodyKludges.h"
#include "packet/MessageFile.h"
#include "packet/QwkText.h"
#include "packet/ShownText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zor {

namespace {

constexpr std::uint8_t ActiveReply = 0xE1;
// The literal is split after the escape because C is a hex digit: in one piece it would be read as
// \x01C, followed by HRS. ReplyText writes this line and StoredReply takes it off again.
constexpr std::string_view Utf8Kludge = "\x01"
                                        "CHRS: UTF-8 4\r\n";
constexpr const char* ReaderName = "ZOR Mail";

// The record's memory as it stands, so this suits only plain structs whose layout is that of the
// file.
template <class T> std::string Bytes(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

template <class T> T Zeroed() {
    T record;
    // Clears the whole object, so fields that are never set go out as zero bytes.
    std::memset(&record, 0, sizeof record);
    return record;
}

// The value from the reply's kludges if there is one, else the header's fixed width field. The
// result is a view into one of the arguments.
std::string_view HeaderField(std::string_view kludge, std::string_view field) {
    return kludge.empty() ? field : kludge;
}

// A header's MM-DD-YY HH:MM, local time, as seconds since 1970; 0 when it holds none.
std::uint32_t UnixDate(const MessageHeader& header) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    if (std::sscanf(header.m_date, "%d-%d-%d", &month, &day, &year) != 3 ||
        std::sscanf(header.m_time, "%d:%d", &hour, &minute) != 2) {
        return 0;
    }
    std::tm local{};
    // Two digit years below 80 belong to the 2000s: 05 gives 2005 and tm_year 105, 95 gives 1995
    // and tm_year 95.
    local.tm_year = (year < 80 ? 2000 + year : 1900 + year) - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // Lets mktime work out whether daylight saving time was in force on that date.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // Covers both mktime's failure value of -1 and dates before 1970, which the unsigned field
    // cannot hold.
    return seconds < 0 ? 0 : std::uint32_t(seconds);
}

// The reply's text as a board reads it: CR LF line ends, without the blocks' fill.
std::string ReplyText(std::string_view stored, const BodyKludges& kludges) {
    std::string out = kludges.m_utf8 ? std::string(Utf8Kludge) : std::string();
    // Skips the kludges at the start of the body; the names and address in them travel in the UPL
    // record instead.
    const std::string_view text = WithoutBlockFill(stored.substr(kludges.m_textStart));
    for (std::size_t at = 0; at < text.size();) {
        const LineBreak found = FindLineBreak(text, at, kludges.m_utf8);
        out.append(text.substr(at, found.m_end - at));
        // A line that runs to the end of the text gets no line end, so "a", a line break and "b"
        // become "a", CR LF, "b" with nothing after it.
        if (found.m_end < text.size()) {
            out += "\r\n";
        }
        at = found.m_next;
    }
    return out;
}

// Where a netmail reply goes: the address typed for it, else where the message it answers
// came from.
std::optional<FidoAddress> NetmailDestination(const Packet& packet, const MessageHeader& reply,
                                              const BodyKludges& kludges) {
    // A typed address is final: if it does not parse, the reply goes without one and does not fall
    // back to the origin of the answered message.
    if (!kludges.m_address.empty()) {
        return ParseFidoAddress(kludges.m_address);
    }
    // The reply's conference number is an area index, so FirstPacketConference is added to get the
    // row in the conference table.
    const BwOrigin* origin = NetmailOrigin(packet, FirstPacketConference + reply.ConferenceNumber(),
                                           ParseDecimalField(reply.m_reference));
    // The point is 0, since the stored origin has only zone, net and node.
    return origin ? std::optional<FidoAddress>({origin->m_zone, origin->m_net, origin->m_node, 0})
                  : std::nullopt;
}

// One UPL record for a reply. The From, To and Subject are cut to the lengths the board gave in
// its INF file. The attribute bits are gathered on the way and written once near the end, so a new
// bit has to be added before that write.
BwUplRecord UplRecord(const Packet& packet, const MessageHeader& header, const BwArea& area,
                      const BodyKludges& kludges, const std::string& fileName) {
    const BwInfo& info = packet.m_blueWave.m_info;
    auto record = Zeroed<BwUplRecord>();
    const std::string_view to = HeaderField(kludges.m_to, FieldText(header.m_to));
    PutRecordText(
        record.m_from,
        HeaderField(kludges.m_from, FieldText(header.m_from)).substr(0, info.m_fromToLength));
    PutRecordText(record.m_subject, HeaderField(kludges.m_subject, FieldText(header.m_subject))
                                        .substr(0, info.m_subjectLength));
    std::uint16_t attributes = 0;
    // Both marks mean a private message; StoredReply gives back only '*'.
    if (header.m_status == '*' || header.m_status == '+') {
        attributes |= BwUplRecord::Private;
    }
    const std::int32_t answered = ParseDecimalField(header.m_reference);
    if (answered > 0) {
        attributes |= BwUplRecord::IsReply;
        PutLong(record.m_replyTo, std::uint32_t(answered));
    }
    const bool internetMail = area.IsNetmail() && area.m_networkType == 1;
    // Internet mail is addressed by its destination field alone.
    if (internetMail) {
        PutRecordText(record.m_netDestination, to);
    } else {
        PutRecordText(record.m_to, to.substr(0, info.m_fromToLength));
    }
    if (area.IsNetmail()) {
        attributes |= BwUplRecord::IsNetmail;
    }
    // The address is looked up for every reply but written only for netmail that is not Internet
    // mail. In other records the four destination words stay zero, and StoredReply reads zone 0 as
    // no address.
    if (const std::optional<FidoAddress> address = NetmailDestination(packet, header, kludges);
        address && area.IsNetmail() && !internetMail) {
        PutWord(record.m_destZone, address->m_zone);
        PutWord(record.m_destNet, address->m_net);
        PutWord(record.m_destNode, address->m_node);
        PutWord(record.m_destPoint, address->m_point);
    }
    PutWord(record.m_attributes, attributes);
    PutLong(record.m_unixDate, UnixDate(header));
    PutRecordText(record.m_fileName, fileName);
    PutRecordText(record.m_echoTag, area.m_tag);
    // The area's flags and network type are copied from the INF file as the board sent them.
    PutWord(record.m_areaFlags, area.m_flags);
    record.m_networkType = area.m_networkType;
    return record;
}

BwUplHeader UplHeader(const Packet& packet) {
    auto header = Zeroed<BwUplHeader>();
    // The version is stored with 10 added to each character.
    const std::string version = "1.0";
    // "1.0" becomes ";8:", as '1' is 49 + 10 = 59, '.' is 46 + 10 = 56 and '0' is 48 + 10 = 58.
    for (std::size_t i = 0; i < version.size(); ++i) {
        header.m_version[i] = static_cast<char>(version[i] + 10);
    }
    header.m_readerMajor = 1;
    PutRecordText(header.m_readerName, ReaderName);
    // A reader of the UPL steps by these two lengths, as ReadBlueWaveReplies does, so they must be
    // the sizes really written.
    PutWord(header.m_headerLength, sizeof(BwUplHeader));
    PutWord(header.m_recordLength, sizeof(BwUplRecord));
    PutRecordText(header.m_loginName, packet.m_blueWave.m_info.m_loginName);
    PutRecordText(header.m_aliasName, packet.m_blueWave.m_info.m_aliasName);
    PutRecordText(header.m_readerTear, ReaderName);
    return header;
}

// The text file's name for the reply at `position`: 8.3, as DOS doors read them.
std::string TextFileName(std::size_t position) {
    char name[32];
    // Position 0 gives ZR000001.TXT. Two letters and six digits fill the eight characters of the
    // name, up to position 999998.
    std::snprintf(name, sizeof name, "ZR%06zu.TXT", position + 1);
    return name;
}

std::int32_t AreaByTag(const BwInfo& info, std::string_view tag) {
    for (std::size_t i = 0; i < info.m_areas.size(); ++i) {
        const std::string& own = info.m_areas[i].m_tag;
        // Lengths are compared first, so strncasecmp stays inside the view, which need not be
        // terminated, and a tag never matches a longer one that begins with it.
        if (own.size() == tag.size() && strncasecmp(own.data(), tag.data(), own.size()) == 0) {
            return std::int32_t(i);
        }
    }
    return -1;
}

// A QWK date and time of seconds since 1970, local time.
void PutUnixDate(RawMessageHeader& raw, std::uint32_t seconds) {
    const std::time_t at = seconds;
    std::tm local{};
    localtime_r(&at, &local);
    PutBlankPadded(raw.m_date, QwkDate(local));
    PutBlankPadded(raw.m_time, QwkTime(local));
}

// One reply of BBSID.UPL as the reply store keeps it: the header, then the body blocks.
std::string StoredReply(const BwUplRecord& record, std::uint16_t area, std::string_view text) {
    // Only a kludge at the very start of the text counts. It is removed here and its meaning
    // passed on as the flag to BuildReplyKludges.
    const bool utf8 = text.starts_with(Utf8Kludge);
    if (utf8) {
        text.remove_prefix(Utf8Kludge.size());
    }
    // Internet mail has its recipient in the destination field and an empty To, as UplRecord
    // writes it, so the destination stands in.
    const std::string to = RecordText(record.m_to).empty() ? RecordText(record.m_netDestination)
                                                           : RecordText(record.m_to);
    const std::string from = RecordText(record.m_from);
    const std::string subject = RecordText(record.m_subject);
    const bool netmail = (ReadWord(record.m_attributes) & BwUplRecord::IsNetmail) != 0;
    const FidoAddress destination{ReadWord(record.m_destZone), ReadWord(record.m_destNet),
                                  ReadWord(record.m_destNode), ReadWord(record.m_destPoint)};
    const std::string address =
        netmail && destination.m_zone != 0 ? FidoAddressText(destination) : std::string();
    std::string body = BuildReplyKludges(to, from, subject, utf8, address);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            body += QwkLineEnd;
            // Steps over the LF of a CR LF pair, so the pair makes one line end.
            i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 1 : 0;
        } else {
            body += text[i];
        }
    }
    // Leaves at least one blank at the end: an empty body takes one block, and a body of exactly
    // BlockSize bytes takes two.
    const std::size_t blocks = body.size() / BlockSize + 1;
    body.resize(blocks * BlockSize, ' ');
    RawMessageHeader raw;
    std::memset(&raw, ' ', sizeof raw);
    const std::uint16_t attributes = ReadWord(record.m_attributes);
    raw.m_status = (attributes & BwUplRecord::Private) != 0 ? '*' : ' ';
    // In a stored reply the number field holds the area index, the same value as the two
    // conference bytes below.
    PutBlankPadded(raw.m_number, std::to_string(area));
    PutUnixDate(raw, ReadLong(record.m_unixDate));
    PutBlankPadded(raw.m_to, to);
    PutBlankPadded(raw.m_from, from);
    PutBlankPadded(raw.m_subject, subject);
    const std::uint32_t answered = ReadLong(record.m_replyTo);
    PutBlankPadded(raw.m_reference, answered != 0 ? std::to_string(answered) : "0");
    PutBlankPadded(raw.m_blocks, std::to_string(blocks + 1));
    raw.m_active = ActiveReply;
    raw.m_conference[0] = static_cast<std::uint8_t>(area & 0xFF);
    raw.m_conference[1] = static_cast<std::uint8_t>(area >> 8);
    raw.m_extra[0] = raw.m_extra[1] = 0;
    // The body is a whole number of blocks, so replies can be put one after another in the store.
    return Bytes(raw) + body;
}

// The areas the user takes after the adds and drops, in table order.
std::vector<const BwArea*> TakenAreas(const Packet& packet) {
    std::vector<const BwArea*> taken;
    for (std::size_t k = FirstPacketConference; k < packet.m_conferences.size(); ++k) {
        const Conference& conference = packet.m_conferences[k];
        const BwArea* area = AreaOfConference(packet, int(k));
        if (area != nullptr &&
            ((conference.m_subscribed && (conference.m_flags & Conference::DropRequested) == 0) ||
             (conference.m_flags & Conference::AddRequested) != 0)) {
            taken.push_back(area);
        }
    }
    return taken;
}

} // namespace

std::string ReplyPacketName(const Packet& packet) {
    return packet.m_bbs.m_bbsId + (packet.m_blueWave.m_present ? ".NEW" : ".REP");
}

std::string BuildOfflineConfiguration(const Packet& packet) {
    // Lists the full set of areas the user wants, not the changes. An area tagged GEN gets a [GEN]
    // section, and a dropped area is simply absent.
    std::string text = "[Global Mail Host Configuration]\r\nAreaChanges = ON\r\n\r\n";
    for (const BwArea* area : TakenAreas(packet)) {
        text += "[" + area->m_tag + "]\r\nScan = All\r\n\r\n";
    }
    return text;
}

std::string BuildPdqConfiguration(const Packet& packet) {
    // Works on a copy of the door settings from the INF file, so the board's other settings go
    // back as they came and only the AreaChanges bit is added.
    BwPdqHeader header = packet.m_blueWave.m_info.m_doorSettings;
    PutWord(header.m_flags, ReadWord(header.m_flags) | BwPdqHeader::AreaChanges);
    std::string bytes = Bytes(header);
    for (const BwArea* area : TakenAreas(packet)) {
        auto record = Zeroed<BwPdqRecord>();
        PutRecordText(record.m_echoTag, area->m_tag);
        bytes += Bytes(record);
    }
    return bytes;
}

std::vector<ReplyPacketFile> BuildBlueWaveReplyFiles(const Packet& packet) {
    const std::string& id = packet.m_bbs.m_bbsId;
    // The UPL file must stay first in the list, since the loop adds each record to files.front().
    std::vector<ReplyPacketFile> files{{id + ".UPL", Bytes(UplHeader(packet))}};
    const std::vector<std::int32_t>& index = packet.m_conferences[RepliesConference].m_index;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const MessageHeader* header =
            HeaderAtBlock(packet, packet.m_replies, RepliesConference, index[i]);
        const BwArea* area =
            header ? AreaOfConference(packet, FirstPacketConference + header->ConferenceNumber())
                   : nullptr;
        // A reply whose header or area is not found gets neither a record nor a text file. The
        // names still follow the position in the index, so a gap is left: with the second of three
        // skipped, ZR000001.TXT and ZR000003.TXT remain.
        if (area == nullptr) {
            continue;
        }
        const std::string_view stored = MessageTextIn(packet.m_replies, *header);
        const BodyKludges kludges = ReadBodyKludges(stored);
        const std::string name = TextFileName(i);
        // The record and the text file must carry the same name, as it is the only link between
        // them. The first file is fetched anew each time because push_back can move the list.
        files.front().m_bytes += Bytes(UplRecord(packet, *header, *area, kludges, name));
        files.push_back({name, ReplyText(stored, kludges)});
    }
    const BwInfo& info = packet.m_blueWave.m_info;
    if (packet.m_membershipChanged && info.TakesConfiguration()) {
        // The OLC form is preferred when the board takes it; PDQ is used otherwise.
        files.push_back(info.TakesOlc()
                            ? ReplyPacketFile{id + ".OLC", BuildOfflineConfiguration(packet)}
                            : ReplyPacketFile{id + ".PDQ", BuildPdqConfiguration(packet)});
    }
    return files;
}

int ReadBlueWaveReplies(const Packet& packet, const std::string& dir, std::vector<char>& replies) {
    std::vector<char> upl;
    const std::string path = FindPacketFile(dir, packet.m_bbs.m_bbsId + ".UPL");
    // On this failure `replies` is left as the caller passed it; it is replaced only once a full
    // header has been read.
    if (path.empty() || ReadWholeFile(path, false, upl) != 0 || upl.size() < sizeof(BwUplHeader)) {
        return -1;
    }
    BwUplHeader header;
    std::memcpy(&header, upl.data(), sizeof header);
    // Lengths below the known structs are raised to their sizes, so each copy of a record stays
    // inside the file and the loop moves on even when the header says 0. Larger lengths are kept,
    // and the extra bytes of each record are passed over.
    const std::size_t headerLength =
        std::max<std::size_t>(ReadWord(header.m_headerLength), sizeof(BwUplHeader));
    const std::size_t recordLength =
        std::max<std::size_t>(ReadWord(header.m_recordLength), sizeof(BwUplRecord));
    // The store begins with the reply file's first block, ahead of the replies themselves.
    const std::string first = ReplyFileFirstBlock(packet.m_bbs.m_bbsId);
    replies.assign(first.begin(), first.end());
    // An incomplete record at the end is ignored: a header, two records and five bytes more give
    // two replies.
    for (std::size_t at = headerLength; at + recordLength <= upl.size(); at += recordLength) {
        BwUplRecord record;
        std::memcpy(&record, upl.data() + at, sizeof record);
        const std::int32_t area = AreaByTag(packet.m_blueWave.m_info, RecordText(record.m_echoTag));
        std::vector<char> text;
        const std::string textPath = FindPacketFile(dir, RecordText(record.m_fileName));
        // A record is passed over when its tag is not among the packet's areas, it is marked
        // inactive, or its text cannot be found or read. The other replies still load and the
        // result is still 0.
        if (area < 0 || (ReadWord(record.m_attributes) & BwUplRecord::Inactive) != 0 ||
            textPath.empty() || ReadWholeFile(textPath, false, text) != 0) {
            continue;
        }
        const std::string stored =
            StoredReply(record, std::uint16_t(area), std::string_view(text.data(), text.size()));
        replies.insert(replies.end(), stored.begin(), stored.end());
    }
    return 0;
}

} // namespace zor
