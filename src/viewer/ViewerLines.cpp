/*
 * Works out line breaks and scroll limits without a window and without state between calls.
 * SplitViewerLines cuts a text into byte ranges; the limit functions give the largest origins, and
 * ScrollTarget moves an origin within such a limit.
 */
#include "viewer/ViewerLines.h"

#include "platform/StandardMessages.h"

#include <algorithm>
#include <cctype>

namespace zor {

std::vector<ViewerLine> SplitViewerLines(std::string_view text) {
    std::vector<ViewerLine> lines;
    std::size_t pos = 0;
    const auto stopsLine = [&](std::size_t at) {
        return at >= text.size() || text[at] == '\n' || text[at] == '\0';
    };
    // Each pass adds one line and moves on by at least a byte, as an empty line has its line feed
    // skipped below. 85 letters give {0, 80} and {80, 5}.
    while (pos < text.size() && text[pos] != '\0') {
        const std::size_t start = pos;
        int visible = 0;
        bool inSequence = false;
        while (!stopsLine(pos) && visible < ViewerColumns) {
            const char byte = text[pos];
            if (inSequence) {
                // The closing letter still belongs to the sequence: ESC [1;31mHi is nine bytes but
                // two columns. The cast is needed because isalpha is undefined for negative
                // values.
                inSequence = std::isalpha(static_cast<unsigned char>(byte)) == 0;
            } else if (byte == '\x1B' && pos + 1 < text.size() && text[pos + 1] == '[') {
                inSequence = true;
                ++pos; // the "[" belongs to the sequence
            } else {
                ++visible;
            }
            ++pos;
        }
        lines.push_back({start, pos - start});
        // A line feed right after column 80 is taken here, so a full line brings no empty one
        // after it.
        if (pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
    }
    return lines;
}

bool ReportsParsingLine(std::size_t line, std::size_t fileSize) {
    return line % (fileSize >= 16384 ? 100 : 10) == 0;
}

int ViewerLargestTopLine(int lines, int rows) {
    return std::max(0, lines - rows - 1);
}

int ViewerLargestFirstColumn(int columns) {
    // A window of 60 columns gives 21, which shows columns 21 to 80.
    return std::max(0, ViewerWindowColumns - columns);
}

int ScrollTarget(int origin, std::uint16_t code, int page, int track, int largest) {
    switch (code) {
    case SB_LINEUP:
        --origin;
        break;
    case SB_LINEDOWN:
        ++origin;
        break;
    case SB_PAGEUP:
        origin -= page;
        break;
    case SB_PAGEDOWN:
        origin += page;
        break;
    case SB_SLIDERTRACK:
        origin = track;
        break;
    default:
        break;
    }
    // std::clamp needs an upper bound not below the lower one, hence the inner max. Page up by 24
    // from 3 gives -21 and ends at 0.
    return std::clamp(origin, 0, std::max(0, largest));
}

} // namespace zor
