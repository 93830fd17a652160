/*
 * Feeds bytes to a TerminalScreen and compares the resulting cells: character, colours, width and
 * number of rows. Most tests are tables with a fresh screen for each case, so no cursor position,
 * colour or half-read sequence carries over. Some input is fed again one byte at a time, because
 * the parser must keep its state between calls to Feed. The later tests cover growth beyond the
 * visible screen, the row limit and sequences that must be dropped without harming the text behind
 * them.
 */
#include "terminal/TerminalScreen.h"

#include <gtest/gtest.h>

using namespace zor;

namespace {

// One input and the single cell to look at afterwards. Row and column count from 0, though cursor
// sequences count from 1; colours are palette indexes from 0 to 15.
struct CellCase {
    const char* name;
    std::string fed;
    int row;
    int column;
    char32_t ch;
    int fg;
    int bg;
};

std::string Repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

} // namespace

TEST(TerminalScreen, CellsShowWhatATerminalShows) {
    // Bold adds 8 to the foreground, so red 1 becomes 9 and the default 7 becomes 15; blink does
    // the same to the background. Codes 93 and 104 give 3 + 8 = 11 and 4 + 8 = 12. After exactly
    // 80 characters the wrap is still pending, so CR LF moves down one row and not two. ESC [ M
    // begins music or deletes a line, depending on what follows; music runs up to \x0E. "after" is
    // a separate literal, since its a would extend that hex escape.
    const CellCase cases[] = {
        {"plain text in the default colours", "Hi", 0, 1, U'i', 7, 0},
        {"a foreground colour", "\x1B[32mG", 0, 0, U'G', 2, 0},
        {"foreground and background at once", "\x1B[33;44mY", 0, 0, U'Y', 3, 4},
        {"bold makes the colour bright", "\x1B[1;31mR", 0, 0, U'R', 9, 0},
        {"bold on the default colour is bright white", "\x1B[1mW", 0, 0, U'W', 15, 0},
        {"bold set after the colour", "\x1B[34m\x1B[1mB", 0, 0, U'B', 12, 0},
        {"the bright colour codes", "\x1B[93;104mx", 0, 0, U'x', 11, 12},
        {"blink makes the background bright", "\x1B[5;41mb", 0, 0, U'b', 7, 9},
        {"reverse swaps the colours", "\x1B[32;7mr", 0, 0, U'r', 0, 2},
        {"reset returns to the defaults", "\x1B[1;35m\x1B[0mn", 0, 0, U'n', 7, 0},
        {"colours persist onto the next line", "\x1B[36ma\r\nb", 1, 0, U'b', 6, 0},
        {"a line feed alone returns the carriage", "ab\ncd", 1, 0, U'c', 7, 0},
        {"box drawing of code page 437", "\xC9\xCD\xBB", 0, 2, U'╗', 7, 0},
        {"shade and block characters", "\xB0\xB1\xB2\xDB", 0, 3, U'█', 7, 0},
        {"the smiley of the control range", "\x01", 0, 0, U'☺', 7, 0},
        {"the triangles of the control range", "\x10\x11\x1E\x1F", 0, 3, U'▼', 7, 0},
        {"the house at 0x7F", "\x7F", 0, 0, U'⌂', 7, 0},
        {"cursor position counts from 1", "\x1B[3;5HX", 2, 4, U'X', 7, 0},
        {"cursor forward", "a\x1B[10Cb", 0, 11, U'b', 7, 0},
        {"cursor up then write over", "top\r\nlow\x1B[A\x1B[3DT", 0, 0, U'T', 7, 0},
        {"erase to the end of the line takes the background", "abc\x1B[44m\r\x1B[K", 0, 2, U' ', 7,
         4},
        {"clear screen blanks what was there", "junk\x1B[2J\x1B[Hok", 0, 2, U' ', 7, 0},
        {"save and restore the cursor", "\x1B[s\x1B[5;5H\x1B[uS", 0, 0, U'S', 7, 0},
        {"a row of 100 wraps after 80", Repeat('a', 80) + "bcd", 1, 0, U'b', 7, 0},
        {"80 columns then CR LF take one row", Repeat('a', 80) + "\r\nz", 1, 0, U'z', 7, 0},
        {"ANSI music is dropped",
         "\x1B[MFT120O3L8CDEFG\x0E"
         "after",
         0, 0, U'a', 7, 0},
        {"ANSI music with N is dropped", "\x1B[NL4AB\x0Ex", 0, 0, U'x', 7, 0},
        {"delete line without music still acts", "one\r\ntwo\x1B[A\x1B[M\r", 0, 0, U't', 7, 0},
        {"deleting the top line drops it", "one\r\ntwo\x1B[H\x1B[M\r", 1, 0, U' ', 7, 0},
        {"an unknown sequence shows nothing", "\x1B[?99zq", 0, 0, U'q', 7, 0},
        {"an operating system command shows nothing", "\x1B]0;title\x07q", 0, 0, U'q', 7, 0},
        {"a bell shows nothing", "a\x07z", 0, 1, U'z', 7, 0},
        {"text after ^Z is not shown", "end\x1A\x1B[31mSAUCE00", 0, 3, U' ', 7, 0},
    };
    for (const CellCase& c : cases) {
        TerminalScreen screen;
        screen.Feed(c.fed);
        const TerminalCell cell = screen.Cell(c.row, c.column);
        EXPECT_EQ(cell.ch, c.ch) << c.name;
        EXPECT_EQ(cell.fg, c.fg) << c.name;
        EXPECT_EQ(cell.bg, c.bg) << c.name;
    }
}

