/*
 * Checks how message text becomes display lines and how a view scrolls, paints and highlights
 * them. Most text tests join their lines with QwkText, split the result into a MessageLayout with
 * SplitMessageText and read it back through Classes or Texts; the wrap tests pass that layout on
 * to WrapMessageLines, which fills a second one. Display lines point into the text given to the
 * split and hold no copy, so that text has to live as long as a layout whose lines are read. The
 * scroll and paint tests need no text: View builds a DisplayView from a few numbers and runs
 * UpdateScrollLimits on it.
 */
#include "reading/MessageLayout.h"

#include "PacketTestSupport.h"
#include "platform/RecordingMessages.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zor;
using namespace zor::test;

namespace {

// A string and not a char, so that "one" + kEnd joins text; a char added to a literal would move a
// pointer instead.
const std::string kEnd = "\xE3";

// The lines joined as QWK text, each ending in 0xE3, padded with blanks to whole blocks.
std::string QwkText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + kEnd;
    }
    // The outer remainder keeps text that already fills its last block from getting a whole block
    // of blanks more. With blocks of 128, 130 bytes get 126 blanks, while 128 bytes, or none, get
    // 0.
    text.append((BlockSize - text.size() % BlockSize) % BlockSize, ' ');
    return text;
}

std::vector<int> Classes(const MessageLayout& layout) {
    std::vector<int> classes;
    for (const DisplayLine& line : layout.m_lines) {
        classes.push_back(line.m_class);
    }
    return classes;
}

// Copies by m_length, because a line lies inside a larger text and has no terminator of its own.
std::vector<std::string> Texts(const MessageLayout& layout) {
    std::vector<std::string> texts;
    for (const DisplayLine& line : layout.m_lines) {
        texts.emplace_back(line.m_start, line.m_length);
    }
    return texts;
}

// The layout points into a text that dies with this function, so only the class numbers leave it.
std::vector<int> ClassesOf(const std::vector<std::string>& lines) {
    const std::string text = QwkText(lines);
    MessageLayout layout;
    EXPECT_EQ(SplitMessageText(layout, text.data(), text.size()), 0);
    return Classes(layout);
}

// Lines of class N that carry no mark, so a change of class in a test comes from the line put
// among them.
std::vector<std::string> Filler(int count) {
    return std::vector<std::string>(std::size_t(count), "Plain text.");
}

constexpr int N = LineNormal, Q = LineQuote, T = LineTagline;

// The rows pin how far to the right a mark still counts, with the first character at index 0: '>'
// counts at 7 and no longer at 8, a colon counts at 0 and 1 but not at 2. Position alone decides,
// so the '>' at index 2 of a plain sentence makes a quote as well, and the one at index 11 does
// not.
TEST(MessageLayout, ClassifiesQuotesByTheirFirstColumns) {
    struct Case {
        std::string line;
        int expected;
    };
    const std::vector<Case> cases{
        {"JD> quoted", Q},
        {"ABCDEFG> seventh column", Q},
        {"ABCDEFGH> eighth column", N},
        {":colon first", Q},
        {"x: colon second", Q},
        {"xy: colon third", N},
        {"} brace", Q},
        {"] bracket", Q},
        {"  | bar", Q},
        {"\xB3 single bar", Q},
        {"\xBA double bar", Q},
        {"\xB0\xB1\xB2 shades", Q},
        {"      \xDB block", Q},
        {"a > b later in a sentence", Q},
        {"a sentence > later", N},
        {"", N},
    };
    for (const Case& c : cases) {
        // Filler after the line keeps it out of the tagline zone.
        std::vector<std::string> lines{c.line};
        const std::vector<std::string> filler = Filler(12);
        lines.insert(lines.end(), filler.begin(), filler.end());
        EXPECT_EQ(ClassesOf(lines).front(), c.expected) << c.line;
    }
}

