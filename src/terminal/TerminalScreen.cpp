#include "terminal/TerminalScreen.h"

#include "platform/Cp437.h"

#include <algorithm>
#include <cctype>
#include <vterm.h>

namespace zor {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kMusicEnd = 0x0E; // ^N closes an ANSI music string
constexpr unsigned char kDosEof = 0x1A;
constexpr std::size_t kLongestMusic = 1024;
// What libvterm keeps in the cell under the right half of a wide character.
constexpr std::uint32_t kWideRightHalf = 0xFFFFFFFF;

// Bytes a terminal acts on (a bell and a NUL show nothing); every other control byte is a
// glyph of the code page.
bool IsTerminalControl(unsigned char byte) {
    return byte == kEsc || byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' ||
           byte == 0x07 || byte == 0;
}

// What may stand in the music string of "ESC [ M ... ^N" (the notes of BASIC's PLAY).
bool IsMusicByte(unsigned char byte) {
    return std::isalnum(byte) || byte == ' ' || byte == '#' || byte == '+' || byte == '-' ||
           byte == '.' || byte == '<' || byte == '>';
}

std::uint8_t PaletteIndex(const VTermColor& color, std::uint8_t fallback) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color) ||
        !VTERM_COLOR_IS_INDEXED(&color) || color.indexed.idx > 15) {
        return fallback;
    }
    return color.indexed.idx;
}

TerminalCell ToCell(const VTermScreenCell& in) {
    TerminalCell cell;
    if (in.chars[0] == kWideRightHalf) {
        cell.ch = 0;
        cell.width = 0;
    } else {
        cell.ch = in.chars[0] == 0 ? U' ' : static_cast<char32_t>(in.chars[0]);
        cell.width = static_cast<std::uint8_t>(std::clamp<int>(in.width, 1, 2));
    }
    std::uint8_t fg = PaletteIndex(in.fg, 7);
    std::uint8_t bg = PaletteIndex(in.bg, 0);
    // BBS screens take bold as the bright half of the palette, blink as a bright background.
    if (in.attrs.bold && fg < 8) {
        fg += 8;
    }
    if (in.attrs.blink && bg < 8) {
        bg += 8;
    }
    if (in.attrs.reverse) {
        std::swap(fg, bg);
    }
    cell.fg = fg;
    cell.bg = bg;
    cell.attributes = (in.attrs.underline ? CellUnderline : 0) | (in.attrs.blink ? CellBlink : 0);
    return cell;
}

void DropOutput(const char*, size_t, void*) {}

} // namespace

struct TerminalCallbacks {
    // A row scrolls off the top: it is kept when the text ran past the bottom. libvterm also
    // calls here when lines are deleted at the top row, where a terminal drops the line.
    static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
        auto* self = static_cast<TerminalScreen*>(user);
        VTermPos cursor;
        vterm_state_get_cursorpos(vterm_obtain_state(self->m_vterm.get()), &cursor);
        if (cursor.row != TerminalScreen::ScreenRows - 1) {
            return 1;
        }
        if (static_cast<int>(self->m_scrolledOff.size()) + TerminalScreen::ScreenRows >=
            TerminalScreen::MaxRows) {
            self->m_cut = true;
            return 1;
        }
        TerminalScreen::Row& row = self->m_scrolledOff.emplace_back();
        for (int c = 0; c < std::min(cols, TerminalScreen::Columns); ++c) {
            row[c] = ToCell(cells[c]);
        }
        return 1;
    }

    static const VTermScreenCallbacks* Table() {
        static const VTermScreenCallbacks table = [] {
            VTermScreenCallbacks callbacks{};
            callbacks.sb_pushline = &PushLine;
            return callbacks;
        }();
        return &table;
    }
};

TerminalScreen::TerminalScreen(bool utf8)
    : m_vterm(vterm_new(ScreenRows, Columns), vterm_free), m_utf8(utf8) {
    vterm_set_utf8(m_vterm.get(), 1);
    // Answers to status queries have nobody to go to.
    vterm_output_set_callback(m_vterm.get(), DropOutput, nullptr);
    m_screen = vterm_obtain_screen(m_vterm.get());
    vterm_screen_set_callbacks(m_screen, TerminalCallbacks::Table(), this);
    vterm_screen_reset(m_screen, 1);
}

