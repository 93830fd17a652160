/*
 * Checks the readers of CONTROL.DAT and DOOR.ID, mostly against texts built in memory.
 * ParseControlText fills a Packet line by line and returns 0 or a negative code; what it leaves in
 * m_controlReport is turned into a sentence for the user by ControlFailureText or
 * ControlRepairText. The report therefore has to be read after the parse and from the same packet.
 * Damage that can be read around gives code 0 and a repair text instead of a failure. The DOOR.ID
 * tests fill a DoorInfo, where lines that fit no known form are passed over.
 */
#include "PacketTestSupport.h"
#include "packet/ControlFile.h"
#include "packet/Packet.h"

#include <gtest/gtest.h>

using namespace zor;
using namespace zor::test;

namespace {

const std::string kHeaderLines = "BBS\nCity\nPhone\nSysop\n0,MYBBS\n01-02-26,10:00\nUser\n";

struct ControlCase {
    // Also becomes part of the GoogleTest name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    std::string text;
    // 0 when the text is accepted, otherwise the negative code of the line or field that failed.
    int code;
    const char* stop; // where the reader stopped, as the user is told
};
// Test names show the case's name, not its bytes.
void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

class ControlFileCodeTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlFileCodeTest, StopsAtTheFirstBadLineWithItsCodeAndSaysWhere) {
    Packet packet;
    EXPECT_EQ(ParseControlText(packet, GetParam().text), GetParam().code);
    // An accepted text has no stopping place, so its empty stop is not compared.
    if (GetParam().code != 0) {
        EXPECT_EQ(ControlFailureText(packet.m_controlReport), GetParam().stop);
    }
}

const char* const kBadNumber = "Line 12 should hold a conference number from 0 to 65533.";

