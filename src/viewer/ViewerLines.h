// The text viewer's arithmetic, apart from any window: display lines of a file and where
// the scroll bars may go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zor {

// Visible columns of one display line; column 0 of the window is a margin before them.
constexpr int ViewerColumns = 80;
constexpr int ViewerWindowColumns = ViewerColumns + 1;
// Blank rows shown below the text.
constexpr int ViewerBlankRows = 5;

// One display line: its first byte in the file and its length in bytes (escape sequences
// and a carriage return included; the line feed that ends it is not).
struct ViewerLine {
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const ViewerLine&) const = default;
};

// Cuts the text into display lines of at most 80 visible columns, up to its end or a NUL.
// "ESC [" up to the first letter after it is not visible; a line feed ends a line; a longer
// line goes on in the next.
std::vector<ViewerLine> SplitViewerLines(std::string_view text);
// True when line `line` (from 0) gets a "Parsing Line" text: every 10th, in files of 16384
// bytes or more every 100th.
bool ReportsParsingLine(std::size_t line, std::size_t fileSize);

// Largest top line for `lines` rows (blank ones included) in a window of `rows` rows.
int ViewerLargestTopLine(int lines, int rows);
// Largest first column for a window of `columns` columns: every one of the margin and the
// 80 text columns can be brought into view.
int ViewerLargestFirstColumn(int columns);

// The new origin after a scroll-bar command (SB_LINEUP ... SB_SLIDERTRACK; other codes
// change nothing), clamped to 0..largest. `page` is the step of a page command, `track` the
// slider position of SB_SLIDERTRACK.
int ScrollTarget(int origin, std::uint16_t code, int page, int track, int largest);

} // namespace zor