TEST(TerminalScreen, SequencesSplitAcrossFeedsActAsWhole) {
    const std::string text = "\x1B[1;32mA\x1B[MFL8C\x0E\x1B[44mB";
    TerminalScreen whole;
    whole.Feed(text);
    TerminalScreen pieces;
    for (const char c : text) {
        // The view covers only the loop variable, which is gone on the next turn, so Feed can't
        // count on looking at earlier bytes again.
        pieces.Feed(std::string_view(&c, 1));
    }
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(pieces.Cell(0, column), whole.Cell(0, column)) << column;
    }
    // Equal screens could both be wrong, so the result is also checked by itself: B directly
    // follows A, with the music between them leaving no gap.
    EXPECT_EQ(whole.Cell(0, 1).ch, U'B');
    EXPECT_EQ(whole.Cell(0, 1).bg, 4);
}

// A UTF-8 text fed byte by byte: its characters whole, a wide one over two cells, a row of
// them wrapping where the next no longer fits; the same bytes as code page 437 are that page's
// glyphs.
TEST(TerminalScreen, Utf8TextShowsItsCharactersWideOnesOverTwoCells) {
    std::string text = "Caf\xC3\xA9 \x1B[32m";
    // The text before takes columns 0 to 4. Two cells each leave room for 37 characters in columns
    // 5 to 78, and the other four go to columns 0 to 7 of the next row.
    for (int n = 0; n < 41; ++n) {
        text += "\xE6\x97\xA5"; // 日
    }
    // The flag selects UTF-8; without it, as for the second screen below, each byte is a code page
    // 437 character.
    TerminalScreen screen(true);
    for (const char c : text) {
        screen.Feed(std::string_view(&c, 1));
    }
    EXPECT_EQ(screen.Cell(0, 3).ch, U'é');
    EXPECT_EQ(screen.Cell(0, 5), (TerminalCell{U'日', 2, 0, 0, 2}));
    // The right half of a wide character is a cell of its own with no character and width 0, so
    // column numbers stay true to the screen.
    EXPECT_EQ(screen.Cell(0, 6).ch, U'\0');
    EXPECT_EQ(screen.Cell(0, 6).width, 0);
    // 37 of them fill the first row to column 78; the 38th does not fit and wraps.
    EXPECT_EQ(screen.Cell(0, 77).ch, U'日');
    EXPECT_EQ(screen.Cell(1, 0).ch, U'日');
    EXPECT_EQ(screen.Cell(1, 6).ch, U'日');
    EXPECT_EQ(screen.Cell(1, 8).ch, U' ');
    TerminalScreen cp437;
    cp437.Feed("Caf\xC3\xA9");
    EXPECT_EQ(cp437.Cell(0, 3).ch, U'├');
    EXPECT_EQ(cp437.Cell(0, 4).ch, U'⌐');
}