TEST(MessageLayout, TearLineInTheLastLinesStartsTheTagline) {
    std::vector<std::string> ten = Filler(10);
    ten[7] = "---";
    EXPECT_EQ(ClassesOf(ten), (std::vector<int>{N, N, N, N, N, N, N, T, T, T}));

    // The same line near the top of a long message is plain text.
    std::vector<std::string> thirty = Filler(30);
    thirty[2] = "---";
    EXPECT_EQ(ClassesOf(thirty)[2], N);
    EXPECT_EQ(ClassesOf(thirty)[3], N);
}

// A row of dashes has to end the line or be followed by a blank, so "---text" and "----" do not
// start a tagline. Blanks in front matter too: " * Origin" needs its leading blank and "* star"
// fails without it, while 0xFE and the underline work with or without one.
TEST(MessageLayout, TaglineStartsAreComparedOverTheirLength) {
    struct Case {
        std::string line;
        bool tagline;
    };
    const std::vector<Case> cases{
        {"---", true},
        {"--- ZOR/2", true},
        {"---- dashes then text", false},
        {"---text", false},
        {"___ underline", true},
        {"___", true},
        {"=== ruler", true},
        {"===", true},
        {" * Origin: somewhere (1:2/3)", true},
        {" x tagline", true},
        {" X tagline", true},
        {" \xFE bullet", true},
        {"\xFE bullet", true},
        {"... and so on", true},
        {".. two dots", true},
        {"  ___ indented", true},
        {" ___ indented", true},
        {" --- indented", true},
        {"-- two dashes", false},
        {"* star", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Filler(12);
        // Index 10 of twelve lies near enough to the end to start a tagline and leaves one plain
        // line behind it, which shows whether the state carries on.
        lines[10] = c.line;
        const std::vector<int> classes = ClassesOf(lines);
        EXPECT_EQ(classes[10], c.tagline ? T : N) << c.line;
        // Once on, the rest of the message is tagline.
        EXPECT_EQ(classes[11], c.tagline ? T : N) << c.line;
    }
}

TEST(MessageLayout, TaglineOverridesQuotesAfterTheTearLine) {
    std::vector<std::string> lines = Filler(10);
    lines[6] = "---";
    lines[8] = "> quoted in a signature";
    EXPECT_EQ(ClassesOf(lines)[8], T);
}

// Trailing blanks go only where no line end follows them. The 120 blanks after "two" leave no line
// and "last piece   " loses its three, but "  inner  " is closed by a line end and keeps its
// blanks on both sides. Empty lines between line ends stay, and a text of nothing but blanks gives
// no lines.
TEST(MessageLayout, SplitsAtLineEndsAndDropsTheLastBlocksPadding) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"one" + kEnd + "two" + kEnd + std::string(120, ' '), {"one", "two"}},
        {"one" + kEnd + "last piece   ", {"one", "last piece"}},
        {kEnd + kEnd + "x" + kEnd, {"", "", "x"}},
        {"no end", {"no end"}},
        {std::string(128, ' '), {}},
        {"  inner  " + kEnd, {"  inner  "}},
    };
    for (const Case& c : cases) {
        MessageLayout layout;
        EXPECT_EQ(SplitMessageText(layout, c.text.data(), c.text.size()), 0);
        EXPECT_EQ(Texts(layout), c.lines) << c.text;
    }
}

// With the last argument true, LF ends a line and a CR in front of it is dropped, so "Zweite
// Zeile" comes out without it. The 60 blanks at the end are dropped as padding here too.
TEST(MessageLayout, Utf8MessagesEndTheirLinesAtLfAndTheirTearLineStartsTheTagline) {
    // The literal is broken after \x9F because a hex escape takes all hex digits that follow, and
    // the e of the next word would become part of it.
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e aus K\xC3\xB6ln\nZweite Zeile\r\n---\n"
                             " * Tagline\n" +
                             std::string(60, ' ');
    MessageLayout layout;
    EXPECT_EQ(SplitMessageText(layout, text.data(), text.size(), true), 0);
    EXPECT_EQ(Texts(layout), (std::vector<std::string>{"Gr\xC3\xBC\xC3\x9F"
                                                       "e aus K\xC3\xB6ln",
                                                       "Zweite Zeile", "---", " * Tagline"}));
    EXPECT_EQ(Classes(layout), (std::vector<int>{N, N, T, T}));
}

