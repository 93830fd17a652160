/*
 * Checks the parsers that turn the INF, MIX, FTI and DAT files of a Blue Wave packet into records,
 * on bytes built in memory. The data leads from one file to the next: the INF header gives the
 * record lengths, a MIX entry gives an offset and a count into the FTI file, and an FTI record
 * gives an offset and a length into the DAT file. A BwDamage passed from call to call adds up what
 * was lost. The date and address readers work on plain strings and need no packet.
 */
#include "packet/BlueWaveFiles.h"

#include "BlueWaveTestSupport.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

using test::BuildBlueWave;
using test::SampleAreas;

TEST(BlueWaveFilesTest, InfFileGivesTheBoardTheUserAndTheAreas) {
    const test::BwTestFiles files =
        BuildBlueWave(SampleAreas(), "Demo User", "Demo", BwInfHeader::NoConfiguration);
    BwInfo info;
    BwDamage damage;
    ASSERT_EQ(ParseInfFile(files.inf, info, damage), 0);
    EXPECT_EQ(info.m_version, 3);
    EXPECT_EQ(info.m_loginName, "Demo User");
    EXPECT_EQ(info.m_aliasName, "Demo");
    EXPECT_EQ(info.m_systemName, "Wave Test BBS");
    EXPECT_EQ(info.m_packetId, "WAVETEST");
    EXPECT_TRUE(info.m_usesUpl);
    EXPECT_FALSE(info.TakesConfiguration());
    ASSERT_EQ(info.m_areas.size(), 3u);
    EXPECT_EQ(info.m_areas[0].m_tag, "GENERAL");
    EXPECT_EQ(info.m_areas[0].m_title, "General chat");
    EXPECT_FALSE(info.m_areas[0].IsNetmail());
    EXPECT_EQ(info.m_areas[2].m_number, "NET");
    EXPECT_TRUE(info.m_areas[2].IsNetmail());
    EXPECT_EQ(damage, BwDamage{});
}

TEST(BlueWaveFilesTest, LongerRecordsThanTheLayoutArePassedOverByTheirSizeFields) {
    test::BwTestFiles files = BuildBlueWave(SampleAreas());
    // Each area record grows by 4 bytes, as the header's size field says.
    auto header = test::ZeroRecord<BwInfHeader>();
    std::memcpy(&header, files.inf.data(), sizeof header);
    // The layout's 80 bytes plus the 4 added below. A parser that stepped by its own record size
    // would start the second area 4 bytes early and the third 8, which the tag check on the last
    // area would show.
    PutWord(header.m_areaLength, 84);
    std::string inf = test::RecordBytes(header);
    for (std::size_t at = sizeof header; at < files.inf.size(); at += sizeof(BwAreaRecord)) {
        inf += files.inf.substr(at, sizeof(BwAreaRecord)) + "XXXX";
    }
    BwInfo info;
    BwDamage damage;
    ASSERT_EQ(ParseInfFile(inf, info, damage), 0);
    ASSERT_EQ(info.m_areas.size(), 3u);
    EXPECT_EQ(info.m_areas[2].m_tag, "NETMAIL");
    EXPECT_EQ(damage, BwDamage{});
}

TEST(BlueWaveFilesTest, MixAndFtiRecordsLeadToEachText) {
    const test::BwTestFiles files = BuildBlueWave(SampleAreas());
    BwDamage damage;
    const std::vector<BwMixEntry> mix = ParseMixFile(files.mix, sizeof(BwMixRecord), damage);
    ASSERT_EQ(mix.size(), 2u); // the empty area has none
    EXPECT_EQ(mix[0].m_areaNumber, "1");
    EXPECT_EQ(mix[0].m_total, 2);
    EXPECT_EQ(mix[1].m_areaNumber, "NET");
    const std::vector<BwMessage> messages =
        ParseFtiRecords(files.fti, sizeof(BwFtiRecord), mix[0].m_ftiOffset, mix[0].m_total, damage);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].m_from, "Christopher Alexander Longname-Smit");
    EXPECT_EQ(messages[1].m_number, 102);
    EXPECT_EQ(messages[1].m_replyTo, 101);
    EXPECT_EQ(MessageTextOf(files.dat, messages[1], damage), "First line\r\nSecond line\r\n");
    const std::vector<BwMessage> netmail =
        ParseFtiRecords(files.fti, sizeof(BwFtiRecord), mix[1].m_ftiOffset, 1, damage);
    ASSERT_EQ(netmail.size(), 1u);
    EXPECT_EQ(netmail[0].m_origNet, 234);
    EXPECT_EQ(damage, BwDamage{});
}

