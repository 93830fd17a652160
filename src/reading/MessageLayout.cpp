/*
 * Cuts a message into classified lines that point into the caller's text, wraps them to a column
 * width and does the scroll, paint and find arithmetic on the result. Text goes through
 * SplitMessageText and AppendTextLines into a source table, from which WrapMessageLines fills the
 * shown one; PrepareLineText and SplitPieceHighlightRuns then turn a shown line into characters
 * and runs to draw. The tables copy no text, so it has to outlive them both. The scroll steps rely
 * on the limits UpdateScrollLimits leaves in the view, which in turn needs the line count,
 * document width and metrics set first.
 */
#include "reading/MessageLayout.h"

#include "core/TextUtil.h"
#include "packet/QwkText.h"
#include "packet/ShownText.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zor {

namespace {

// Lines this far from the last line end may start the tagline.
constexpr int kTaglineZone = 8;
constexpr std::size_t kQuoteColumns = QuoteMarkColumns;
constexpr int kPageColumns = 16;

// How tear lines and signatures begin; a trailing 0xE3 means the line is exactly that.
constexpr std::array<std::string_view, 16> kTaglineStarts{
    "--- ", "---\xE3", "___ ", "___\xE3", "=== ",  "===\xE3", " * ",  " x ",
    " X ",  " \xFE ",  "...",  "..",      "\xFE ", "  ___",   " ___", " ---",
};

bool StartsTagline(std::string_view line) {
    return std::any_of(
        kTaglineStarts.begin(), kTaglineStarts.end(), [line](std::string_view start) {
            // An entry ending in 0xE3 is compared without that byte against the whole line, so
            // "---" alone matches but "---abc" does not; the other entries need only be how the
            // line begins.
            return start.ends_with(QwkLineEnd) ? line == start.substr(0, start.size() - 1)
                                               : line.starts_with(start);
        });
}

std::string_view TrimTrailingBlanks(std::string_view piece) {
    const std::size_t end = piece.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : piece.substr(0, end + 1);
}

} // namespace

int SplitMessageText(MessageLayout& layout, const char* text, std::size_t length, bool utf8) {
    layout.m_lines.clear();
    layout.m_longest = 0;
    if (text == nullptr || length == 0) {
        return 0;
    }
    const std::string_view all(text, length);
    // The last byte is left out of the count because a line end there closes the text and starts
    // no further line. The test for length 0 above is what makes end() - 1 valid.
    const auto ends = std::count(all.begin(), all.end() - 1, QwkLineEnd) +
                      (utf8 ? std::count(all.begin(), all.end() - 1, '\n') : 0);
    // With 30 line ends counted, lines from index 22 on may start the tagline; with 8 or fewer,
    // the whole text may.
    const auto taglineZone = static_cast<std::size_t>(std::max<long>(0, ends - kTaglineZone));
    bool tagline = false;
    std::size_t at = 0;
    while (at < all.size() && layout.m_lines.size() < MaxDisplayLines) {
        const LineBreak found = FindLineBreak(all, at, utf8);
        std::string_view line = all.substr(at, found.m_end - at);
        // A last line without a line end loses its trailing blanks. When nothing remains the loop
        // stops with `at` still before those blanks, and the test at the end then reports no cut.
        if (found.m_end == all.size()) {
            line = TrimTrailingBlanks(line);
            if (line.empty()) {
                break;
            }
        }
        // Once a line starts the tagline, the lines after it stay tagline whatever they begin
        // with, and that class wins over quote.
        if (!tagline && layout.m_lines.size() >= taglineZone) {
            tagline = StartsTagline(line);
        }
        const std::uint16_t lineClass =
            tagline ? LineTagline : (IsQuotedLine(line) ? LineQuote : LineNormal);
        layout.m_lines.push_back({line.data(), static_cast<std::uint32_t>(line.size()), lineClass});
        layout.m_longest = std::max(layout.m_longest, static_cast<std::uint32_t>(line.size()));
        at = found.m_next;
    }
    // Blanks that fill the last block are no line of their own.
    return TrimTrailingBlanks(all.substr(at)).empty() ? 0 : 1;
}