TEST(MessageLayout, LinesPointIntoTheTextAndKeepTheLongest) {
    const std::string text = QwkText({"short", "a longer line", "mid"});
    MessageLayout layout;
    SplitMessageText(layout, text.data(), text.size());
    ASSERT_EQ(layout.m_lines.size(), 3u);
    // "short" takes five bytes and its line end one, so the second line starts at offset 6. The
    // pointer itself is compared, which a copied line would fail even with equal text.
    EXPECT_EQ(layout.m_lines[1].m_start, text.data() + 6);
    EXPECT_EQ(layout.m_longest, 13u);

    // A new text replaces the old one, and no text leaves no lines.
    SplitMessageText(layout, nullptr, 100);
    // A null text counts as empty whatever length comes with it, and a length of 0 does so with a
    // valid pointer. The longest length has to go back to 0 as well, or the document would keep
    // the width of the old text.
    EXPECT_TRUE(layout.m_lines.empty());
    EXPECT_EQ(layout.m_longest, 0u);
    SplitMessageText(layout, text.data(), 0);
    EXPECT_TRUE(layout.m_lines.empty());
}

// SplitMessageText returns 0 when all lines fit and 1 when it had to cut. LayoutMessageText passes
// the same result on and also tells the user and the display window.
TEST(MessageLayout, KeepsTheFirst16384LinesOfALongerText) {
    std::string text;
    for (int i = 0; i < 16384; ++i) {
        text += "L" + kEnd;
    }
    MessageLayout layout;
    // Exactly as many lines as the table holds, then padding: nothing is cut.
    const std::string exact = text + std::string(50, ' ');
    EXPECT_EQ(SplitMessageText(layout, exact.data(), exact.size()), 0);
    EXPECT_EQ(layout.m_lines.size(), MaxDisplayLines);

    const std::string longer = text + "one more" + kEnd + "and another";
    EXPECT_EQ(SplitMessageText(layout, longer.data(), longer.size()), 1);
    EXPECT_EQ(layout.m_lines.size(), MaxDisplayLines);
    // The capacity is checked along with the size, so the two lines too many must not have made
    // the vector grow past the limit.
    EXPECT_EQ(layout.m_lines.capacity(), MaxDisplayLines);

    // Both recorders live across the two LayoutMessageText calls below, so their counts add up:
    // one box and one message after the cut text, still one box but two messages after the text
    // that fits.
    RecordingMessages messages;
    MessageRecorder boxes;
    const WindowHandle owner = RecordingMessages::FakeWindow(1);
    const WindowHandle display = RecordingMessages::FakeWindow(2);
    EXPECT_EQ(LayoutMessageText(layout, owner, display, longer.data(), longer.size()), 1);
    ASSERT_EQ(boxes.Texts(), std::vector<Text>{Text::MessageTooLong});
    EXPECT_NE(boxes.Requests()[0].text.find("16384"), std::string::npos);
    EXPECT_EQ(boxes.Requests()[0].owner, owner);
    EXPECT_EQ(boxes.Requests()[0].style & MB_ICONMASK, unsigned(MB_WARNING));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].window, display);
    EXPECT_EQ(messages.Messages()[0].msg, UM_NEWTEXT);
    // A sent message is handled before the call returns, while a posted one would wait in the
    // queue and leave the display with its old state for a time.
    EXPECT_FALSE(messages.Messages()[0].posted);

    EXPECT_EQ(LayoutMessageText(layout, owner, display, exact.data(), exact.size()), 0);
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(messages.Messages().size(), 2u);
}