TEST(TerminalScreen, RowsGrowPastTheScreenAndKeepEveryLine) {
    // The rows above the cursor count, and the cursor's own row only once something is written in
    // it. A final line feed therefore adds nothing, and moving to row 10 gives 9 rows until the z
    // makes it 10.
    const struct {
        const char* name;
        std::string fed;
        int rows;
    } cases[] = {
        {"nothing", "", 0},
        {"three lines without a final line feed", "a\nb\nc", 3},
        {"three lines with a final line feed", "a\nb\nc\n", 3},
        {"blank lines count", "a\n\n\n", 3},
        {"a cursor move below the text", "a\x1B[10;1Hz", 10},
        {"a cursor move below without writing", "a\x1B[10;1H", 9},
    };
    for (const auto& c : cases) {
        TerminalScreen screen;
        screen.Feed(c.fed);
        EXPECT_EQ(screen.RowCount(), c.rows) << c.name;
    }

    TerminalScreen screen;
    std::string text;
    for (int line = 0; line < 1000; ++line) {
        text += "\x1B[3" + std::to_string(line % 8) + "mline " + std::to_string(line) + "\r\n";
    }
    screen.Feed(text);
    ASSERT_EQ(screen.RowCount(), 1000);
    // Samples from the start, the middle and the end, to cover rows that have long scrolled away
    // as well as those still on the screen.
    for (const int line : {0, 1, 500, 974, 975, 999}) {
        const std::string expected = "line " + std::to_string(line);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(screen.Cell(line, static_cast<int>(i)).ch, char32_t(expected[i])) << line;
        }
        EXPECT_EQ(screen.Cell(line, 0).fg, line % 8) << line;
    }
    EXPECT_FALSE(screen.Cut());
}

TEST(TerminalScreen, StopsAtTheRowLimit) {
    TerminalScreen screen;
    // Each line feed asks for a row, 500 more than allowed. The excess is dropped and Cut reports
    // it.
    screen.Feed(std::string(TerminalScreen::MaxRows + 500, '\n'));
    EXPECT_TRUE(screen.Cut());
    EXPECT_LE(screen.RowCount(), TerminalScreen::MaxRows);
    // A row beyond the limit reads as a default cell, so callers need no range check of their own
    // here.
    EXPECT_EQ(screen.Cell(TerminalScreen::MaxRows + 10, 0), TerminalCell{});
}