void AppendTextLines(MessageLayout& layout, std::string_view text) {
    for (std::size_t at = 0; at < text.size() && layout.m_lines.size() < MaxDisplayLines;) {
        // The last line needs no closing 0xE3, and a 0xE3 at the very end adds no empty line. Two
        // in a row inside the text do give an empty line.
        const std::size_t end = std::min(text.find(QwkLineEnd, at), text.size());
        const auto length = static_cast<std::uint32_t>(end - at);
        layout.m_lines.push_back({text.data() + at, length, LineNormal});
        layout.m_longest = std::max(layout.m_longest, length);
        at = end + 1;
    }
}

int LayoutMessageText(MessageLayout& layout, WindowHandle owner, WindowHandle display,
                      const char* text, std::size_t length, bool utf8, std::string_view added) {
    const int cut = SplitMessageText(layout, text, length, utf8);
    // A cut means the table is already full, so the added lines then find no room. They go in
    // before UM_NEWTEXT is sent, so that the display finds a complete table.
    AppendTextLines(layout, added);
    if (cut != 0) {
        ShowMessage(owner, Text::MessageTooLong, WarningStyle, static_cast<int>(MaxDisplayLines));
    }
    SendMsg(display, UM_NEWTEXT);
    return cut;
}

// `work` and `from` grow in step: from[i] is the source position of work[i]. The returned view
// points into `work` and lasts only until that is changed.
std::string_view PrepareLineText(const DisplayLine& line, bool expandTabs, int tabBlanks,
                                 std::string& work, std::vector<const char*>* from) {
    work.clear();
    if (from != nullptr) {
        from->clear();
    }
    const auto append = [&](const char* at, std::size_t count, char c) {
        // A tab may need more blanks than are left: with room for 3, a tab of 8 adds 3. All its
        // blanks get the tab's own position in `from`.
        count = std::min(count, LineWorkArea - work.size());
        work.append(count, c);
        if (from != nullptr) {
            from->insert(from->end(), count, at);
        }
    };
    for (const std::string_view piece :
         {std::string_view(line.m_prefix, line.m_prefixLength),
          std::string_view(line.m_start, strnlen(line.m_start, line.m_length))}) {
        for (const char& c : piece) {
            if (work.size() >= LineWorkArea) {
                return work;
            }
            // A tab becomes a fixed number of blanks wherever it stands, not a jump to the next
            // tab stop; zero or a negative number makes it vanish.
            const bool tab = c == '\t' && expandTabs;
            append(&c, tab ? std::size_t(std::max(tabBlanks, 0)) : 1, tab ? ' ' : c);
        }
    }
    return work;
}

namespace {

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The characters of `text`: bytes, or in UTF-8 the bytes that start a character.
std::size_t Columns(std::string_view text, bool utf8) {
    if (!utf8) {
        return text.size();
    }
    return std::size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsUtf8Continuation(c); }));
}

// The bytes of `text` that hold its first `columns` characters.
std::size_t BytesOfColumns(std::string_view text, std::size_t columns, bool utf8) {
    if (!utf8) {
        return std::min(columns, text.size());
    }
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        // Stops at the byte that starts the first character too many, so that no UTF-8 character
        // is split. Two columns of "aéb" give 3 bytes.
        if (!IsUtf8Continuation(text[at]) && seen++ == columns) {
            break;
        }
    }
    return at;
}

// The quote mark a wrapped quoted line repeats: up to its last mark among the first columns
// and the blank after it. A colon marks a quote only at the start ("By:" in the quoted text is
// no mark).
std::size_t QuotePrefixLength(std::string_view line) {
    std::size_t end = 0;
    const std::string_view head = line.substr(0, kQuoteColumns);
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (IsQuoteMark(head[i]) || (head[i] == ':' && i < 2)) {
            end = i + 1;
        }
    }
    // The blank is looked for in the whole line, so it counts even just beyond the columns
    // searched. A last mark at index 2 with a blank at 3 gives a length of 4.
    if (end > 0 && end < line.size() && line[end] == ' ') {
        ++end;
    }
    return end;
}

