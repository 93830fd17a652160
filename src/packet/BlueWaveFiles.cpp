/*
 * Turns the raw bytes of a Blue Wave packet's files into plain structures, and reads and writes
 * the dates and network addresses that go with them. ParseInfFile comes first, because the record
 * lengths it settles are what the MIX and FTI readers step by. A MIX entry then gives the offset
 * and count for ParseFtiRecords, and each message found there gives the offset and length for
 * MessageTextOf. The readers add what they had to pass over to a BwDamage that the caller owns and
 * that they never reset, so one object can gather the losses of a whole packet for BwDamageText.
 */
#include "packet/BlueWaveFiles.h"

#include "resources/StringTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace zor {

namespace {

// A record of `size` bytes read into the layout `T`: a longer record's tail is passed over,
// a shorter one is read as far as it goes (the rest zero).
template <class T> T RecordAt(std::string_view data, std::size_t at, std::size_t size) {
    // The copy is not checked against the end of the data, so callers first make sure that `at +
    // size` lies within it. The layouts consist of byte arrays and single bytes, so copying raw
    // bytes into them raises no question of alignment or byte order.
    T record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, data.data() + at, std::min(size, sizeof record));
    return record;
}

// A size field of the INF header; 0 and anything shorter than the layout mean the layout's.
std::size_t RecordLength(const LeWord& field, std::size_t layout) {
    // With an 80-byte layout, a field of 0 or 60 gives 80, while 100 gives 100 and the last 20
    // bytes of each record go unread. The result is never 0, which the loops stepping by it rely
    // on.
    return std::max<std::size_t>(ReadWord(field), layout);
}

std::string FormatCount(Text id, int count) {
    std::string text = LoadMessageString(id);
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(count));
    }
    return text;
}

// Compares the first three letters without regard to case and gives 1 to 12, or 0 for no month.
// The length test comes first because strncasecmp knows nothing of where the view ends.
int MonthOf(std::string_view name) {
    static constexpr std::array<const char*, 12> months = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t m = 0; m < months.size(); ++m) {
        if (name.size() >= 3 && strncasecmp(name.data(), months[m], 3) == 0) {
            return int(m) + 1;
        }
    }
    return 0;
}

// "01 Jan 89 21:05:18" and "Sun 1 Jan 89 21:05"; false for another form.
bool ReadNamedMonthDate(const std::string& line, int& day, int& month, int& year, int& hour,
                        int& minute) {
    char name[4] = {};
    char weekday[4] = {};
    const bool read =
        std::sscanf(line.c_str(), "%d %3s %d %d:%d", &day, name, &year, &hour, &minute) == 5 ||
        std::sscanf(line.c_str(), "%3s %d %3s %d %d:%d", weekday, &day, name, &year, &hour,
                    &minute) == 6;
    // The month lookup also turns away numeric dates: "01-02-89 21:05" satisfies the first pattern
    // with 1, "-02", -89, 21 and 5, and only the failed lookup of "-02" reveals the wrong form.
    // The output numbers may therefore be filled in even when the result is false.
    month = read ? MonthOf(name) : 0;
    return month != 0;
}

} // namespace

std::uint16_t ReadWord(const LeWord& field) {
    return static_cast<std::uint16_t>(field[0] | (field[1] << 8));
}

std::uint32_t ReadLong(const LeLong& field) {
    // Each byte is widened before the shift; otherwise it would be promoted to a signed int, and a
    // top byte of 0x80 or more would be shifted into the sign bit.
    return std::uint32_t(field[0]) | (std::uint32_t(field[1]) << 8) |
           (std::uint32_t(field[2]) << 16) | (std::uint32_t(field[3]) << 24);
}

