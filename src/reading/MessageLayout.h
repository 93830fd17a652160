// The text side of the message display: the message text split into display lines (each a
// pointer into the message held in memory, never a copy), every line classified as normal
// text, quote or tagline, and the scroll and paint arithmetic of the display window.
#pragma once

#include "core/UserMessages.h"
#include "platform/StandardMessages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

constexpr std::size_t MaxDisplayLines = 16384;
// The longest line text handed to painting, tabs expanded.
constexpr std::size_t LineWorkArea = 16384;

enum LineClass : std::uint16_t { LineNormal = 0, LineQuote = 1, LineTagline = 2 };

struct DisplayLine {
    const char* m_start;    // inside the message text
    std::uint32_t m_length; // without the 0xE3
    std::uint16_t m_class;  // LineClass
    // A wrapped piece after the first holds the start of its line here; a piece of a quoted
    // line repeats the quote mark of its line: the first m_prefixLength characters at m_prefix.
    std::uint16_t m_prefixLength = 0;
    const char* m_prefix = nullptr;
};

// The line table, reserved once for MaxDisplayLines lines, and the longest line.
struct MessageLayout {
    MessageLayout() { m_lines.reserve(MaxDisplayLines); }

    std::vector<DisplayLine> m_lines;
    std::uint32_t m_longest = 0;
};

// Splits a QWK text (null or length 0: no lines) into classified lines; `utf8`: the text is
// UTF-8, whose characters may hold the byte 0xE3. 1 when text is left over after
// MaxDisplayLines lines (the rest is not shown), else 0.
int SplitMessageText(MessageLayout& layout, const char* text, std::size_t length,
                     bool utf8 = false);

// Appends the lines of a QWK text as normal lines, while the table has room.
void AppendTextLines(MessageLayout& layout, std::string_view text);

// SplitMessageText, then the lines of `added` (what the program shows under a message, such
// as a poll's tally); a cut text shows Text::MessageTooLong (owned by `owner`); then UM_NEWTEXT is
// sent to the display window. Returns what SplitMessageText returned.
int LayoutMessageText(MessageLayout& layout, WindowHandle owner, WindowHandle display,
                      const char* text, std::size_t length, bool utf8 = false,
                      std::string_view added = {});

// The lines of `source` broken at word boundaries into pieces of at most `columns`
// characters (a word longer than that is cut); the pieces of a quoted line after its first
// repeat its quote mark. columns 0: the lines as they are.
void WrapMessageLines(const MessageLayout& source, std::size_t columns, bool utf8,
                      MessageLayout& shown);
// The shown line that holds the text at `position`: where the view goes back to after the
// lines were wrapped anew.
int ShownLineOf(const MessageLayout& shown, const char* position);

// The text a line is drawn with, in `work` (at most LineWorkArea characters): its prefix, then
// the line up to its length or a NUL, each tab replaced by `tabBlanks` blanks when
// `expandTabs` is on. `from` (when given) receives, for every character of the work text, the
// text position it came from, so that the colour of each can be looked up.
std::string_view PrepareLineText(const DisplayLine& line, bool expandTabs, int tabBlanks,
                                 std::string& work, std::vector<const char*>* from = nullptr);

// Everything the display window keeps about its view, in pixels and lines.
struct DisplayView {
    int m_lineCount = 0;
    std::uint32_t m_longest = 0;
    int m_topLine = 0;
    int m_offset = 0; // horizontal, in pixels
    int m_largestTopLine = 0;
    int m_largestOffset = 0;
    int m_width = 0;
    int m_height = 0;
    int m_charWidth = 0; // average character width
    int m_emIncrement = 0;
    int m_descender = 0; // maximum descender
    int m_lineHeight = 0;
    int m_documentWidth = 0;
};

// Average character width x (longest line + 20).
int DocumentWidth(int charWidth, std::uint32_t longest);
// Whole lines a page holds; never 0, so that a window lower than a line still pages.
int LinesPerPage(const DisplayView& view);
// The largest top line of `count` lines at `per` lines a page.
int LargestTopLine(int count, int per);
// Whether the font and window size are known, so that the limits can be worked out.
bool HasScrollMetrics(const DisplayView& view);
// Works out both largest values and clamps the top line and offset into them.
void UpdateScrollLimits(DisplayView& view);
// The step of a scroll message, already limited; 0 when the view is not to move.
int VerticalStep(const DisplayView& view, std::uint16_t code, std::int16_t position);
int HorizontalStep(const DisplayView& view, std::uint16_t code, std::int16_t position);

// The lines that a paint of the band [top, bottom) (window pixels from the top) draws.
struct LineRange {
    int m_first;
    int m_end; // one past the last
};
LineRange LinesToPaint(const DisplayView& view, int bandTop, int bandBottom);
// The baseline of line i, in window pixels from the top, and the x where its text starts.
int LineBaseline(const DisplayView& view, int line);
int LineStartX(const DisplayView& view);

// The find's matching rule: true and the hit's position in `field` when `pattern` occurs
// in it under the search flags.
using TextMatcher = std::function<bool(std::string_view pattern, std::string_view field,
                                       unsigned flags, std::size_t& position)>;

// A piece of a line drawn in one go: plain or an inverted match.
struct TextRun {
    std::size_t m_start;
    std::size_t m_length;
    bool m_match;
};
// The pieces of `line` with every match of `pattern` cut out as its own inverted run.
void SplitHighlightRuns(std::string_view line, std::string_view pattern, unsigned flags,
                        const TextMatcher& matcher, std::vector<TextRun>& runs);
// The text line that shown line `index` is a piece of (the line itself when not wrapped).
std::string_view TextLineOf(const MessageLayout& layout, std::size_t index);
// The runs of shown line `index` as drawn, `from` holding the text position of every drawn
// character (see PrepareLineText). Matches are looked for in the whole text line, so that one
// across a wrap break is inverted on both pieces; a repeated quote mark is never inverted.
void SplitPieceHighlightRuns(const MessageLayout& layout, std::size_t index,
                             const std::vector<const char*>& from, std::string_view pattern,
                             unsigned flags, const TextMatcher& matcher,
                             std::vector<TextRun>& runs);
// The first line from `from` down that shows a match or a part of one, or -1.
int FindMatchingLine(const MessageLayout& layout, int from, std::string_view pattern,
                     unsigned flags, const TextMatcher& matcher);
// The top line that brings a found line into view: unchanged when it is already on the page
// (or none was found), else the found line near the middle of the page.
int TopLineForMatch(const DisplayView& view, int found);

} // namespace zor