// The bytes of the next piece of `rest` that fits `width` characters, broken after a blank
// where one is.
std::size_t PieceLength(std::string_view rest, std::size_t width, bool utf8) {
    const std::size_t fits = BytesOfColumns(rest, width, utf8);
    // A blank right after the piece means that a word ends exactly at the width; the caller skips
    // that blank.
    if (fits >= rest.size() || rest[fits] == ' ') {
        return fits;
    }
    // "hello big world" at width 11 would break inside "world", so the piece is the 10 bytes of
    // "hello big ". A blank at index 0 does not count, as it would give a piece without text; the
    // word is cut instead.
    const std::size_t blank = rest.substr(0, fits).find_last_of(' ');
    return blank == std::string_view::npos || blank == 0 ? std::max<std::size_t>(fits, 1)
                                                         : blank + 1;
}

} // namespace

// `shown` is emptied before `source` is read, so the two must be different tables.
void WrapMessageLines(const MessageLayout& source, std::size_t columns, bool utf8,
                      MessageLayout& shown) {
    shown.m_lines.clear();
    shown.m_longest = 0;
    for (const DisplayLine& line : source.m_lines) {
        const std::string_view text(line.m_start, line.m_length);
        // Fitting is measured in characters, while m_longest counts bytes; for UTF-8 text the
        // longest line may therefore be overstated, but not understated.
        if (columns == 0 || Columns(text, utf8) <= columns) {
            if (shown.m_lines.size() < MaxDisplayLines) {
                shown.m_lines.push_back(line);
            }
            shown.m_longest = std::max(shown.m_longest, line.m_length);
            continue;
        }
        const std::size_t prefix = line.m_class == LineQuote ? QuotePrefixLength(text) : 0;
        // A mark that would leave no room for text is not repeated.
        const std::size_t repeat = prefix * 2 <= columns ? prefix : 0;
        std::size_t at = 0;
        while (at < text.size() && shown.m_lines.size() < MaxDisplayLines) {
            // The first piece carries its mark in its own text and gets the full width. With 40
            // columns and a mark of 4, later pieces hold 36 characters beside the repeated mark.
            const std::size_t width = at == 0 ? columns : columns - repeat;
            const std::size_t length = PieceLength(text.substr(at), width, utf8);
            DisplayLine piece = line;
            piece.m_start = line.m_start + at;
            piece.m_length = static_cast<std::uint32_t>(length);
            // The prefix pointer is set even when nothing is repeated, because TextLineOf
            // recognises the pieces of one line by it.
            if (at != 0) {
                piece.m_prefix = line.m_start;
                piece.m_prefixLength = static_cast<std::uint16_t>(repeat);
            }
            shown.m_lines.push_back(piece);
            shown.m_longest = std::max(shown.m_longest,
                                       static_cast<std::uint32_t>(length + piece.m_prefixLength));
            at += length;
            // Blanks where a line was broken start no piece.
            while (at < text.size() && text[at] == ' ') {
                ++at;
            }
        }
    }
}

int ShownLineOf(const MessageLayout& shown, const char* position) {
    // The pieces run through the text in order.
    const auto after = std::upper_bound(
        shown.m_lines.begin(), shown.m_lines.end(), position,
        [](const char* at, const DisplayLine& line) { return std::less<>()(at, line.m_start); });
    // The line before the first one that starts after `position` holds it; blanks skipped at a
    // break thus belong to the piece before them. A position before the first line, or an empty
    // table, gives 0.
    return std::max(0, int(after - shown.m_lines.begin()) - 1);
}

int DocumentWidth(int charWidth, std::uint32_t longest) {
    return charWidth * (static_cast<int>(longest) + 20);
}

int LinesPerPage(const DisplayView& view) {
    return view.m_lineHeight > 0 ? std::max(1, view.m_height / view.m_lineHeight) : 1;
}

int LargestTopLine(int count, int per) {
    int rest = count;
    if (per <= count) {
        rest = std::min(per, count % per + (count / per) % per);
    }
    // A remainder of 0 would put the top past the last line, so a full page is kept: 100 lines at
    // 10 a page give 90. An empty table comes out negative and is raised to 0.
    return std::max(0, rest == 0 ? count - per : count - rest);
}

