// The input is a BBS screen, fed to the terminal in pieces whose size the first byte picks
// (sequences then split anywhere); every cell is then read.
#include "terminal/TerminalScreen.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] == 0 ? size : data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    zor::TerminalScreen screen;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        screen.Feed(text.substr(at, piece));
    }
    static volatile std::uint32_t sink = 0;
    for (int row = 0; row < screen.RowCount(); ++row) {
        for (int column = 0; column < zor::TerminalScreen::Columns; ++column) {
            const zor::TerminalCell cell = screen.Cell(row, column);
            sink = sink + cell.ch + cell.fg + cell.bg + cell.attributes;
        }
    }
    return 0;
}