// libvterm writes past its arguments from the 17th on, loops forever on a REP with nothing
// printed before it and reads a wild pointer answering a status request; such sequences show
// nothing and the text after them shows.
TEST(TerminalScreen, HostileSequencesShowNothing) {
    // Builds a colour sequence with the given number of arguments: 3 and ";" give ESC [ 1;1;1m.
    // The loop starts at 1 because the last argument is added together with the final m. Every
    // argument means bold, so a sequence that wrongly acts turns the text from colour 7 to 15.
    const auto arguments = [](int count, const char* separator) {
        std::string sequence = "\x1B[";
        for (int i = 1; i < count; ++i) {
            sequence += std::string("1") + separator;
        }
        return sequence + "1m";
    };
    // The limit lies between 16 arguments, which still act, and 17, which don't. Empty arguments
    // count too: 16 semicolons part 17 of them. Where substr(1) is used, the escape byte is cut
    // off because an earlier escape is still open. With ";\r" as the separator the carriage return
    // acts although its sequence is dropped, so X lands on the a in column 0.
    const CellCase cases[] = {
        {"17 arguments", arguments(17, ";") + "ok", 0, 0, U'o', 7, 0},
        {"40 arguments", arguments(40, ";") + "ok", 0, 0, U'o', 7, 0},
        {"1000 arguments", arguments(1000, ";") + "ok", 0, 0, U'o', 7, 0},
        {"17 arguments parted by colons", arguments(17, ":") + "ok", 0, 0, U'o', 7, 0},
        {"17 arguments after an escape held open by glyphs",
         "\x1B\x81\xFF" + arguments(17, ";").substr(1) + "ok", 0, 0, U'o', 7, 0},
        {"a repeat after an escape's intermediate byte", "\x1B([bok", 0, 0, U'o', 7, 0},
        {"17 arguments after an escape's intermediate bytes",
         "\x1B ((" + arguments(17, ";").substr(1) + "ok", 0, 0, U'o', 7, 0},
        {"17 empty arguments", "\x1B[" + Repeat(';', 16) + "Hok", 0, 0, U'o', 7, 0},
        {"17 arguments after a private leader", "\x1B[?" + Repeat(';', 16) + "hok", 0, 0, U'o', 7,
         0},
        {"a sequence after one dropped still acts", arguments(20, ";") + "\x1B[32mG", 0, 0, U'G', 2,
         0},
        {"16 arguments still act (bold)", arguments(16, ";") + "B", 0, 0, U'B', 15, 0},
        {"a repeat before any character", "\x1B[bok", 0, 0, U'o', 7, 0},
        {"a repeat with a count before any character", "\x1B[5bok", 0, 0, U'o', 7, 0},
        {"a large repeat after a character", "a\x1B[999999bz", 0, 1, U'z', 7, 0},
        {"a repeat with a private leader", "\x1B[?3bok", 0, 0, U'o', 7, 0},
        {"a control inside a dropped sequence still acts", "ab" + arguments(30, ";\r") + "X", 0, 0,
         U'X', 7, 0},
        {"a status request", "\x1BP$qx\x1B\\ok", 0, 0, U'o', 7, 0},
        {"a status request after a parameter", "\x1BP1$qmz\x1B\\ok", 0, 0, U'o', 7, 0},
        {"a device control string ended by a bell", "\x1BP$qx\x07ok", 0, 0, U'o', 7, 0},
        {"a device control string ended by a sequence", "\x1BPabc\x1B[32mG", 0, 0, U'G', 2, 0},
        {"an operating system command of a megabyte",
         "\x1B]0;" + std::string(1 << 20, 'x') + "\x07ok", 0, 0, U'o', 7, 0},
    };
    for (const CellCase& c : cases) {
        TerminalScreen whole;
        whole.Feed(c.fed);
        TerminalScreen pieces;
        // Every case must give the same cells when split at each byte, including the long command,
        // which makes over a million calls.
        for (const char ch : c.fed) {
            pieces.Feed(std::string_view(&ch, 1));
        }
        for (const TerminalScreen* screen : {&whole, &pieces}) {
            const TerminalCell cell = screen->Cell(c.row, c.column);
            EXPECT_EQ(cell.ch, c.ch) << c.name;
            EXPECT_EQ(cell.fg, c.fg) << c.name;
            EXPECT_EQ(cell.bg, c.bg) << c.name;
            // Most cases end in "ok", which fills columns 0 and 1, so column 2 must be blank.
            // Leftovers of a dropped sequence, or the copies from a large repeat, would show up
            // here.
            EXPECT_EQ(screen->Cell(c.row, c.column + 2).ch, U' ') << c.name;
        }
    }
}
