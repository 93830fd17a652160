/*
 * These are window-free rules for the editor: bodies go from stored line ends to LF for a pane,
 * pane text comes back without trailing filler, and a cursor or pixel position becomes a range
 * that the window applies itself.
 */
#include "compose/EditorText.h"

#include "packet/Packet.h"

#include <algorithm>

namespace zor {

std::string BodyToEditorText(std::string_view body) {
    std::string text(WithoutBlockFill(body));
    std::replace(text.begin(), text.end(), QwkLineEnd, '\n');
    return text;
}

std::string ReadEditorText(std::string_view paneText) {
    const std::size_t end = paneText.find_last_not_of(std::string_view(" \r\n\0", 4));
    return std::string(paneText.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

TextRange DeleteLineRange(std::u16string_view text, std::size_t cursor) {
    cursor = std::min(cursor, text.size());
    // Starting one before the cursor keeps a cursor on a line end with the line it closes: in
    // "ab\ncd", cursor 2 gives 0 to 3. At 0 the subtraction would wrap.
    const std::size_t before =
        cursor == 0 ? std::u16string_view::npos : text.rfind(u'\n', cursor - 1);
    const std::size_t begin = before == std::u16string_view::npos ? 0 : before + 1;
    const std::size_t lineEnd = text.find(u'\n', cursor);
    return {begin, lineEnd == std::u16string_view::npos ? text.size() : lineEnd + 1};
}

SplitBarLimits ComputeSplitBarLimits(int messageTop, int replyBottom, int gap, int scrollBar) {
    return {messageTop + scrollBar + gap, replyBottom - scrollBar};
}

int ClampSplitBar(int y, SplitBarLimits limits) {
    // std::clamp is undefined when the lower limit exceeds the upper.
    if (limits.top > limits.bottom) {
        return limits.top;
    }
    return std::clamp(y, limits.top, limits.bottom);
}

} // namespace zor
