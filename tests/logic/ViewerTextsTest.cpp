/*
 * Checks how the viewer cuts a text into rows and works out its scroll positions, and how the
 * texts and bulletins of a packet are found and named. The first group calls plain functions with
 * numbers and strings; the second puts files into a work directory made for each test and
 * describes the packet by hand.
 */
#include "PacketTestSupport.h"
#include "core/PacketFiles.h"
#include "platform/StandardMessages.h"
#include "viewer/ViewerLines.h"
#include "viewer/WorkTexts.h"

#include <gtest/gtest.h>

using namespace zor;

namespace {

std::string Repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// Eight runs of ten characters, each after a 7-byte colour sequence: 80 visible columns in 8 * 17
// = 136 bytes.
std::string Coloured80() {
    std::string line;
    for (int i = 0; i < 8; ++i) {
        line += "\x1B[1;3" + std::to_string(i) + "m" + Repeat('x', 10);
    }
    return line;
}

} // namespace

// A row is a byte offset and a byte length. The line feed belongs to no row but takes up an
// offset, so after 80 characters and a line feed the next row starts at 81. Colour sequences add
// to the length without using columns: 9 bytes of sequence and 80 characters make 89.
TEST(ViewerLines, SplitsIntoRowsOfEightyVisibleColumns) {
    const struct {
        const char* name;
        std::string text;
        std::vector<ViewerLine> lines;
    } cases[] = {
        {"100 plain characters take two rows", Repeat('a', 100), {{0, 80}, {80, 20}}},
        {"colour sequences are not counted", Coloured80() + "\n", {{0, Coloured80().size()}}},
        {"exactly 80 before the line feed is one row", Repeat('a', 80) + "\nb", {{0, 80}, {81, 1}}},
        {"CR before LF is written and counted", "ab\r\ncd\r\n", {{0, 3}, {4, 3}}},
        {"80 and CR LF leave the CR a row of its own",
         Repeat('a', 80) + "\r\n",
         {{0, 80}, {80, 1}}},
        {"three lines without a final line feed", "a\nbb\nccc", {{0, 1}, {2, 2}, {5, 3}}},
        {"empty lines", "\n\nx", {{0, 0}, {1, 0}, {2, 1}}},
        {"a NUL ends the text", std::string("ab\0cd", 5), {{0, 2}}},
        {"ESC without [ is visible", "\x1B" + Repeat('a', 80), {{0, 80}, {80, 1}}},
        {"a sequence ends at its first letter", "\x1B[0;1;44m" + Repeat('a', 80), {{0, 89}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitViewerLines(c.text), c.lines) << c.name;
    }
}

TEST(ViewerLines, ReportsEveryTenthOrHundredthLine) {
    EXPECT_TRUE(ReportsParsingLine(0, 100));
    EXPECT_TRUE(ReportsParsingLine(30, 16383));
    EXPECT_FALSE(ReportsParsingLine(31, 100));
    EXPECT_FALSE(ReportsParsingLine(30, 16384));
    EXPECT_TRUE(ReportsParsingLine(300, 16384));
}

TEST(ViewerLines, ScrollArithmetic) {
    // 3 lines and 5 blank rows in a window of 20 rows: no vertical scroll bar.
    EXPECT_EQ(ViewerLargestTopLine(3 + ViewerBlankRows, 20), 0);
    // End: the number of lines minus the rows that fit minus 1.
    EXPECT_EQ(ViewerLargestTopLine(100 + ViewerBlankRows, 20), 84);
    // 60 columns show margin and text up to the 80th column at the largest first column.
    EXPECT_EQ(ViewerLargestFirstColumn(60), 21);
    // Margin and text take 81 columns together, so 60 leave 21 to scroll; from 81 on the result
    // stays at 0 instead of going negative.
    EXPECT_EQ(ViewerLargestFirstColumn(81), 0);
    EXPECT_EQ(ViewerLargestFirstColumn(200), 0);

    // Every target is held between 0 and the largest top line, 84: a page of 20 rows down from 70
    // would be 90 and stops at 84. The track position matters for the slider alone.
    const struct {
        int origin;
        std::uint16_t code;
        int track;
        int expected;
    } cases[] = {
        {5, SB_LINEDOWN, 0, 6},   {5, SB_LINEUP, 0, 4},           {0, SB_LINEUP, 0, 0},
        {84, SB_LINEDOWN, 0, 84}, {5, SB_PAGEDOWN, 0, 25},        {70, SB_PAGEDOWN, 0, 84},
        {5, SB_PAGEUP, 0, 0},     {5, SB_SLIDERTRACK, 32767, 84}, {5, SB_SLIDERTRACK, -3, 0},
        {5, SB_ENDSCROLL, 0, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScrollTarget(c.origin, c.code, 20, c.track, 84), c.expected)
            << c.origin << " " << c.code;
    }
}

class WorkTextsTest : public ::testing::Test {
protected:
    test::PacketHome m_home;
};

TEST_F(WorkTextsTest, FindsTheTextsWhateverTheirCaseAndOnlyInsideTheWorkDirectory) {
    m_home.Put("welcome.ans", "hi");
    m_home.Put("SESSION.txt", "log");
    m_home.Put("blt-1.1", "bulletin");
    // The file really exists outside the work directory, so an empty answer for "../outside" means
    // it was refused and not merely missing.
    test::WriteFile(m_home.WorkDir().parent_path() / "outside", "secret");
    Packet packet;
    packet.m_bbs.m_welcomeFile = "WELCOME.ANS";
    packet.m_bbs.m_newsFile = "NEWS";
    packet.m_bbs.m_goodbyeFile = "../outside";
    // One bit per kind of text: 1 for welcome, 4 for bulletins, 16 for the session. NEWS has no
    // file and the goodbye name leads outside, so neither sets a bit.
    EXPECT_EQ(AvailableWorkTexts(packet), 0b010101) << "welcome, bulletins, session";
    EXPECT_EQ(FindWorkFile("WELCOME.ANS"), (m_home.WorkDir() / "welcome.ans").string());

    const std::string outside = (m_home.WorkDir().parent_path() / "outside").string();
    // Names with a slash are refused even if they lead to a file inside, like "./welcome.ans". The
    // name with a NUL would pass for welcome.ans if handed on as a C string.
    for (const std::string& name :
         std::vector<std::string>{"../outside", outside, "./welcome.ans", "sub/x", ".", "..",
                                  std::string("welcome.ans\0x", 13), std::string()}) {
        EXPECT_EQ(FindWorkFile(name), "") << name;
    }
}

// The prefix must begin the name, in any case, and the result is sorted; a dot is not required.
TEST_F(WorkTextsTest, BulletinsAreListedUpperCasedAndNamedByTheirConference) {
    m_home.Put("blt-2.5", "two five");
    m_home.Put("BLT-7.1", "seven");
    m_home.Put("BLT-NOTE.TXT", "note");
    m_home.Put("NOTBLT-1.1", "not one");
    m_home.Put("blt-3", "no dot");
    EXPECT_EQ(FindBulletins(),
              (std::vector<std::string>{"BLT-2.5", "BLT-3", "BLT-7.1", "BLT-NOTE.TXT"}));

    Packet packet;
    packet.m_conferences.resize(2);
    packet.m_conferences[0].m_number = 0;
    packet.m_conferences[0].m_name = "Main Board";
    // Number 2 sits at index 1, so a lookup by index instead of number would fail here.
    packet.m_conferences[1].m_number = 2;
    packet.m_conferences[1].m_name = "Sysop Chat";
    // A name that is not exactly BLT-, conference, dot and bulletin number, or whose conference is
    // unknown, is shown unchanged. The long number does not fit 64 bits and has to end up the same
    // way.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"BLT-2.5", "Conference:  Sysop Chat,  Bulletin #: 5"},
        {"BLT-0.12", "Conference:  Main Board,  Bulletin #: 12"},
        {"BLT-7.1", "BLT-7.1"}, // no conference 7
        {"BLT-NOTE.TXT", "BLT-NOTE.TXT"},
        {"BLT-2.5X", "BLT-2.5X"},
        {"BLT-2", "BLT-2"},
        {"BLT-99999999999999999999.1", "BLT-99999999999999999999.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BulletinListText(packet, c.name), c.text) << c.name;
    }
}

TEST_F(WorkTextsTest, ListsAtMostSixtyFourBulletins) {
    for (int i = 0; i < 70; ++i) {
        // Starting at 100 gives 70 distinct names of equal length, 6 more than the list takes.
        m_home.Put("BLT-1." + std::to_string(100 + i), "b");
    }
    EXPECT_EQ(FindBulletins().size(), MaxBulletins);
    EXPECT_EQ(AvailableWorkTexts(Packet{}), 0b000100);
}
