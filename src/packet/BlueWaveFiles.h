// The record files of a Blue Wave mail packet (BBSID.INF, .MIX, .FTI and .DAT) and of its
// reply packet (BBSID.UPL): the layouts as the format documents them, all little-endian and
// packed, and readers that take whole records only and say what a damaged file lost.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// A little-endian 16-bit or 32-bit field.
using LeWord = std::uint8_t[2];
using LeLong = std::uint8_t[4];

std::uint16_t ReadWord(const LeWord& field);
std::uint32_t ReadLong(const LeLong& field);
void PutWord(LeWord& field, std::uint16_t value);
void PutLong(LeLong& field, std::uint32_t value);

// BBSID.INF starts with this header; its area records follow.
struct BwInfHeader {
    std::uint8_t m_version;                // 0: packet level, 3 today
    char m_readerFiles[5][13];             // 1: screens the reader shows
    char m_registration[9];                // 66
    std::uint8_t m_mashType;               // 75
    char m_loginName[43];                  // 76: the name the user logs in with
    char m_aliasName[43];                  // 119: the user's other name
    char m_password[21];                   // 162: each byte + 10; goes back only in BBSID.PDQ
    std::uint8_t m_passwordType;           // 183
    LeWord m_zone, m_net, m_node, m_point; // 184: the board's network address
    char m_sysop[41];                      // 192
    LeWord m_controlFlags;                 // 233: NoConfiguration, NoFileRequests
    char m_systemName[65];                 // 235: the board's name
    std::uint8_t m_maxFileRequests;        // 300
    LeWord m_isQwk;                        // 301
    std::uint8_t m_obsolete[4];            // 303
    LeWord m_userFlags;                    // 307
    char m_keywords[10][21];               // 309
    char m_filters[10][21];                // 519
    char m_macros[3][80];                  // 729
    LeWord m_netmailFlags;                 // 969
    LeWord m_credits;                      // 971
    LeWord m_debits;                       // 973
    std::uint8_t m_canForward;             // 975
    LeWord m_headerLength;                 // 976: this header's size; 0 or less means 1230
    LeWord m_areaLength;                   // 978: an area record's size; 0 or less means 80
    LeWord m_mixLength;                    // 980: a MIX record's size; 0 or less means 14
    LeWord m_ftiLength;                    // 982: an FTI record's size; 0 or less means 186
    std::uint8_t m_usesUplFile;            // 984: the board reads BBSID.UPL replies
    std::uint8_t m_fromToLength;           // 985: longest From/To the board keeps (0: 35)
    std::uint8_t m_subjectLength;          // 986: longest Subject (0: 71)
    char m_packetId[9];                    // 987: the root name of every packet file
    std::uint8_t m_fileListType;           // 996
    std::uint8_t m_autoMacro[3];           // 997
    LeWord m_maxPacketSize;                // 1000
    std::uint8_t m_reserved[228];          // 1002

    enum : std::uint16_t { NoConfiguration = 0x0001, NoFileRequests = 0x0002 };
};
static_assert(sizeof(BwInfHeader) == 1230);

// One message area of BBSID.INF.
struct BwAreaRecord {
    char m_areaNumber[6];       // 0: the board's area number, as text
    char m_echoTag[21];         // 6: the tag that names the area in replies
    char m_title[50];           // 27
    LeWord m_flags;             // 77
    std::uint8_t m_networkType; // 79: 0 FidoNet-style, 1 Internet

    enum : std::uint16_t {
        Scanning = 0x0001, // the user takes this area
        AliasName = 0x0002,
        AnyName = 0x0004,
        Echo = 0x0008,
        Netmail = 0x0010,
        Post = 0x0020, // the user may write here
        NoPrivate = 0x0040,
        NoPublic = 0x0080,
    };
};
static_assert(sizeof(BwAreaRecord) == 80);

// One record of BBSID.MIX for each area with messages in the packet.
struct BwMixRecord {
    char m_areaNumber[6]; // 0: as in the area record
    LeWord m_total;       // 6: messages of the area
    LeWord m_personal;    // 8: of them to the user
    LeLong m_ftiOffset;   // 10: byte offset of the area's first FTI record
};
static_assert(sizeof(BwMixRecord) == 14);