// Each tab becomes the given number of blanks wherever it stands: "abc", a tab and "b" get four
// blanks, where tab stops of four would give one. Without expansion the tab stays in the text. A
// zero byte ends the drawn text even if the line's length goes on, so five bytes with a zero at
// index 2 give "ab".
TEST(MessageLayout, PreparesLineTextWithTabsExpandedToAFixedCount) {
    struct Case {
        std::string line;
        bool expand;
        int blanks;
        std::string expected;
    };
    // The row with a zero byte gives its length of 5, as a string built from the bare literal
    // would stop at that byte and test nothing.
    const std::vector<Case> cases{
        {"a\tb", true, 4, "a    b"},
        {"abc\tb", true, 4, "abc    b"}, // a fixed count, not tab stops
        {"\t\tx", true, 2, "    x"},
        {"a\tb", true, 1, "a b"},
        {"a\tb", false, 4, "a\tb"},
        {std::string("ab\0cd", 5), true, 4, "ab"},
        {std::string(600, 'w'), false, 4, std::string(600, 'w')}, // long lines are drawn whole
    };
    // One work string serves all rows, so anything left over from an earlier, longer line would
    // show up in a later result.
    std::string work;
    for (const Case& c : cases) {
        const DisplayLine line{c.line.data(), std::uint32_t(c.line.size()), LineNormal};
        EXPECT_EQ(PrepareLineText(line, c.expand, c.blanks, work), c.expected) << c.line;
    }
    // The work area bounds what the tabs expand to.
    const std::string tabs(5000, '\t');
    const DisplayLine line{tabs.data(), std::uint32_t(tabs.size()), LineNormal};
    // 5000 tabs of 24 blanks ask for 120000 characters. The result stops at exactly LineWorkArea,
    // so a line full of tabs cannot make the work string grow without bound.
    EXPECT_EQ(PrepareLineText(line, true, 24, work).size(), LineWorkArea);
}

// The rows fit the number of whole pages times nine, the step of a ten-line page that keeps one
// line over. 25 lines hold two whole pages, which gives 2 * 9 = 18; 100 lines hold ten, which
// gives 90 and a full last page; 5 lines hold none and cannot scroll.
TEST(DisplayScroll, LargestTopLineAtTenLinesAPage) {
    struct Case {
        int count;
        int largest;
    };
    // The first row names Case because the type of the list is deduced from it; bare braces alone
    // have no type.
    for (const Case c : {Case{25, 18}, {100, 90}, {15, 9}, {5, 0}, {0, 0}, {1, 0}, {20, 18}}) {
        EXPECT_EQ(LargestTopLine(c.count, 10), c.largest) << c.count;
    }
}

// A view of `count` lines in a window of `per` whole lines (line height 10, char width 8).
DisplayView View(int count, int per, int top = 0) {
    DisplayView view;
    view.m_lineCount = count;
    view.m_lineHeight = 10;
    // The extra 5 pixels leave half a line at the bottom, so the window shows `per` whole lines
    // and a part of one more.
    view.m_height = per * 10 + 5;
    view.m_width = 400;
    view.m_charWidth = 8;
    view.m_emIncrement = 9;
    view.m_descender = 2;
    view.m_longest = 100;
    view.m_documentWidth = DocumentWidth(view.m_charWidth, view.m_longest);
    view.m_topLine = top;
    // Comes last because it works from the sizes and the document width set above, and pulls a top
    // line that is too large back to the limit.
    UpdateScrollLimits(view);
    return view;
}

