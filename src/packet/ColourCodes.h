// The colour codes that boards put into message bodies: ANSI sequences (SGR colours, bold,
// cursor forward), pipe codes |00-|23, Synchronet Ctrl-A codes, PCBoard @X codes and WWIV
// heart codes (Ctrl-C + digit). Decoding gives the text without the codes and the colour of
// each of its bytes; the stored bytes are never changed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// A colour attribute as a PC text screen keeps it: the foreground (0-15) in the low nibble,
// the background in the high one (0-7; 8-15 only in art with bright backgrounds); palette
// indexes in the PC order (0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms).
using ColourAttribute = std::uint8_t;
constexpr ColourAttribute DefaultAttribute = 0x07;

constexpr int Foreground(ColourAttribute a) {
    return a & 0x0F;
}
constexpr int Background(ColourAttribute a) {
    return (a >> 4) & 0x0F;
}

// The 16 colours of a PC text screen as RGB, in palette order.
constexpr std::uint32_t BbsPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A colour index in the order of the ANSI codes (1 red, 4 blue; 8 and up bright), as a
// terminal cell holds it, turned into the palette index above.
int AnsiToPc(int index);

// Appends the ANSI sequence that gives a terminal the attribute `a`: bold for a bright
// foreground, blink for a bright background, as BBS screens take them.
void AppendAttributeSgr(std::string& out, ColourAttribute a);

// The attribute as shown: a foreground in the colour of its own background (black on black)
// takes its other intensity, so that no text is invisible.
ColourAttribute ReadableAttribute(ColourAttribute a);

struct ColouredText {
    std::string m_text;                        // without the codes; 0xE3 line ends kept
    std::vector<ColourAttribute> m_attributes; // one for each byte of m_text
    bool m_colours = false;                    // a code was there (not only kludge lines)
    bool m_cursorMoves = false;                // ANSI art: cursor moves up, down or to a place
    bool m_cut = false; // the text reached ShownTextLimit (or the art's rows ran out): the rest
                        // of the body is not in it
};

// The most text a body of `bodySize` bytes decodes to: codes that expand (cursor forward)
// would otherwise turn a small hostile body into gigabytes.
std::size_t ShownTextLimit(std::size_t bodySize);

// True when the body holds a code of any family (a cheap scan, no copy); with `end`, a code
// that starts before it (and may run on past it).
bool HasColourCodes(std::string_view body, std::size_t end = std::string_view::npos);
// The text without its codes and the colour of every byte; Fidonet kludge lines (Ctrl-A, a
// keyword and a colon: "\x01MSGID: ...") are no codes and are left out whole. Cursor forward
// becomes blanks, never past column 80; a body with other cursor moves (ANSI art) is drawn on
// an 80-column terminal and its text is the rows it leaves there. The text stops at
// ShownTextLimit (m_cut). `stop` (when given) is looked at now and then: once it is set the
// decoding ends early, with what it has so far.
void DecodeColourCodes(std::string_view body, ColouredText& out,
                       const std::atomic<bool>* stop = nullptr);
// The text without its codes; the body itself when it has none.
std::string_view StripColourCodes(std::string_view body, std::string& storage);

} // namespace zor