// One message header of BBSID.FTI; an area's headers follow one another.
struct BwFtiRecord {
    char m_from[36];     // 0
    char m_to[36];       // 36
    char m_subject[72];  // 72
    char m_date[20];     // 144: "01 Jan 89 21:05:18" and other board forms
    LeWord m_number;     // 164: the message's number on the board
    LeWord m_replyTo;    // 166: the message this one answers, 0 for none
    LeWord m_replyAt;    // 168: a message that answers this one
    LeLong m_textOffset; // 170: in BBSID.DAT, at the blank that starts the text
    LeLong m_textLength; // 174: bytes from there, the blank included
    LeWord m_flags;      // 178: 0x0001 private
    LeWord m_origZone, m_origNet, m_origNode; // 180: where a netmail came from

    enum : std::uint16_t { Private = 0x0001 };
};
static_assert(sizeof(BwFtiRecord) == 186);

// The header of BBSID.UPL, before one record per reply.
struct BwUplHeader {
    char m_registration[10];      // 0
    char m_version[20];           // 10: each byte + 10
    std::uint8_t m_readerMajor;   // 30
    std::uint8_t m_readerMinor;   // 31
    char m_readerName[80];        // 32
    LeWord m_headerLength;        // 112: 256
    LeWord m_recordLength;        // 114: 320
    char m_loginName[44];         // 116
    char m_aliasName[44];         // 160
    char m_readerTear[16];        // 204: the short reader name for a tear line
    std::uint8_t m_compressType;  // 220
    std::uint8_t m_flags;         // 221
    std::uint8_t m_notRegistered; // 222
    std::uint8_t m_pad[33];       // 223
};
static_assert(sizeof(BwUplHeader) == 256);

// One reply of BBSID.UPL; its text is the file it names, in the same reply packet.
struct BwUplRecord {
    char m_from[36];                                       // 0
    char m_to[36];                                         // 36
    char m_subject[72];                                    // 72
    LeWord m_destZone, m_destNet, m_destNode, m_destPoint; // 144: netmail only
    LeWord m_attributes;                                   // 152
    LeWord m_netmailAttributes;                            // 154
    LeLong m_unixDate;                                     // 156: seconds since 1970
    LeLong m_replyTo;           // 160: the number of the message answered
    char m_fileName[13];        // 164: the text file
    char m_echoTag[21];         // 177: the area, as the INF file tags it
    LeWord m_areaFlags;         // 198: the area's flags, for the reader only
    char m_attachment[13];      // 200
    char m_userArea[6];         // 213: the reader's own
    std::uint8_t m_networkType; // 219
    char m_netDestination[100]; // 220: an Internet address

    enum : std::uint16_t {
        Inactive = 0x0001, // killed: the board skips it
        Private = 0x0002,
        NoEcho = 0x0004,
        HasFile = 0x0008,
        IsNetmail = 0x0010,
        IsReply = 0x0020,
    };
};
static_assert(sizeof(BwUplRecord) == 320);

// The header of BBSID.PDQ, the offline configuration of boards before packet level 3: the
// user's door settings as the INF file gave them, then one BwPdqRecord per area to take.
struct BwPdqHeader {
    char m_keywords[10][21];     // 0
    char m_filters[10][21];      // 210
    char m_macros[3][78];        // 420
    char m_password[21];         // 654: as the INF file holds it
    std::uint8_t m_passwordType; // 675
    LeWord m_flags;              // 676: the INF's user flags, and AreaChanges

    enum : std::uint16_t { AreaChanges = 0x0004 };
};
static_assert(sizeof(BwPdqHeader) == 678);

struct BwPdqRecord {
    char m_echoTag[21];
};
static_assert(sizeof(BwPdqRecord) == 21);