bool HasScrollMetrics(const DisplayView& view) {
    return view.m_lineHeight > 0 && view.m_height > 0 && view.m_charWidth > 0 && view.m_width > 0;
}

void UpdateScrollLimits(DisplayView& view) {
    // Each limit is worked out before its value is clamped to it. A document narrower than the
    // window gets limit 0, which also brings the offset back to 0.
    view.m_largestOffset = std::max(0, view.m_documentWidth - view.m_width);
    view.m_offset = std::clamp(view.m_offset, 0, view.m_largestOffset);
    view.m_largestTopLine = LargestTopLine(view.m_lineCount, LinesPerPage(view));
    view.m_topLine = std::clamp(view.m_topLine, 0, view.m_largestTopLine);
}

int VerticalStep(const DisplayView& view, std::uint16_t code, std::int16_t position) {
    // One line less than the page, so that a line of the old page stays in view.
    const int page = std::max(1, LinesPerPage(view) - 1);
    int step = 0;
    switch (code) {
    case SB_LINEUP:
        step = -1;
        break;
    case SB_LINEDOWN:
        step = 1;
        break;
    case SB_PAGEUP:
        step = -page;
        break;
    case SB_PAGEDOWN:
        step = page;
        break;
    case SB_SLIDERTRACK:
        step = position - view.m_topLine;
        break;
    default:
        return 0;
    }
    // The last line is never the only one left on the page.
    if (view.m_topLine + step == view.m_lineCount - 1) {
        return 0;
    }
    return std::clamp(view.m_topLine + step, 0, view.m_largestTopLine) - view.m_topLine;
}

int HorizontalStep(const DisplayView& view, std::uint16_t code, std::int16_t position) {
    int step = 0;
    switch (code) {
    case SB_LINELEFT:
        step = -view.m_emIncrement;
        break;
    case SB_LINERIGHT:
        step = view.m_emIncrement;
        break;
    case SB_PAGELEFT:
        step = -kPageColumns * view.m_emIncrement;
        break;
    case SB_PAGERIGHT:
        step = kPageColumns * view.m_emIncrement;
        break;
    case SB_SLIDERTRACK:
        // The slider's position is absolute, in pixels here and in lines in VerticalStep, so the
        // current one is subtracted to get a step.
        step = position - view.m_offset;
        break;
    default:
        return 0;
    }
    return std::clamp(view.m_offset + step, 0, view.m_largestOffset) - view.m_offset;
}

LineRange LinesToPaint(const DisplayView& view, int bandTop, int bandBottom) {
    if (view.m_lineHeight <= 0) {
        return {0, 0};
    }
    const int first = std::max(0, bandTop / view.m_lineHeight + view.m_topLine);
    const int end = std::min(view.m_lineCount, bandBottom / view.m_lineHeight + view.m_topLine + 1);
    return {first, std::max(first, end)};
}

int LineBaseline(const DisplayView& view, int line) {
    // The bottom edge of the line less the descender: the top line, 16 high with a descender of 3,
    // has its baseline at 13.
    return view.m_lineHeight * (line - view.m_topLine + 1) - view.m_descender;
}

int LineStartX(const DisplayView& view) {
    // One character width is the left margin, which scrolls away with the text.
    return view.m_charWidth - view.m_offset;
}

void SplitHighlightRuns(std::string_view line, std::string_view pattern, unsigned flags,
                        const TextMatcher& matcher, std::vector<TextRun>& runs) {
    runs.clear();
    std::size_t at = 0;
    std::size_t hit = 0;
    // An empty pattern would match everywhere without moving on.
    while (!pattern.empty() && matcher && at < line.size() &&
           matcher(pattern, line.substr(at), flags, hit)) {
        // The matcher saw only the rest of the line, so its hit is relative to `at`. With a plain
        // search, "at" in "a cat sat" gives runs at 0, 3, 5 and 7, the second and fourth being
        // matches.
        const std::size_t start = at + hit;
        const std::size_t length = std::min(pattern.size(), line.size() - start);
        if (start > at) {
            runs.push_back({at, start - at, false});
        }
        runs.push_back({start, length, true});
        at = start + length;
    }
    if (at < line.size()) {
        runs.push_back({at, line.size() - at, false});
    }
}