void PutWord(LeWord& field, std::uint16_t value) {
    field[0] = static_cast<std::uint8_t>(value & 0xFF);
    field[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLong(LeLong& field, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        field[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

namespace {

// The two sides may differ in width: the INF's macros have 80 bytes and the PDQ's 78, so a longer
// macro is cut to 77 characters and a NUL.
template <std::size_t N, std::size_t M> void CopyFieldTexts(char (&to)[N][M], const auto& from) {
    for (std::size_t i = 0; i < N; ++i) {
        PutRecordText(to[i], RecordText(from[i]));
    }
}

BwPdqHeader DoorSettings(const BwInfHeader& header) {
    BwPdqHeader settings{};
    CopyFieldTexts(settings.m_keywords, header.m_keywords);
    CopyFieldTexts(settings.m_filters, header.m_filters);
    CopyFieldTexts(settings.m_macros, header.m_macros);
    // Copied byte for byte, since the stored bytes are encoded and RecordText could trim an
    // encoded byte that happens to look like a trailing blank.
    std::copy(std::begin(header.m_password), std::end(header.m_password), settings.m_password);
    settings.m_passwordType = header.m_passwordType;
    PutWord(settings.m_flags, ReadWord(header.m_userFlags));
    return settings;
}

} // namespace

int ParseInfFile(std::string_view data, BwInfo& info, BwDamage& damage) {
    // Cleared before the size check, so a failed call leaves default values and nothing from an
    // earlier packet.
    info = BwInfo{};
    if (data.size() < sizeof(BwInfHeader)) {
        return -1;
    }
    const auto header = RecordAt<BwInfHeader>(data, 0, sizeof(BwInfHeader));
    info.m_version = header.m_version;
    info.m_loginName = RecordText(header.m_loginName);
    info.m_aliasName = RecordText(header.m_aliasName);
    info.m_sysop = RecordText(header.m_sysop);
    info.m_systemName = RecordText(header.m_systemName);
    info.m_packetId = RecordText(header.m_packetId);
    for (const auto& name : header.m_readerFiles) {
        if (const std::string file = RecordText(name); !file.empty()) {
            info.m_readerFiles.push_back(file);
        }
    }
    info.m_controlFlags = ReadWord(header.m_controlFlags);
    info.m_usesUpl = header.m_usesUplFile != 0;
    info.m_doorSettings = DoorSettings(header);
    // The reply records hold at most 35 and 71 characters.
    if (header.m_fromToLength != 0) {
        // A stated 20 stays 20 and 50 becomes 35; 0 never gets here and keeps the default from
        // BwInfo.
        info.m_fromToLength = std::min<std::size_t>(header.m_fromToLength, 35);
    }
    if (header.m_subjectLength != 0) {
        info.m_subjectLength = std::min<std::size_t>(header.m_subjectLength, 71);
    }
    info.m_mixLength = RecordLength(header.m_mixLength, sizeof(BwMixRecord));
    info.m_ftiLength = RecordLength(header.m_ftiLength, sizeof(BwFtiRecord));
    const std::size_t headerLength = RecordLength(header.m_headerLength, sizeof(BwInfHeader));
    const std::size_t areaLength = RecordLength(header.m_areaLength, sizeof(BwAreaRecord));
    // Areas start after the header length the file states, not after the known layout, so a longer
    // header is skipped correctly. With lengths of 1230 and 80, a file of 1400 bytes gives two
    // areas, ending at 1390, and the 10 bytes left count as one cut record.
    std::size_t at = headerLength;
    for (; at + areaLength <= data.size(); at += areaLength) {
        const auto record = RecordAt<BwAreaRecord>(data, at, areaLength);
        info.m_areas.push_back(BwArea{RecordText(record.m_areaNumber), RecordText(record.m_echoTag),
                                      RecordText(record.m_title), ReadWord(record.m_flags),
                                      record.m_networkType});
    }
    if (at < data.size() && headerLength <= data.size()) {
        ++damage.m_cutRecords;
    }
    return 0;
}

std::vector<BwMixEntry> ParseMixFile(std::string_view data, std::size_t recordLength,
                                     BwDamage& damage) {
    std::vector<BwMixEntry> entries;
    // Keeps the step above zero and each whole record at least as long as the layout, whatever
    // length the caller passes.
    recordLength = std::max(recordLength, sizeof(BwMixRecord));
    std::size_t at = 0;
    for (; at + recordLength <= data.size(); at += recordLength) {
        const auto record = RecordAt<BwMixRecord>(data, at, recordLength);
        entries.push_back(BwMixEntry{RecordText(record.m_areaNumber), ReadWord(record.m_total),
                                     ReadWord(record.m_personal), ReadLong(record.m_ftiOffset)});
    }
    if (at < data.size()) {
        ++damage.m_cutRecords;
    }
    return entries;
}

std::vector<BwMessage> ParseFtiRecords(std::string_view data, std::size_t recordLength,
                                       std::uint32_t offset, std::uint16_t count,
                                       BwDamage& damage) {
    std::vector<BwMessage> messages;
    recordLength = std::max(recordLength, sizeof(BwFtiRecord));
    std::size_t at = offset;
    for (std::uint16_t i = 0; i < count; ++i, at += recordLength) {
        // The first test must precede the subtraction, which would wrap around for an offset past
        // the end. With 186-byte records, offset 186, count 3 and 500 bytes of data, the record at
        // 186 is read; the one at 372 has only 128 bytes left, so one cut record and two missing
        // messages are counted.
        if (at > data.size() || data.size() - at < recordLength) {
            if (at < data.size()) {
                ++damage.m_cutRecords;
            }
            damage.m_missingMessages += count - i;
            break;
        }
        const auto record = RecordAt<BwFtiRecord>(data, at, recordLength);
        BwMessage message;
        message.m_from = RecordText(record.m_from);
        message.m_to = RecordText(record.m_to);
        message.m_subject = RecordText(record.m_subject);
        message.m_date = RecordText(record.m_date);
        message.m_number = ReadWord(record.m_number);
        message.m_replyTo = ReadWord(record.m_replyTo);
        message.m_flags = ReadWord(record.m_flags);
        message.m_origZone = ReadWord(record.m_origZone);
        message.m_origNet = ReadWord(record.m_origNet);
        message.m_origNode = ReadWord(record.m_origNode);
        message.m_textOffset = ReadLong(record.m_textOffset);
        message.m_textLength = ReadLong(record.m_textLength);
        messages.push_back(std::move(message));
    }
    return messages;
}

std::string_view MessageTextOf(std::string_view dat, const BwMessage& message, BwDamage& damage) {
    const std::size_t offset = message.m_textOffset;
    const std::size_t length = message.m_textLength;
    // Comparing by subtraction avoids adding two lengths taken from the file. For 100 bytes of
    // data, offset 90 and length 20, the text counts as outside once, yet its 10 available bytes
    // are still returned.
    if (offset > dat.size() || dat.size() - offset < length) {
        ++damage.m_textsOutside;
    }
    // substr throws when the offset is past the end, hence the test. The result is a view into
    // `dat`, which must outlive it.
    std::string_view text = offset < dat.size() ? dat.substr(offset, length) : std::string_view();
    // The blank before every text is not part of it.
    if (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    return text;
}

std::string BwDamageText(const BwDamage& damage) {
    std::string losses;
    for (const auto& [count, id] :
         {std::pair{damage.m_cutRecords, Text::BlueWaveCutRecords},
          std::pair{damage.m_missingMessages, Text::BlueWaveMissingMessages},
          std::pair{damage.m_textsOutside, Text::BlueWaveTextsOutside},
          std::pair{damage.m_unknownAreas, Text::BlueWaveUnknownAreas}}) {
        // Only losses that occurred are named, joined by "; ".
        if (count != 0) {
            losses += (losses.empty() ? "" : "; ") + FormatCount(id, count);
        }
    }
    if (losses.empty()) {
        return {};
    }
    std::string text = LoadMessageString(Text::BlueWaveDamaged);
    const std::size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, losses);
}

bool ParseBwDate(std::string_view text, std::string& date, std::string& time) {
    // sscanf needs a terminated string, which a view does not promise; the copy also bounds how
    // much is scanned.
    const std::string line(text.substr(0, 40));
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
    if (!ReadNamedMonthDate(line, day, month, year, hour, minute) &&
        std::sscanf(line.c_str(), "%d-%d-%d %d:%d", &month, &day, &year, &hour, &minute) != 5) {
        return false;
    }
    // `date` and `time` are written only after these checks, so they keep their old values on
    // failure. The limits also hold the printed fields to two digits; a year of 1989 becomes 89 by
    // the remainder.
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59) {
        return false;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d", month, day, year % 100);
    date = buffer;
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", hour, minute);
    time = buffer;
    return true;
}

namespace {

// The decimal number at the start of `text`, taken off it; nothing without a digit or past
// 16 bits.
std::optional<std::uint16_t> TakeAddressPart(std::string_view& text) {
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        value = value * 10 + std::uint32_t(text[digits] - '0');
        // Tested after each digit, so the sum cannot wrap however long the number is: 70000 is
        // refused at its last digit. `text` is then left as it was.
        if (value > 0xFFFF) {
            return std::nullopt;
        }
    }
    text.remove_prefix(digits);
    return digits == 0 ? std::nullopt : std::optional<std::uint16_t>(std::uint16_t(value));
}

// Leaves the text alone when the separator is absent, which lets the caller probe for an optional
// point.
bool TakeSeparator(std::string_view& text, char separator) {
    if (text.empty() || text.front() != separator) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

} // namespace

std::optional<FidoAddress> ParseFidoAddress(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // Each step takes its piece off the front: "2:5020/35.7" shrinks to ":5020/35.7", then
    // "5020/35.7", and so on until nothing is left.
    const auto zone = TakeAddressPart(text);
    if (!zone || *zone == 0 || !TakeSeparator(text, ':')) {
        return std::nullopt;
    }
    const auto net = TakeAddressPart(text);
    if (!net || !TakeSeparator(text, '/')) {
        return std::nullopt;
    }
    const auto node = TakeAddressPart(text);
    if (!node) {
        return std::nullopt;
    }
    FidoAddress address{*zone, *net, *node, 0};
    if (TakeSeparator(text, '.')) {
        const auto point = TakeAddressPart(text);
        if (!point) {
            return std::nullopt;
        }
        address.m_point = *point;
    }
    // Anything left over makes the address invalid, so "2:5020/35x" is refused.
    return text.empty() ? std::optional<FidoAddress>(address) : std::nullopt;
}

std::string FidoAddressText(const FidoAddress& address) {
    std::string text = std::to_string(address.m_zone) + ":" + std::to_string(address.m_net) + "/" +
                       std::to_string(address.m_node);
    // A point of 0 counts as none, so "1:2/3.0" is parsed but written back as "1:2/3".
    return address.m_point != 0 ? text + "." + std::to_string(address.m_point) : text;
}

} // namespace zor