TerminalScreen::~TerminalScreen() = default;

void TerminalScreen::Feed(std::string_view cp437) {
    m_out.clear();
    for (const char ch : cp437) {
        if (m_ended || m_cut) {
            break;
        }
        FeedByte(static_cast<unsigned char>(ch));
        // Flushing in pieces lets a cut stop the text near where it happens.
        if (m_out.size() >= 4096) {
            Write(m_out);
            m_out.clear();
        }
    }
    Write(m_out);
    m_out.clear();
}

void TerminalScreen::Write(std::string_view text) {
    if (!text.empty() && !m_cut) {
        m_guarded.clear();
        m_guard.Pass(text, m_guarded);
        vterm_input_write(m_vterm.get(), m_guarded.data(), m_guarded.size());
    }
}

void TerminalScreen::FeedByte(unsigned char byte) {
    // ESC, "[" and a following "M" or "N" wait in m_pending: they may open ANSI music, which
    // a terminal never shows.
    switch (m_scan) {
    case Scan::Text:
        if (byte == kEsc) {
            m_pending.assign(1, static_cast<char>(kEsc));
            m_scan = Scan::Escape;
            return;
        }
        break;
    case Scan::Escape:
    case Scan::Bracket:
        if (m_scan == Scan::Bracket && (byte == 's' || byte == 'u')) {
            // ANSI.SYS's save and restore of the cursor, in the form libvterm knows.
            m_out += byte == 's' ? "\x1B"
                                   "7"
                                 : "\x1B"
                                   "8";
            m_pending.clear();
            m_scan = Scan::Text;
            return;
        }
        if ((m_scan == Scan::Escape && byte == '[') ||
            (m_scan == Scan::Bracket && (byte == 'M' || byte == 'N'))) {
            m_pending += static_cast<char>(byte);
            m_scan = m_scan == Scan::Escape ? Scan::Bracket : Scan::Music;
            return;
        }
        EndPending(false);
        break;
    case Scan::Music:
        if (byte == kMusicEnd) {
            EndPending(true);
            return;
        }
        if (IsMusicByte(byte) && m_pending.size() < kLongestMusic) {
            m_pending += static_cast<char>(byte);
            return;
        }
        // Not music after all: a plain ESC [ M (delete lines) and text.
        EndPending(false);
        FeedByte(byte);
        return;
    }
    EmitByte(byte);
}

void TerminalScreen::EmitByte(unsigned char byte) {
    if (byte == kDosEof) {
        m_ended = true;
    } else if (byte == '\n') {
        m_out += "\r\n";
    } else if (IsTerminalControl(byte) || (byte >= 0x20 && byte < 0x7F) ||
               (m_utf8 && byte >= 0x80)) {
        m_out += static_cast<char>(byte);
    } else {
        AppendCp437GlyphAsUtf8(m_out, byte);
    }
}

void TerminalScreen::EndPending(bool drop) {
    m_scan = Scan::Text;
    if (!drop) {
        m_out += m_pending;
    }
    m_pending.clear();
}

int TerminalScreen::LastUsedScreenRow() const {
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vterm.get()), &cursor);
    int last = cursor.col > 0 ? cursor.row : cursor.row - 1;
    for (int row = ScreenRows - 1; row > last; --row) {
        for (int col = 0; col < Columns; ++col) {
            if (Cell(static_cast<int>(m_scrolledOff.size()) + row, col) != TerminalCell{}) {
                return row;
            }
        }
    }
    return last;
}

int TerminalScreen::RowCount() const {
    return static_cast<int>(m_scrolledOff.size()) + LastUsedScreenRow() + 1;
}

TerminalCell TerminalScreen::Cell(int row, int column) const {
    if (column < 0 || column >= Columns || row < 0) {
        return {};
    }
    if (row < static_cast<int>(m_scrolledOff.size())) {
        return m_scrolledOff[row][column];
    }
    const int screenRow = row - static_cast<int>(m_scrolledOff.size());
    if (screenRow >= ScreenRows) {
        return {};
    }
    VTermScreenCell cell;
    vterm_screen_get_cell(m_screen, VTermPos{screenRow, column}, &cell);
    return ToCell(cell);
}

} // namespace zor