// A text field of a record: up to its first NUL, trailing blanks removed.
template <std::size_t N> std::string RecordText(const char (&field)[N]) {
    std::string text(field, N);
    text.resize(std::string_view(field, N).find('\0') == std::string_view::npos
                    ? N
                    : std::string_view(field, N).find('\0'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}
// `text` into the field, cut to leave a terminating NUL, the rest NULs.
template <std::size_t N> void PutRecordText(char (&field)[N], std::string_view text) {
    std::fill(field, field + N, '\0');
    text.copy(field, std::min(text.size(), N - 1));
}

// `text` into a blank-padded field without terminator (a QWK header's), cut to fit.
template <std::size_t N> void PutBlankPadded(char (&field)[N], std::string_view text) {
    std::fill(field, field + N, ' ');
    text.copy(field, std::min(text.size(), N));
}

struct BwArea {
    std::string m_number;
    std::string m_tag;
    std::string m_title;
    std::uint16_t m_flags = 0;
    std::uint8_t m_networkType = 0;
    bool IsNetmail() const { return (m_flags & BwAreaRecord::Netmail) != 0; }
};

struct BwInfo {
    std::uint8_t m_version = 0;
    std::string m_loginName;
    std::string m_aliasName;
    std::string m_sysop;
    std::string m_systemName;
    std::string m_packetId;
    std::vector<std::string> m_readerFiles; // the screens the board sends, in its order
    std::uint16_t m_controlFlags = 0;
    bool m_usesUpl = false;
    std::size_t m_fromToLength = 35;
    std::size_t m_subjectLength = 71;
    std::size_t m_mixLength = sizeof(BwMixRecord);
    std::size_t m_ftiLength = sizeof(BwFtiRecord);
    std::vector<BwArea> m_areas;
    // The INF's door settings, to go back unchanged with the areas in BBSID.PDQ.
    BwPdqHeader m_doorSettings{};
    // Offline configuration goes back, for area changes: BBSID.OLC from packet level 3, before
    // it BBSID.PDQ.
    bool TakesConfiguration() const { return (m_controlFlags & BwInfHeader::NoConfiguration) == 0; }
    bool TakesOlc() const { return m_version >= 3; }
};

struct BwMixEntry {
    std::string m_areaNumber;
    std::uint16_t m_total = 0;
    std::uint16_t m_personal = 0;
    std::uint32_t m_ftiOffset = 0;
};

struct BwMessage {
    std::string m_from, m_to, m_subject, m_date;
    std::uint16_t m_number = 0;
    std::uint16_t m_replyTo = 0;
    std::uint16_t m_flags = 0;
    std::uint16_t m_origZone = 0, m_origNet = 0, m_origNode = 0;
    std::uint32_t m_textOffset = 0;
    std::uint32_t m_textLength = 0;
};

// What the readers passed over in a damaged packet; all zero for a sound one.
struct BwDamage {
    int m_cutRecords = 0;      // files that end inside a record
    int m_missingMessages = 0; // messages the MIX file counts past the end of the FTI file
    int m_textsOutside = 0;    // messages whose text lies (partly) outside the DAT file
    int m_unknownAreas = 0;    // MIX records of areas the INF file does not list
    bool operator==(const BwDamage&) const = default;
};

// Where a netmail came from: where a reply to it goes.
struct BwOrigin {
    std::int32_t m_block = 0; // the message's header block in the message image
    std::uint16_t m_zone = 0, m_net = 0, m_node = 0;
};

// A FidoNet address, zone:net/node.point.
struct FidoAddress {
    std::uint16_t m_zone = 0, m_net = 0, m_node = 0, m_point = 0;
    bool operator==(const FidoAddress&) const = default;
};

// "zone:net/node" or "zone:net/node.point" (blanks around it allowed), or nothing when the
// text is not of that form or a number is past 65535 (or the zone 0).
std::optional<FidoAddress> ParseFidoAddress(std::string_view text);
// The address as the user types it: the point only when there is one.
std::string FidoAddressText(const FidoAddress& address);

// What the packet model keeps of a Blue Wave mail packet.
struct BwPacketInfo {
    bool m_present = false;
    BwInfo m_info;
    BwDamage m_damage;
    std::vector<BwOrigin> m_origins; // of netmail messages, by block
};

// 0, or -1 when the data is shorter than the header.
int ParseInfFile(std::string_view data, BwInfo& info, BwDamage& damage);
std::vector<BwMixEntry> ParseMixFile(std::string_view data, std::size_t recordLength,
                                     BwDamage& damage);
// The `count` FTI records from `offset`, as far as the file holds them.
std::vector<BwMessage> ParseFtiRecords(std::string_view data, std::size_t recordLength,
                                       std::uint32_t offset, std::uint16_t count, BwDamage& damage);
// The message text within BBSID.DAT, without its leading blank; cut at the file's end.
std::string_view MessageTextOf(std::string_view dat, const BwMessage& message, BwDamage& damage);

// "This Blue Wave packet is damaged: ..." naming each loss, or empty for none.
std::string BwDamageText(const BwDamage& damage);

// A board's date ("01 Jan 89 21:05:18", "Sun 1 Jan 89 21:05", "01-01-89 21:05") as
// MM-DD-YY and HH:MM; false when it is none of these.
bool ParseBwDate(std::string_view text, std::string& date, std::string& time);

} // namespace zor
