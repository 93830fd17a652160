/*
 * Feeds control file and door id texts to their parsers and checks the return codes and the fields
 * they fill. The control texts are mostly strings in memory: one table breaks them at a chosen
 * line and pins the code for it, and the tests after it read the filled Packet back. A second
 * table does the same for the door id text, whose parser is checked by its results alone. Two
 * tests go through the functions that open files, one with a path that does not exist and one with
 * a file put in a PacketHome.
 */
#include "PacketTestSupport.h"
#include "packet/ControlFile.h"
#include "packet/Packet.h"

#include <gtest/gtest.h>

using namespace zor;
using namespace zor::test;

namespace {

const std::string kHeaderLines = "BBS\nCity\nPhone\nSysop\n0,MYBBS\n01-02-26,10:00\nUser\n";

// The name becomes part of the test's name, so it must be unique in the table and hold no blanks
// or punctuation.
struct ControlCase {
    const char* name;
    std::string text;
    int code;
};
// Test names show the case's name, not its bytes.
void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

class ControlFileCodeTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlFileCodeTest, StopsAtTheFirstBadLineWithItsCode) {
    Packet packet;
    EXPECT_EQ(ParseControlText(packet, GetParam().text), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ControlFileCodeTest,
    ::testing::Values(ControlCase{"Empty", "", -2}, ControlCase{"OnlyName", "BBS\n", -3},
                      ControlCase{"ThreeLines", "BBS\nCity\nPhone\n", -5},
                      ControlCase{"EndsAfterLine4", "BBS\nCity\nPhone\nSysop\n", -6},
                      ControlCase{"EmptyLine5", "BBS\nCity\nPhone\nSysop\n,,\n", -7},
                      ControlCase{"Line5OnlyBbsId", "BBS\nCity\nPhone\nSysop\nMYBBS\n", -8},
                      ControlCase{"NoLine6", "BBS\nCity\nPhone\nSysop\n0,MYBBS\n", -9},
                      ControlCase{"Line6OneField", "BBS\nCity\nPhone\nSysop\n0,X\n01-02-26\n", -11},
                      ControlCase{"NoUser", "BBS\nCity\nPhone\nSysop\n0,X\n01-02-26,10:00\n", -12},
                      ControlCase{"NoCount", kHeaderLines + "\n0\n1\n", -14},
                      ControlCase{"TooManyConferences", kHeaderLines + "\n0\n1\n40000\n", -13},
                      ControlCase{"NegativeCount", kHeaderLines + "\n0\n1\n-5\n", -13},
                      ControlCase{"NumberLineMissing", kHeaderLines + "\n0\n1\n1\n0\nMain\n", -15},
                      ControlCase{"NameLineMissing", kHeaderLines + "\n0\n1\n0\n0\n", -16},
                      // Numbers that would alias Personal (65535), Replies (65534) or, cut to
                      // 16 bits, another conference.
                      ControlCase{"NumberMinusOne", kHeaderLines + "\n0\n1\n0\n-1\nA\n", -15},
                      ControlCase{"NumberOfPersonal", kHeaderLines + "\n0\n1\n0\n65535\nA\n", -15},
                      ControlCase{"NumberOfReplies", kHeaderLines + "\n0\n1\n0\n65534\nA\n", -15},
                      ControlCase{"NumberPast16Bits", kHeaderLines + "\n0\n1\n0\n70000\nA\n", -15},
                      ControlCase{"HighestNumber", kHeaderLines + "\n0\n1\n0\n65533\nA\n", 0},
                      ControlCase{"NonNumericCountReadsZero", kHeaderLines + "\n0\n1\nxx\n0\nA\n",
                                  0},
                      ControlCase{"NoConferences", kHeaderLines + "\n0\n1\n-1\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlFileTest, FillsBbsInfoAndConferenceTable) {
    Packet packet;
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
    EXPECT_EQ(bbs.m_conferenceCount, 2);
    EXPECT_EQ(bbs.m_welcomeFile, "WELCOME");
    EXPECT_EQ(bbs.m_newsFile, "NEWS");
    EXPECT_EQ(bbs.m_goodbyeFile, "GOODBYE");
    // Two fixed entries come before the packet's own, so the two conferences given above sit at
    // indexes 2 and 3; m_conferenceCount leaves the fixed ones out.
    ASSERT_EQ(packet.m_conferences.size(), 4u);
    EXPECT_EQ(packet.m_conferences[0].m_name, "Personal");
    EXPECT_EQ(packet.m_conferences[0].m_number, 0xFFFF);
    EXPECT_EQ(packet.m_conferences[1].m_name, "Replies");
    EXPECT_EQ(packet.m_conferences[1].m_number, 0xFFFE);
    EXPECT_EQ(packet.m_conferences[2].m_name, "Main Board");
    EXPECT_EQ(packet.m_conferences[3].m_number, 7);
    EXPECT_EQ(packet.m_conferences[3].m_currentPosition, -1);
}

TEST(ControlFileTest, CountOfMinusOneGivesOnlyTheFixedEntries) {
    Packet packet;
    ASSERT_EQ(ParseControlText(packet, kHeaderLines + "\n0\n1\n-1\n"), 0);
    EXPECT_EQ(packet.m_conferences.size(), 2u);
    EXPECT_EQ(packet.m_bbs.m_conferenceCount, 0);
    EXPECT_EQ(packet.m_bbs.m_welcomeFile, "");
}

// Separators before the first field are skipped, so ",,0,MYBBS" gives the same two fields as
// "0,MYBBS". A line of separators alone has no first field, which is the -7 case in the table
// above.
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
    // The first piece is 255 characters, of which the name keeps 79. The other 176 are dropped and
    // do not run on into the city.
    EXPECT_EQ(packet.m_bbs.m_bbsName, std::string(79, 'N'));
    EXPECT_EQ(packet.m_bbs.m_bbsCity, std::string(45, 'c'));
}

TEST(ControlFileTest, MissingFileIsMinusOne) {
    Packet packet;
    EXPECT_EQ(ReadControlFile(packet, "/nonexistent/CONTROL.DAT"), -1);
}

struct DoorCase {
    const char* name;
    std::string text;
    std::string controlName;
    int flags;
};
void PrintTo(const DoorCase& c, std::ostream* os) {
    *os << c.name;
}

class DoorIdTest : public ::testing::TestWithParam<DoorCase> {};

TEST_P(DoorIdTest, ReadsControlNameAndFlags) {
    DoorInfo door;
    // No case expects this bit, so a parser that only added its flags to the old value would fail
    // every case.
    door.m_controlFlags = 0x40; // cleared first
    ParseDoorIdText(door, GetParam().text);
    EXPECT_EQ(door.m_controlName, GetParam().controlName);
    EXPECT_EQ(door.m_controlFlags, GetParam().flags);
}

// Flags add up over the lines: ADD and DROP together give 0x03, REQUEST gives 0x04. Only the line
// end is taken off a name, so blanks before it stay, and a name of 60 characters is cut to 39.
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

// A plain TEST can share the fixture's name because the table's tests register under
// "Lines/DoorIdTest".
TEST(DoorIdTest, FoundWhateverItsLetterCase) {
    PacketHome home;
    home.Put("door.id", "CONTROLNAME = VISION\n");
    Packet packet;
    EXPECT_EQ(ReadDoorId(packet), 0);
    EXPECT_EQ(packet.m_door.m_controlName, "VISION");
}

} // namespace