INSTANTIATE_TEST_SUITE_P(
    Lines, ControlFileCodeTest,
    ::testing::Values(
        ControlCase{"Empty", "", -2,
                    "Line 1 should hold the name of the BBS, but the file is empty."},
        ControlCase{"OnlyName", "BBS\n", -3,
                    "Line 2 should hold the city of the BBS, but the file ends after line 1."},
        ControlCase{"ThreeLines", "BBS\nCity\nPhone\n", -5,
                    "Line 4 should hold the name of the sysop, but the file ends after line 3."},
        ControlCase{"EndsAfterLine4", "BBS\nCity\nPhone\nSysop\n", -6,
                    "Line 5 should hold the registration number and the BBS id, but the file "
                    "ends after line 4."},
        ControlCase{"EmptyLine5", "BBS\nCity\nPhone\nSysop\n,,\n", -7,
                    "Line 5 should hold the registration number and the BBS id."},
        ControlCase{"Line5OnlyBbsId", "BBS\nCity\nPhone\nSysop\nMYBBS\n", -8,
                    "Line 5 should hold the BBS id after the registration number."},
        ControlCase{"NoLine6", "BBS\nCity\nPhone\nSysop\n0,MYBBS\n", -9,
                    "Line 6 should hold the date and time of the packet, but the file ends after "
                    "line 5."},
        ControlCase{"Line6OneField", "BBS\nCity\nPhone\nSysop\n0,X\n01-02-26\n", -11,
                    "Line 6 should hold the time of the packet after its date."},
        ControlCase{"NoUser", "BBS\nCity\nPhone\nSysop\n0,X\n01-02-26,10:00\n", -12,
                    "Line 7 should hold the name of the user, but the file ends after line 6."},
        ControlCase{"NoCount", kHeaderLines + "\n0\n1\n", -14,
                    "Line 11 should hold the number of conferences, but the file ends after "
                    "line 10."},
        ControlCase{"EndsAfterUser", kHeaderLines, -14,
                    "Line 11 should hold the number of conferences, but the file ends after "
                    "line 7."},
        ControlCase{"TooManyConferences", kHeaderLines + "\n0\n1\n40000\n", -13,
                    "Line 11 should hold the number of conferences, from -1 to 32764."},
        ControlCase{"NegativeCount", kHeaderLines + "\n0\n1\n-5\n", -13,
                    "Line 11 should hold the number of conferences, from -1 to 32764."},
        ControlCase{"NumberLineMissing", kHeaderLines + "\n0\n1\n1\n0\nMain\n", -15,
                    "Line 14 should hold a conference number from 0 to 65533, but the file ends "
                    "after line 13."},
        ControlCase{"NameLineMissing", kHeaderLines + "\n0\n1\n0\n0\n", -16,
                    "Line 13 should hold the name of conference 0, but the file ends after "
                    "line 12."},
        ControlCase{"NameOfAListOfNamesMissing", kHeaderLines + "\n0\n1\n1\nMain\n", -16,
                    "Line 13 should hold the name of conference 1, but the file ends after "
                    "line 12."},
        // Numbers that would alias Personal (65535), Replies (65534) or, cut to 16 bits,
        // another conference.
        ControlCase{"NumberMinusOne", kHeaderLines + "\n0\n1\n0\n-1\nA\n", -15, kBadNumber},
        ControlCase{"NumberOfPersonal", kHeaderLines + "\n0\n1\n0\n65535\nA\n", -15, kBadNumber},
        ControlCase{"NumberOfReplies", kHeaderLines + "\n0\n1\n0\n65534\nA\n", -15, kBadNumber},
        ControlCase{"NumberPast16Bits", kHeaderLines + "\n0\n1\n0\n70000\nA\n", -15, kBadNumber},
        ControlCase{"HighestNumber", kHeaderLines + "\n0\n1\n0\n65533\nA\n", 0, ""},
        ControlCase{"NonNumericCountReadsZero", kHeaderLines + "\n0\n1\nxx\n0\nA\n", 0, ""},
        ControlCase{"NoConferences", kHeaderLines + "\n0\n1\n-1\n", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlFileTest, RepairsAreReadOnAndNamed) {
    const struct {
        const char* name;
        std::string lines; // after line 10
        // Number and name in file order, without the fixed entries at the head of the table.
        std::vector<std::pair<int, std::string>> conferences;
        // Taken from the lines right after the last conference; a text that ends earlier leaves
        // the rest empty.
        std::string welcome, news, goodbye;
        // The whole sentence for the user, empty when nothing was repaired. Several repairs are
        // joined by semicolons in line order.
        std::string repaired;
    } cases[] = {
        {"names only",
         "1\nMain Board\nGeneral\nHELLO\nNEWS\n",
         {{0, "Main Board"}, {1, "General"}},
         "HELLO",
         "NEWS",
         "",
         "CONTROL.DAT was repaired: from line 12 the conferences are listed by name only and "
         "are numbered from 0 in order."},
        {"names only, a name that starts with digits",
         "0\n2600 Club\n",
         {{0, "2600 Club"}},
         "",
         "",
         "",
         "CONTROL.DAT was repaired: from line 12 the conferences are listed by name only and "
         "are numbered from 0 in order."},
        {"count and a later number not numbers",
         "1x\n5\nFive\nx7\nSeven\n",
         {{5, "Five"}, {0, "Seven"}},
         "",
         "",
         "",
         "CONTROL.DAT was repaired: line 11 is not a number and is read as 1; line 14 is not a "
         "number and is read as 0."},
        {"nothing to repair", "0\n 12\nTwelve\nW\n", {{12, "Twelve"}}, "W", "", "", ""},
    };
    for (const auto& c : cases) {
        Packet packet;
        // Repaired texts also give 0. ASSERT leaves the whole test, so the cases after a failing
        // one are not run.
        ASSERT_EQ(ParseControlText(packet, kHeaderLines + "\n0\n1\n" + c.lines), 0) << c.name;
        std::vector<std::pair<int, std::string>> conferences;
        // Personal and Replies do not come from the file, so they are passed over.
        for (std::size_t i = FirstPacketConference; i < packet.m_conferences.size(); ++i) {
            conferences.emplace_back(packet.m_conferences[i].m_number,
                                     packet.m_conferences[i].m_name);
        }
        EXPECT_EQ(conferences, c.conferences) << c.name;
        EXPECT_EQ(packet.m_bbs.m_welcomeFile, c.welcome) << c.name;
        EXPECT_EQ(packet.m_bbs.m_newsFile, c.news) << c.name;
        EXPECT_EQ(packet.m_bbs.m_goodbyeFile, c.goodbye) << c.name;
        EXPECT_EQ(ControlRepairText(packet.m_controlReport), c.repaired) << c.name;
    }
}

TEST(ControlFileTest, FillsBbsInfoAndConferenceTable) {
    Packet packet;
    // The blanks and the tab after "Main Board" must be trimmed before the name reaches the table.
    ASSERT_EQ(ParseControlText(packet, ControlText({{0, "Main Board  \t"}, {7, "Seven"}})), 0);
    const BbsInfo& bbs = packet.m_bbs;
    EXPECT_EQ(bbs.m_bbsName, "Test BBS");
    EXPECT_EQ(bbs.m_bbsCity, "Town");
    EXPECT_EQ(bbs.m_bbsPhone, "555-1234");
    EXPECT_EQ(bbs.m_sysop, "Sysop");
    EXPECT_EQ(bbs.m_doorRegistration, "0");
    EXPECT_EQ(bbs.m_bbsId, "TESTBBS");
    EXPECT_EQ(bbs.m_packetDate, "01-02-2026");
    EXPECT_EQ(bbs.m_packetTime, "10:30:00");
    EXPECT_EQ(bbs.m_userName, "DEMO USER");
    // Counts only the conferences of the file; the table checked below also holds the two fixed
    // entries, 2 + 2 = 4.
    EXPECT_EQ(bbs.m_conferenceCount, 2);
    EXPECT_EQ(bbs.m_welcomeFile, "WELCOME");
    EXPECT_EQ(bbs.m_newsFile, "NEWS");
    EXPECT_EQ(bbs.m_goodbyeFile, "GOODBYE");
    ASSERT_EQ(packet.m_conferences.size(), 4u);
    EXPECT_EQ(packet.m_conferences[0].m_name, "Personal");
    // The fixed entries take 65535 and 65534, which is why a number from the file may go no higher
    // than 65533.
    EXPECT_EQ(packet.m_conferences[0].m_number, 0xFFFF);
    EXPECT_EQ(packet.m_conferences[1].m_name, "Replies");
    EXPECT_EQ(packet.m_conferences[1].m_number, 0xFFFE);
    EXPECT_EQ(packet.m_conferences[2].m_name, "Main Board");
    EXPECT_EQ(packet.m_conferences[3].m_number, 7);
    EXPECT_EQ(packet.m_conferences[3].m_currentPosition, -1);
}

// -1 is the one negative count that is accepted: -1 + 1 = 0 conferences.
TEST(ControlFileTest, CountOfMinusOneGivesOnlyTheFixedEntries) {
    Packet packet;
    ASSERT_EQ(ParseControlText(packet, kHeaderLines + "\n0\n1\n-1\n"), 0);
    EXPECT_EQ(packet.m_conferences.size(), 2u);
    EXPECT_EQ(packet.m_bbs.m_conferenceCount, 0);
    EXPECT_EQ(packet.m_bbs.m_welcomeFile, "");
}

// Comma, bar and semicolon are equal, and leading separators are skipped rather than giving empty
// fields. By the same rule the ",," of EmptyLine5 holds no field at all.
TEST(ControlFileTest, Line5SeparatorsAllSplitTheSameWay) {
    for (const char* line : {"0,MYBBS", "0|MYBBS", "0;MYBBS", ",,0,MYBBS"}) {
        Packet packet;
        const std::string text = std::string("B\nC\nP\nS\n") + line + "\nD,T\nU\n\n\n\n-1\n";
        ASSERT_EQ(ParseControlText(packet, text), 0) << line;
        EXPECT_EQ(packet.m_bbs.m_doorRegistration, "0") << line;
        EXPECT_EQ(packet.m_bbs.m_bbsId, "MYBBS") << line;
    }
}

TEST(ControlFileTest, LongLinesAreCutToTheirFieldAndReadInPieces) {
    Packet packet;
    // A 300-character first line is two lines: the second piece becomes the city.
    const std::string text =
        std::string(255, 'N') + std::string(45, 'c') + "\nPhone\nSysop\n0,X\nD,T\nU\n\n\n\n-1\n";
    ASSERT_EQ(ParseControlText(packet, text), 0);
    // Storing cuts a second time: the name keeps 79 of the 255 characters, and the other 176 are
    // dropped instead of moving into the city.
    EXPECT_EQ(packet.m_bbs.m_bbsName, std::string(79, 'N'));
    EXPECT_EQ(packet.m_bbs.m_bbsCity, std::string(45, 'c'));
}

// A file that is not there has its own code, apart from the -2 of an empty text.
TEST(ControlFileTest, MissingFileIsMinusOne) {
    Packet packet;
    EXPECT_EQ(ReadControlFile(packet, "/nonexistent/CONTROL.DAT"), -1);
}

struct DoorCase {
    const char* name;
    std::string text;
    std::string controlName;
    // Bits gathered over the CONTROLTYPE lines: ADD and DROP together give 0x03, REQUEST gives
    // 0x04.
    int flags;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DoorCase.
void PrintTo(const DoorCase& c, std::ostream* os) {
    *os << c.name;
}

class DoorIdTest : public ::testing::TestWithParam<DoorCase> {};

// Starts with a flag already set. It must be gone even after the empty text, so the reset cannot
// depend on finding a CONTROLTYPE line.
TEST_P(DoorIdTest, ReadsControlNameAndFlags) {
    DoorInfo door;
    door.m_controlFlags = 0x40; // cleared first
    ParseDoorIdText(door, GetParam().text);
    EXPECT_EQ(door.m_controlName, GetParam().controlName);
    EXPECT_EQ(door.m_controlFlags, GetParam().flags);
}

// The carriage return goes with the line end, but blanks before it stay part of the name. The
// blank after the equals sign may be absent. A name of 60 characters is cut to 39, and MYDOOR,
// with DOOR in it, leaves the control name empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, DoorIdTest,
    ::testing::Values(
        DoorCase{"AddAndDrop", "CONTROLNAME = QMAIL\nCONTROLTYPE = ADD\nCONTROLTYPE = DROP\n",
                 "QMAIL", 0x03},
        DoorCase{"CrLf", "CONTROLNAME = QMAIL\r\nCONTROLTYPE = REQUEST\r\n", "QMAIL", 0x04},
        DoorCase{"TrailingBlanksKept", "CONTROLNAME = QMAIL  \r\n", "QMAIL  ", 0},
        DoorCase{"DoorWordWins", "CONTROLNAME = MYDOOR\n", "", 0},
        DoorCase{"NoBlankAfterEquals", "CONTROLNAME=ZED\n", "ZED", 0},
        DoorCase{"NoEqualsIgnored", "CONTROLNAME QMAIL\nQWKGEN\n", "", 0},
        DoorCase{"LongNameCut", "CONTROLNAME = " + std::string(60, 'Q') + "\n",
                 std::string(39, 'Q'), 0},
        DoorCase{"Empty", "", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ReadDoorId is given no path, so home has to be set up before the call and live until it returns.
TEST(DoorIdTest, FoundWhateverItsLetterCase) {
    PacketHome home;
    home.Put("door.id", "CONTROLNAME = VISION\n");
    Packet packet;
    EXPECT_EQ(ReadDoorId(packet), 0);
    EXPECT_EQ(packet.m_door.m_controlName, "VISION");
}

} // namespace