TEST(DisplayScroll, VerticalStepsStayWithinTheLargestTopLine) {
    struct Case {
        int count, per, top;
        std::uint16_t code;
        std::int16_t position;
        int step;
    };
    const std::vector<Case> cases{
        {25, 10, 0, SB_LINEDOWN, 0, 1},
        {25, 10, 0, SB_LINEUP, 0, 0},
        {25, 10, 5, SB_LINEUP, 0, -1},
        {25, 10, 0, SB_PAGEDOWN, 0, 9},
        {25, 10, 9, SB_PAGEDOWN, 0, 9},
        {25, 10, 18, SB_PAGEDOWN, 0, 0}, // the last page: Space moves on
        {25, 10, 18, SB_LINEDOWN, 0, 0},
        {25, 10, 12, SB_PAGEDOWN, 0, 6},
        {25, 10, 5, SB_PAGEUP, 0, -5},
        {25, 10, 12, SB_SLIDERTRACK, -10000, -12}, // Home
        {25, 10, 3, SB_SLIDERTRACK, 10000, 15},    // End
        {25, 10, 3, SB_SLIDERTRACK, 7, 4},
        {25, 10, 3, SB_ENDSCROLL, 7, 0},
        {5, 10, 0, SB_PAGEDOWN, 0, 0},
        {0, 10, 0, SB_LINEDOWN, 0, 0},
        {40, 1, 0, SB_PAGEDOWN, 0, 1}, // one line a page still pages
        {40, 2, 0, SB_PAGEDOWN, 0, 1},
        {15, 10, 7, SB_LINEDOWN, 0, 1},
        {10, 10, 8, SB_LINEDOWN, 0, 0}, // the last line alone on top is refused
    };
    for (const Case& c : cases) {
        const DisplayView view = View(c.count, c.per, c.top);
        // UpdateScrollLimits may lower the top line, and a step from another start would test
        // something else, so the start is checked first.
        ASSERT_EQ(view.m_topLine, c.top) << c.count << " lines";
        EXPECT_EQ(VerticalStep(view, c.code, c.position), c.step)
            << c.count << " lines, top " << c.top << ", code " << c.code;
    }
}

// An arrow moves one increment of 9 pixels and a page sixteen of them, 144. Both are cut at the
// ends: from 500 only 60 pixels remain to 560, and a page left from 100 gives -100.
// SB_SLIDERPOSITION gives 0 even though its target of 300 differs from the offset.
TEST(DisplayScroll, HorizontalStepsByEmIncrements) {
    // Document 8 * 120 = 960 pixels in a 400-pixel window: offsets 0..560.
    struct Case {
        int offset;
        std::uint16_t code;
        std::int16_t position;
        int step;
    };
    const std::vector<Case> cases{
        {0, SB_LINERIGHT, 0, 9},          {0, SB_LINELEFT, 0, 0},
        {100, SB_LINELEFT, 0, -9},        {0, SB_PAGERIGHT, 0, 144},
        {500, SB_PAGERIGHT, 0, 60},       {100, SB_PAGELEFT, 0, -100},
        {100, SB_SLIDERTRACK, 300, 200},  {100, SB_SLIDERTRACK, 10000, 460},
        {100, SB_SLIDERPOSITION, 300, 0},
    };
    for (const Case& c : cases) {
        DisplayView view = View(10, 5);
        view.m_offset = c.offset;
        EXPECT_EQ(view.m_largestOffset, 560);
        EXPECT_EQ(HorizontalStep(view, c.code, c.position), c.step) << c.offset << " " << c.code;
    }
    // A document narrower than the window does not scroll sideways.
    DisplayView narrow = View(10, 5);
    narrow.m_documentWidth = 300;
    narrow.m_offset = 50;
    // 300 less the window's 400 pixels is negative, so the limit becomes 0 and not -100, and the
    // offset of 50 left from the wider document goes back to 0.
    UpdateScrollLimits(narrow);
    EXPECT_EQ(narrow.m_largestOffset, 0);
    EXPECT_EQ(narrow.m_offset, 0);
}

TEST(DisplayScroll, LimitsClampTheViewAfterTheWindowGrows) {
    // At 60 lines a page, 100 lines hold one whole page, so the largest top line falls to 1 * 59
    // and the old top of 90 follows it. Sideways 960 - 900 leaves 60 pixels, which replaces the
    // offset of 500.
    DisplayView view = View(100, 10, 90);
    view.m_offset = 500;
    view.m_height = 605; // 60 lines a page
    view.m_width = 900;
    UpdateScrollLimits(view);
    EXPECT_EQ(view.m_largestTopLine, 59);
    EXPECT_EQ(view.m_topLine, 59);
    EXPECT_EQ(view.m_offset, 60);
    EXPECT_FALSE(HasScrollMetrics(DisplayView{}));
    EXPECT_TRUE(HasScrollMetrics(view));
}

