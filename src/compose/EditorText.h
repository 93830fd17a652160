// The rules of the internal editor's panes that need no window: bodies shown as editor
// lines, the reply text read back for storing, the line that Alt+D removes and how far the
// split bar between the panes may go.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zor {

// A QWK body as editor text: every 0xE3 becomes LF; the block fill is dropped.
std::string BodyToEditorText(std::string_view body);

// The reply pane's text as stored: trailing blanks, CR, LF and NUL bytes removed.
std::string ReadEditorText(std::string_view paneText);

struct TextRange {
    std::size_t begin;
    std::size_t end; // one past the last character
};
// The line holding `cursor` (LF line ends) with its line end: what Alt+D deletes. The last
// line has no line end to take, so it is emptied and stays.
TextRange DeleteLineRange(std::u16string_view text, std::size_t cursor);

// The range of the reply pane's top while the split bar is dragged (pixels, y downwards).
struct SplitBarLimits {
    int top;
    int bottom;
};
// The message pane keeps at least a scroll bar's height above the gap between the panes,
// the reply pane at least a scroll bar's height.
SplitBarLimits ComputeSplitBarLimits(int messageTop, int replyBottom, int gap, int scrollBar);
// `y` kept inside the limits; limits that cross (a window too low for both) keep the top.
int ClampSplitBar(int y, SplitBarLimits limits);

} // namespace zor