std::string_view TextLineOf(const MessageLayout& layout, std::size_t index) {
    const DisplayLine& piece = layout.m_lines[index];
    // The first piece has no prefix pointer and its own start is that of the line; later pieces
    // hold the same address in m_prefix, so any piece leads to the whole line.
    const char* start = piece.m_prefix != nullptr ? piece.m_prefix : piece.m_start;
    std::size_t last = index;
    while (last + 1 < layout.m_lines.size() && layout.m_lines[last + 1].m_prefix == start) {
        ++last;
    }
    const DisplayLine& end = layout.m_lines[last];
    return {start, std::size_t(end.m_start + end.m_length - start)};
}

namespace {

// The matches in the text line of shown line `index` that the piece shows a part of, as
// runs of that text line; returns where the text line starts.
const char* PieceMatches(const MessageLayout& layout, std::size_t index, std::string_view pattern,
                         unsigned flags, const TextMatcher& matcher,
                         std::vector<TextRun>& matches) {
    const std::string_view line = TextLineOf(layout, index);
    SplitHighlightRuns(line, pattern, flags, matcher, matches);
    const DisplayLine& piece = layout.m_lines[index];
    const auto begin = std::size_t(piece.m_start - line.data());
    const std::size_t end = begin + piece.m_length;
    // Keeps matches that overlap the piece by at least one byte. For a piece over bytes 10 to 19,
    // a match at 8 of length 3 stays and one starting at 20 goes.
    std::erase_if(matches, [&](const TextRun& run) {
        return !run.m_match || run.m_start >= end || run.m_start + run.m_length <= begin;
    });
    return line.data();
}

} // namespace

void SplitPieceHighlightRuns(const MessageLayout& layout, std::size_t index,
                             const std::vector<const char*>& from, std::string_view pattern,
                             unsigned flags, const TextMatcher& matcher,
                             std::vector<TextRun>& runs) {
    std::vector<TextRun> matches;
    const char* line = PieceMatches(layout, index, pattern, flags, matcher, matches);
    const char* pieceStart = layout.m_lines[index].m_start;
    runs.clear();
    auto next = matches.begin();
    for (std::size_t i = 0; i < from.size(); ++i) {
        const char* at = from[i];
        // One forward pass is enough, as neither the positions in `from` nor the matches run
        // backwards. The runs count drawn characters, not text bytes, so an expanded tab inside a
        // match is inverted over its full width.
        while (next != matches.end() && line + next->m_start + next->m_length <= at) {
            ++next;
        }
        // Characters of a repeated quote mark come from before the piece's start, which is how
        // they are told apart and kept plain.
        const bool match = at >= pieceStart && next != matches.end() && line + next->m_start <= at;
        if (!runs.empty() && runs.back().m_match == match) {
            ++runs.back().m_length;
        } else {
            runs.push_back({i, 1, match});
        }
    }
}

int FindMatchingLine(const MessageLayout& layout, int from, std::string_view pattern,
                     unsigned flags, const TextMatcher& matcher) {
    std::vector<TextRun> matches;
    // Each piece is tested against its whole text line, so a match across a break is found from
    // either piece. An empty pattern has no matches and gives -1.
    for (int i = std::max(0, from); i < static_cast<int>(layout.m_lines.size()); ++i) {
        PieceMatches(layout, std::size_t(i), pattern, flags, matcher, matches);
        if (!matches.empty()) {
            return i;
        }
    }
    return -1;
}

int TopLineForMatch(const DisplayView& view, int found) {
    const int per = LinesPerPage(view);
    // A result of -1 from FindMatchingLine also ends here and leaves the view where it is.
    if (found <= view.m_topLine + per) {
        return view.m_topLine;
    }
    return std::min(found - per / 2, view.m_largestTopLine);
}

} // namespace zor