TEST(DisplayPaint, DrawsOnlyTheLinesInTheBand) {
    struct Case {
        int top, bandTop, bandBottom, first, end;
    };
    const std::vector<Case> cases{
        {0, 0, 105, 0, 11},   // the whole window: the part line at the bottom too
        {0, 0, 10, 0, 2},     //
        {0, 20, 30, 2, 4},    //
        {5, 0, 105, 5, 16},   //
        {18, 0, 105, 18, 25}, // stops at the last line
        {0, 95, 105, 9, 11},
    };
    for (const Case& c : cases) {
        const DisplayView view = View(25, 10, c.top);
        const LineRange range = LinesToPaint(view, c.bandTop, c.bandBottom);
        EXPECT_EQ(range.m_first, c.first) << c.top << " " << c.bandTop;
        EXPECT_EQ(range.m_end, c.end) << c.top << " " << c.bandTop;
    }
    const DisplayView view = View(25, 10, 5);
    EXPECT_EQ(LineBaseline(view, 5), 8);
    EXPECT_EQ(LineBaseline(view, 7), 28);
    EXPECT_EQ(LineStartX(view), 8);
}

// Plain substring search, standing in for the find's rule.
bool Substring(std::string_view pattern, std::string_view field, unsigned, std::size_t& at) {
    // An empty pattern is found at position 0 of any field, so the rule that it matches nothing
    // has to be kept by the functions that call this matcher.
    at = field.find(pattern);
    return at != std::string_view::npos;
}

// A run is its start, its length and whether it matches, and the runs cover the line without gaps.
// Matches that touch stay apart: "catcat" gives two runs of three. An empty pattern gives one
// plain run, because a match of length 0 would never move the search forward.
TEST(DisplayHighlight, CutsEveryMatchOutAsItsOwnRun) {
    struct Case {
        std::string line;
        std::string pattern;
        std::vector<std::tuple<std::size_t, std::size_t, bool>> runs;
    };
    const std::vector<Case> cases{
        {"the cat sat", "cat", {{0, 4, false}, {4, 3, true}, {7, 4, false}}},
        {"cat cat", "cat", {{0, 3, true}, {3, 1, false}, {4, 3, true}}},
        {"no match", "cat", {{0, 8, false}}},
        {"catcat", "cat", {{0, 3, true}, {3, 3, true}}},
        {"aaa", "", {{0, 3, false}}},
    };
    // The same vector goes into call after call, so each call has to replace what the one before
    // left in it.
    std::vector<TextRun> runs;
    for (const Case& c : cases) {
        SplitHighlightRuns(c.line, c.pattern, 0, Substring, runs);
        std::vector<std::tuple<std::size_t, std::size_t, bool>> got;
        for (const TextRun& run : runs) {
            got.emplace_back(run.m_start, run.m_length, run.m_match);
        }
        EXPECT_EQ(got, c.runs) << c.line;
    }
    // Without a matcher the line is one plain run.
    SplitHighlightRuns("the cat", "cat", 0, nullptr, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].m_match);
}

