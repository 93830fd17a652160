// A DOS/BBS text screen as a terminal draws it: code page 437 bytes with ANSI sequences go in,
// character cells come out. 80 columns; lines that scroll off the top are kept, so the rows
// grow with the text and a long file keeps every line.
#pragma once

#include "terminal/SequenceGuard.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace zor {

// What a cell carries besides its colours.
enum TerminalAttribute : std::uint8_t {
    CellUnderline = 0x01,
    CellBlink = 0x02, // already shown as the bright background
};

// Colours are indexes in the order of the ANSI colour codes: 0 black, 1 red, 2 green,
// 3 yellow (brown), 4 blue, 5 magenta, 6 cyan, 7 white; 8-15 their bright forms.
struct TerminalCell {
    char32_t ch = U' ';
    std::uint8_t fg = 7; // palette index 0-15, bold already made bright
    std::uint8_t bg = 0; // palette index 0-15, blink already made bright
    std::uint8_t attributes = 0;
    // 2 for a wide character (CJK), whose right half is the next cell: ch 0 and width 0.
    std::uint8_t width = 1;
    bool operator==(const TerminalCell&) const = default;
};

class TerminalScreen {
public:
    static constexpr int Columns = 80;
    // A DOS screen: cursor addresses count from the top of the last 25 rows.
    static constexpr int ScreenRows = 25;
    // Beyond this many rows the rest of the text is dropped (a hostile file of line feeds
    // would otherwise take all memory).
    static constexpr int MaxRows = 100000;

    // `utf8`: the text is UTF-8 (with the same controls and sequences), else code page 437.
    explicit TerminalScreen(bool utf8 = false);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Takes the next bytes of the text; a sequence (or a UTF-8 character) may be split across
    // calls. A line feed
    // also returns the carriage, as a terminal's output does; ^Z ends the text (DOS end of file).
    // Sequences that would crash or hang libvterm show nothing (SequenceGuard).
    void Feed(std::string_view cp437);
    // Rows holding text so far: every row above the cursor, the cursor's row once written on,
    // and any row below it with something on it.
    int RowCount() const;
    // The cell at a row of 0..RowCount()-1 (further rows read as blanks) and a column 0..79.
    TerminalCell Cell(int row, int column) const;
    // True when the text held more than MaxRows rows and the rest was dropped.
    bool Cut() const { return m_cut; }

private:
    using Row = std::array<TerminalCell, Columns>;
    friend struct TerminalCallbacks;
    void Write(std::string_view text);
    void FeedByte(unsigned char byte);
    void EmitByte(unsigned char byte);
    void EndPending(bool drop);
    int LastUsedScreenRow() const;

    std::unique_ptr<VTerm, void (*)(VTerm*)> m_vterm;
    VTermScreen* m_screen = nullptr;
    std::deque<Row> m_scrolledOff; // grows without moving what it holds
    enum class Scan { Text, Escape, Bracket, Music } m_scan = Scan::Text;
    std::string m_pending; // the start of a sequence that may be ANSI music, and the music so far
    std::string m_out;
    SequenceGuard m_guard;
    std::string m_guarded; // m_out as libvterm may take it
    bool m_utf8 = false;
    bool m_cut = false;
    bool m_ended = false;
};

} // namespace zor