// What each kind of damage costs: the records that are whole are still read.
TEST(BlueWaveFilesTest, DamagedRecordsAreCountedAndPassedOver) {
    const test::BwTestFiles sound = BuildBlueWave(SampleAreas());
    struct Case {
        const char* name;
        std::string inf, mix, fti, dat;
        // The counts are independent of one another. An INF file cut in its last area leaves 2
        // areas, yet both MIX entries and all 3 messages are still read, because those parsers are
        // not given the area list. A MIX file cut by 3 bytes loses an entry, and the message
        // behind it is then not looked for, so it does not count as missing.
        std::size_t areas, mixEntries, messages;
        BwDamage damage;
    };
    const std::size_t ftiSize = sizeof(BwFtiRecord);
    // The first three numbers of BwDamage count cut records, missing messages and texts outside
    // the DAT file. An FTI file 5 bytes short gives {1, 1, 0, 0}: its last record is cut, and the
    // message that the MIX file counted there is missing too. With one FTI record left, the first
    // area's second message and the netmail are both missing, hence 2.
    const Case cases[] = {
        {"INF cut inside an area", sound.inf.substr(0, sound.inf.size() - 10), sound.mix, sound.fti,
         sound.dat, 2, 2, 3, BwDamage{1, 0, 0, 0}},
        {"MIX cut inside a record", sound.inf, sound.mix.substr(0, sound.mix.size() - 3), sound.fti,
         sound.dat, 3, 1, 2, BwDamage{1, 0, 0, 0}},
        {"FTI cut inside the last record", sound.inf, sound.mix,
         sound.fti.substr(0, sound.fti.size() - 5), sound.dat, 3, 2, 2, BwDamage{1, 1, 0, 0}},
        {"FTI ends before the counted records", sound.inf, sound.mix, sound.fti.substr(0, ftiSize),
         sound.dat, 3, 2, 1, BwDamage{0, 2, 0, 0}},
        {"DAT cut short", sound.inf, sound.mix, sound.fti, sound.dat.substr(0, 20), 3, 2, 3,
         BwDamage{0, 0, 2, 0}},
        {"DAT empty", sound.inf, sound.mix, sound.fti, "", 3, 2, 3, BwDamage{0, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BwInfo info;
        BwDamage damage;
        ASSERT_EQ(ParseInfFile(c.inf, info, damage), 0);
        EXPECT_EQ(info.m_areas.size(), c.areas);
        // The record lengths come from the INF header, so ParseInfFile has to run first.
        const std::vector<BwMixEntry> mix = ParseMixFile(c.mix, info.m_mixLength, damage);
        EXPECT_EQ(mix.size(), c.mixEntries);
        std::size_t messages = 0;
        for (const BwMixEntry& entry : mix) {
            for (const BwMessage& message : ParseFtiRecords(
                     c.fti, info.m_ftiLength, entry.m_ftiOffset, entry.m_total, damage)) {
                ++messages;
                const std::string_view text = MessageTextOf(c.dat, message, damage);
                EXPECT_LE(text.size(), c.dat.size());
            }
        }
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(damage, c.damage);
        EXPECT_FALSE(BwDamageText(damage).empty());
    }
}

TEST(BlueWaveFilesTest, OffsetsPastTheFilesEndReadNothing) {
    const test::BwTestFiles sound = BuildBlueWave(SampleAreas());
    BwDamage damage;
    // An offset near the top of the 32-bit range, where adding a length in 32 bits would wrap:
    // 0xFFFFFFF0 + 0x20 gives 0x10, which looks like a valid position. All 3 counted records must
    // come out as missing instead.
    EXPECT_TRUE(ParseFtiRecords(sound.fti, sizeof(BwFtiRecord), 0xFFFFFFF0u, 3, damage).empty());
    EXPECT_EQ(damage.m_missingMessages, 3);
    BwMessage message;
    message.m_textOffset = 0xFFFFFFF0u;
    message.m_textLength = 0x7FFFFFFFu;
    EXPECT_TRUE(MessageTextOf(sound.dat, message, damage).empty());
    EXPECT_EQ(damage.m_textsOutside, 1);
    message.m_textOffset = 1; // the first text's blank, which is not part of it
    // The length is still far too large, so the text stops at the end of the file. Byte 0 lies
    // before the offset and byte 1 is the blank that is dropped, which leaves the size minus 2.
    EXPECT_EQ(MessageTextOf(sound.dat, message, damage).size(), sound.dat.size() - 2);
}

TEST(BlueWaveFilesTest, InfShorterThanItsHeaderIsRefused) {
    const test::BwTestFiles sound = BuildBlueWave(SampleAreas());
    BwInfo info;
    BwDamage damage;
    EXPECT_EQ(ParseInfFile(sound.inf.substr(0, sizeof(BwInfHeader) - 1), info, damage), -1);
    EXPECT_EQ(ParseInfFile("", info, damage), -1);
    EXPECT_TRUE(info.m_areas.empty());
}

TEST(BlueWaveFilesTest, BoardDatesBecomeHeaderDates) {
    // The result is month-day-year with two digits each, and a time without seconds. A weekday in
    // front is dropped and a single-digit day padded, so "Sun 3 Feb 26 07:30" gives 02-03-26. A
    // purely numeric date is read with the month first.
    const struct {
        const char* text;
        const char* date;
        const char* time;
    } cases[] = {
        {"01 Jan 89 21:05:18", "01-01-89", "21:05"},
        {"Sun 3 Feb 26 07:30", "02-03-26", "07:30"},
        {"12-24-25 23:59", "12-24-25", "23:59"},
        {"24 Dec 2025 08:00:00", "12-24-25", "08:00"},
    };
    for (const auto& c : cases) {
        std::string date, time;
        ASSERT_TRUE(ParseBwDate(c.text, date, time)) << c.text;
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
    for (const char* bad :
         {"", "yesterday", "32 Jan 89 10:00", "01 Foo 89 10:00", "01 Jan 89 25:00"}) {
        std::string date, time;
        EXPECT_FALSE(ParseBwDate(bad, date, time)) << bad;
    }
}

TEST(BlueWaveFilesTest, FidoAddressesAreReadOnlyInTheirForm) {
    // A missing point reads as 0, and blanks are passed over at either end but not inside. Each
    // part has to fit 16 bits, so 65535 is taken and 65536 refused, and zone 0 is refused as well.
    const struct {
        const char* text;
        std::optional<FidoAddress> address;
    } cases[] = {{"1:234/56", FidoAddress{1, 234, 56, 0}},
                 {" 2:345/678.9 ", FidoAddress{2, 345, 678, 9}},
                 {"65535:65535/65535.65535", FidoAddress{65535, 65535, 65535, 65535}},
                 {"", std::nullopt},
                 {"1:234", std::nullopt},
                 {"1:234/", std::nullopt},
                 {"0:234/56", std::nullopt},
                 {"1:234/56.", std::nullopt},
                 {"1:234/56x", std::nullopt},
                 {"1:65536/1", std::nullopt},
                 {"1/234:56", std::nullopt},
                 {"-1:234/56", std::nullopt},
                 {"1:2 34/56", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseFidoAddress(c.text), c.address) << c.text;
    }
    // Point 0 is left out of the text, and reading that text gives 0 again.
    EXPECT_EQ(FidoAddressText({1, 234, 56, 0}), "1:234/56");
    EXPECT_EQ(FidoAddressText({2, 345, 678, 9}), "2:345/678.9");
}

} // namespace
} // namespace zor