TEST(DisplayHighlight, BringsTheFirstMatchBelowThePageIntoView) {
    std::vector<std::string> lines = Filler(100);
    lines[3] = "near the needle";
    lines[60] = "far needle";
    const std::string text = QwkText(lines);
    MessageLayout layout;
    SplitMessageText(layout, text.data(), text.size());
    // The second argument is the first line looked at, so a search goes on from the line after its
    // last hit: 3 is found from 0, 60 from 4, and from 61 there is nothing left and the result is
    // -1.
    EXPECT_EQ(FindMatchingLine(layout, 0, "needle", 0, Substring), 3);
    EXPECT_EQ(FindMatchingLine(layout, 4, "needle", 0, Substring), 60);
    EXPECT_EQ(FindMatchingLine(layout, 61, "needle", 0, Substring), -1);
    EXPECT_EQ(FindMatchingLine(layout, 0, "", 0, Substring), -1);

    const DisplayView view = View(100, 10, 0);
    EXPECT_EQ(TopLineForMatch(view, 3), 0);
    EXPECT_EQ(TopLineForMatch(view, 10), 0);
    EXPECT_EQ(TopLineForMatch(view, 60), 55);
    EXPECT_EQ(TopLineForMatch(view, 99), 90); // no further than the largest top line
    EXPECT_EQ(TopLineForMatch(View(100, 10, 40), 45), 40);
}

// The pieces as drawn (prefix and text) of one line wrapped at `columns`.
std::vector<std::string> Wrapped(const std::string& line, std::size_t columns, bool utf8 = false) {
    const std::string text = QwkText({line});
    MessageLayout source;
    SplitMessageText(source, text.data(), text.size(), utf8);
    MessageLayout shown;
    WrapMessageLines(source, columns, utf8, shown);
    std::vector<std::string> pieces;
    std::string work;
    for (const DisplayLine& piece : shown.m_lines) {
        // The repeated quote mark is not part of the piece's own text range, so PrepareLineText
        // has to put it in front. The next piece overwrites the work string, and the result is
        // therefore copied out at once.
        pieces.emplace_back(PrepareLineText(piece, false, 0, work));
    }
    return pieces;
}

} // namespace

// Blanks at a break stay on the piece before it while they fit: "The quick " fills all ten
// columns. The repeated mark takes up columns as well, so "JD> three " has no room for "four"
// within twelve. The mark is repeated with one blank even where three followed it in the text.
TEST(MessageLayout, WrapsLongLinesAtWordsAndRepeatsQuoteMarks) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(Wrapped("The quick brown fox jumps", 10),
              (Pieces{"The quick ", "brown fox ", "jumps"}));
    EXPECT_EQ(Wrapped("JD> one two three four", 12),
              (Pieces{"JD> one two ", "JD> three ", "JD> four"}));
    EXPECT_EQ(Wrapped(": quoted by colon words", 12),
              (Pieces{": quoted by ", ": colon ", ": words"}));
    // Only the quote mark: a colon in the quoted text is no part of it.
    EXPECT_EQ(Wrapped("N>   By: pm wrote this long line", 20),
              (Pieces{"N>   By: pm wrote ", "N> this long line"}));
    // A word longer than the line is cut at the width, here into 6, 6 and 4 characters. In the
    // next case three of the four blanks fill the first piece and the fourth, which no longer
    // fits, is dropped.
    EXPECT_EQ(Wrapped("abcdefghijklmnop", 6), (Pieces{"abcdef", "ghijkl", "mnop"}));
    EXPECT_EQ(Wrapped("gap    between", 6), (Pieces{"gap   ", "betwee", "n"}));
    EXPECT_EQ(Wrapped("short", 10), (Pieces{"short"}));
    // A width of 0 turns wrapping off and does not cut the text into empty pieces.
    EXPECT_EQ(Wrapped("The quick brown fox", 0), (Pieces{"The quick brown fox"}));
    // Characters, not bytes, fill a UTF-8 line; none is cut in half.
    EXPECT_EQ(Wrapped("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", 5, true),
              (Pieces{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}));
    EXPECT_EQ(Wrapped("\xC3\xA9\xC3\xA9\xC3\xA9", 2, true),
              (Pieces{"\xC3\xA9\xC3\xA9", "\xC3\xA9"}));
}

TEST(MessageLayout, WrappedPiecesKeepTheClassAndFindTheirPlaceAgain) {
    const std::string text = QwkText({"Hello there", "JD> a quoted line that runs long", "end"});
    MessageLayout source;
    SplitMessageText(source, text.data(), text.size());
    MessageLayout shown;
    WrapMessageLines(source, 12, false, shown);
    // "JD> a quoted", "JD> line ", "JD> that ", "JD> runs ", "JD> long"
    ASSERT_EQ(Classes(shown), (std::vector<int>{LineNormal, LineQuote, LineQuote, LineQuote,
                                                LineQuote, LineQuote, LineNormal}));
    // Every character of the text maps to the piece that holds it, whatever the width.
    const char* quoteWord = text.data() + text.find("runs");
    const int at = ShownLineOf(shown, quoteWord);
    const DisplayLine& piece = shown.m_lines[std::size_t(at)];
    EXPECT_LE(piece.m_start, quoteWord);
    EXPECT_GT(piece.m_start + piece.m_length, quoteWord);
    MessageLayout wider;
    WrapMessageLines(source, 40, false, wider);
    EXPECT_EQ(ShownLineOf(wider, quoteWord), 1);
    EXPECT_EQ(ShownLineOf(wider, source.m_lines[2].m_start), 2);
}

TEST(DisplayHighlight, AMatchAcrossAWrapBreakShowsOnBothPieces) {
    const std::string text = QwkText({"first", "JD> one two three four", "JD> three"});
    MessageLayout source;
    SplitMessageText(source, text.data(), text.size());
    MessageLayout shown;
    WrapMessageLines(source, 12, false, shown);
    // "first", "JD> one two ", "JD> three ", "JD> four", "JD> three"
    ASSERT_EQ(shown.m_lines.size(), 5u);
    // Returns one string for each piece: matched runs appear as their text and a plain run as '|'.
    // So "|two " is a plain start followed by a match up to the end of the piece.
    const auto inverted = [&](std::string_view pattern) {
        std::vector<std::string> pieces;
        std::string work;
        std::vector<const char*> from;
        std::vector<TextRun> runs;
        for (std::size_t i = 0; i < shown.m_lines.size(); ++i) {
            // PrepareLineText fills `from` for this one piece and the next call reads it to relate
            // drawn characters to the text, so the two calls have to stay in this order and use
            // the same index.
            const std::string_view drawn = PrepareLineText(shown.m_lines[i], false, 0, work, &from);
            SplitPieceHighlightRuns(shown, i, from, pattern, 0, Substring, runs);
            std::string matched;
            for (const TextRun& run : runs) {
                matched += run.m_match ? std::string(drawn.substr(run.m_start, run.m_length)) : "|";
            }
            pieces.push_back(matched);
        }
        return pieces;
    };
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(inverted("two three"), (Pieces{"|", "|two ", "|three|", "|", "|"}));
    // The quote mark a piece repeats is no part of a match at the start of its line.
    EXPECT_EQ(inverted("JD> one"), (Pieces{"|", "JD> one|", "|", "|", "|"}));
    // The match in the last line ends with its text, so no plain run follows; piece 2 still has a
    // blank after the word and gives a '|' there.
    EXPECT_EQ(inverted("three"), (Pieces{"|", "|", "|three|", "|", "|three"}));
    EXPECT_EQ(inverted(""), (Pieces{"|", "|", "|", "|", "|"}));

    EXPECT_EQ(TextLineOf(shown, 2), "JD> one two three four");
    EXPECT_EQ(TextLineOf(shown, 4), "JD> three");
    // The find goes to the first piece that shows a part of the match.
    EXPECT_EQ(FindMatchingLine(shown, 0, "two three", 0, Substring), 1);
    // Piece 2 shows "three", so a search that starts there still finds the match that began on
    // piece 1. Piece 3 holds only "four", and from there nothing is left.
    EXPECT_EQ(FindMatchingLine(shown, 2, "two three", 0, Substring), 2);
    EXPECT_EQ(FindMatchingLine(shown, 3, "two three", 0, Substring), -1);
}
