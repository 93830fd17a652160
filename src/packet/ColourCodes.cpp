#include "packet/ColourCodes.h"

#include "packet/QwkText.h"
#include "platform/Cp437.h"
#include "terminal/TerminalScreen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zor {

namespace {

constexpr char kEscape = '\x1B';
constexpr char kCtrlA = '\x01';
constexpr char kHeart = '\x03';
// UTF-8 messages end their lines with LF; a code page 437 text never holds a bare LF as text.
constexpr bool IsLineEnd(char c) {
    return c == QwkLineEnd || c == '\n';
}
// An ANSI sequence longer than this is no sequence: its ESC is dropped, the rest shown.
constexpr std::size_t kMaxSequence = 64;
// ANSI music runs up to its closing SO.
constexpr std::size_t kMaxMusic = 256;
constexpr int kMaxForward = 255;

// ANSI and Synchronet number colours red-green-blue; a PC screen blue-green-red.
constexpr std::array<std::uint8_t, 8> kAnsiToPc{0, 4, 2, 6, 1, 5, 3, 7};
// WWIV's default colours of its heart codes 0-9 (blink of code 6 dropped).
constexpr std::array<ColourAttribute, 10> kHeartColours{0x07, 0x0B, 0x0E, 0x05, 0x1F,
                                                        0x02, 0x0C, 0x09, 0x01, 0x03};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// Every code starts with one of five bytes: plain text is passed over at table speed.
constexpr std::array<char, 5> kCodeStarts{kEscape, kCtrlA, kHeart, '|', '@'};

bool MayStartCode(char c) {
    static constexpr auto kStarts = [] {
        std::array<bool, 256> starts{};
        for (const char start : kCodeStarts) {
            starts[static_cast<unsigned char>(start)] = true;
        }
        return starts;
    }();
    return kStarts[static_cast<unsigned char>(c)];
}

// Where the next byte that may start a code is, from `at`; the body's size when none is. Text
// is passed over sixteen bytes at a time, as searching a packet asks this of every message.
std::size_t NextPossibleCode(std::string_view body, std::size_t at) {
#if defined(__SSE2__)
    __m128i starts[kCodeStarts.size()];
    for (std::size_t k = 0; k < kCodeStarts.size(); ++k) {
        starts[k] = _mm_set1_epi8(kCodeStarts[k]);
    }
    for (; at + 16 <= body.size(); at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body.data() + at));
        __m128i hits = _mm_setzero_si128();
        for (const __m128i start : starts) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, start));
        }
        if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
            return at + std::size_t(__builtin_ctz(unsigned(mask)));
        }
    }
#endif
    while (at < body.size() && !MayStartCode(body[at])) {
        ++at;
    }
    return at;
}

// The value of a pipe code |00-|23 at the start of `rest`, or -1.
int PipeCode(std::string_view rest) {
    if (rest.size() < 3 || rest[0] != '|' || !IsDigit(rest[1]) || !IsDigit(rest[2])) {
        return -1;
    }
    const int value = (rest[1] - '0') * 10 + (rest[2] - '0');
    return value <= 23 ? value : -1;
}

// The attribute byte of a PCBoard code @Xbf at the start of `rest`, or -1.
int PcBoardCode(std::string_view rest) {
    if (rest.size() < 4 || rest[0] != '@' || rest[1] != 'X') {
        return -1;
    }
    const int high = HexValue(rest[2]);
    const int low = HexValue(rest[3]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The colour letter of a Ctrl-A code as a PC colour, or -1.
int CtrlAColour(char c) {
    static constexpr std::string_view kLetters = "KBGCRMYW"; // in PC order
    const std::size_t at =
        kLetters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Whether `rest` starts with a Synchronet Ctrl-A code; any other Ctrl-A is a character.
bool IsCtrlACode(std::string_view rest) {
    static constexpr std::string_view kOperands = "KRGYBMCW01234567HINLPQDTZ-_,;.<>[]";
    if (rest.size() < 2 || rest[0] != kCtrlA) {
        return false;
    }
    const auto c = static_cast<unsigned char>(rest[1]);
    return (c >= 0x80 && rest[1] != QwkLineEnd) ||
           kOperands.find(static_cast<char>(std::toupper(c))) != std::string_view::npos;
}

// The length of a kludge line at the start of `rest` with its line end, or 0.
std::size_t KludgeLength(std::string_view rest) {
    if (rest.empty() || rest[0] != kCtrlA) {
        return 0;
    }
    std::size_t at = 1;
    while (at < rest.size() && (std::isupper(static_cast<unsigned char>(rest[at])) ||
                                IsDigit(rest[at]) || rest[at] == '-')) {
        ++at;
    }
    if (at < 3 || at >= rest.size() || rest[at] != ':') {
        return 0;
    }
    constexpr char kLineEnds[] = {QwkLineEnd, '\n'};
    const std::size_t end = rest.find_first_of(std::string_view(kLineEnds, 2), at);
    return end == std::string_view::npos ? rest.size() : end + 1;
}

// What a decoder makes of a body.
enum class DecodeTo {
    Text,     // the text without its codes and the colour of each byte
    Scan,     // nothing: it only finds whether the body moves the cursor, and stops there
    Terminal, // what a terminal is to draw of it, fed to a TerminalScreen
};

// Decodes a body. For a terminal it writes the text with CR LF line ends, every colour as one
// plain SGR sequence, and the cursor moves and erases of the body in their plain form; nothing
// else reaches the terminal.
class Decoder {
public:
    Decoder(ColouredText& out, DecodeTo to, const std::atomic<bool>* stop,
            TerminalScreen* screen = nullptr)
        : m_out(out), m_to(to), m_stop(stop), m_screen(screen) {
        m_out = {};
    }

    void Run(std::string_view body) {
        if (m_to == DecodeTo::Text) {
            m_limit = ShownTextLimit(body.size());
            const std::size_t expected = std::min(body.size(), m_limit);
            m_out.m_text.reserve(expected);
            m_out.m_attributes.reserve(expected);
        }
        std::size_t at = 0;
        std::size_t nextCheck = 0;
        while (at < body.size() && !m_done) {
            if (at >= nextCheck) {
                nextCheck = at + kCheckEvery;
                m_done = m_stop != nullptr && m_stop->load(std::memory_order_relaxed);
                FeedScreen();
                continue;
            }
            const bool lineStart = at == 0 || IsLineEnd(body[at - 1]);
            if (const std::size_t kludge = lineStart ? KludgeLength(body.substr(at)) : 0) {
                at += kludge;
                continue;
            }
            const std::size_t used = MayStartCode(body[at]) ? Code(body.substr(at)) : 0;
            if (used == 0) {
                // The plain run up to the next line or possible code goes in at once.
                std::size_t end = at + 1;
                while (end < body.size() && !MayStartCode(body[end]) && !IsLineEnd(body[end - 1])) {
                    ++end;
                }
                Plain(body.substr(at, end - at));
                at = end;
            } else {
                m_out.m_colours = true;
                at += used;
            }
        }
        FlushForward();
        FeedScreen();
    }

private:
    // How many body bytes go by between looks at the stop flag and feeds of the terminal.
    static constexpr std::size_t kCheckEvery = 64 * 1024;

    std::size_t Room() const { return m_limit - m_out.m_text.size(); }

    void Cut() {
        m_out.m_cut = true;
        m_done = true;
    }

    void Plain(std::string_view run) {
        if (m_to == DecodeTo::Terminal) {
            Stream(run);
            return;
        }
        if (m_to != DecodeTo::Text) {
            return;
        }
        const std::size_t taken = std::min(run.size(), Room());
        m_out.m_text.append(run.substr(0, taken));
        m_out.m_attributes.insert(m_out.m_attributes.end(), taken, Attribute());
        // A run holds a line end only as its last byte.
        m_column = taken > 0 && IsLineEnd(run[taken - 1]) ? 0 : m_column + taken;
        if (taken < run.size()) {
            Cut();
        }
    }

    // Applies the code at the start of `rest`; the bytes it takes, 0 for none.
    std::size_t Code(std::string_view rest) {
        switch (rest[0]) {
        case kEscape:
            return Escape(rest);
        case kCtrlA:
            return CtrlA(rest);
        case kHeart:
            if (rest.size() > 1 && IsDigit(rest[1])) {
                SetAttribute(kHeartColours[std::size_t(rest[1] - '0')]);
                return 2;
            }
            return 0;
        case '|':
            if (const int value = PipeCode(rest); value >= 0) {
                if (value < 16) {
                    m_fg = value;
                    m_bold = false;
                } else {
                    m_bg = value - 16;
                }
                return 3;
            }
            return 0;
        case '@':
            return PcBoard(rest);
        default:
            return 0;
        }
    }

    std::size_t PcBoard(std::string_view rest) {
        const int value = PcBoardCode(rest);
        if (value < 0) {
            return 0;
        }
        if (value == 0x00) {
            m_saved = Attribute();
        } else if (value == 0xFF) {
            SetAttribute(m_saved);
        } else {
            SetAttribute(static_cast<ColourAttribute>(value & 0x7F)); // blink dropped
        }
        return 4;
    }

    std::size_t CtrlA(std::string_view rest) {
        if (!IsCtrlACode(rest)) {
            return 0;
        }
        const char c = rest[1];
        if (const int colour = CtrlAColour(c); colour >= 0) {
            m_fg = colour;
        } else if (c >= '0' && c <= '7') {
            m_bg = kAnsiToPc[std::size_t(c - '0')];
        } else if (c == 'H' || c == 'h') {
            m_bold = true;
        } else if (c == 'N' || c == 'n' || c == '-' || c == '_') {
            Reset();
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            Blanks(static_cast<unsigned char>(c) - 0x7F);
        }
        // Every other code (pause, clear screen, blink, ...) has nothing to show.
        return 2;
    }

    std::size_t Escape(std::string_view rest) {
        if (rest.size() < 2 || rest[1] != '[') {
            // A two-byte escape takes its second byte; a lone ESC only itself.
            return rest.size() >= 2 && rest[1] >= 0x40 && rest[1] <= 0x5F ? 2 : 1;
        }
        std::size_t at = 2;
        while (at < rest.size() && at < kMaxSequence && rest[at] >= 0x20 && rest[at] <= 0x3F) {
            ++at;
        }
        if (at >= rest.size() || rest[at] < 0x40 || rest[at] > 0x7E) {
            return 1;
        }
        const std::string_view parameters = rest.substr(2, at - 2);
        const char final = rest[at];
        if (final == 'M' && parameters.empty()) {
            return Music(rest, at + 1);
        }
        Sequence(final, parameters);
        return at + 1;
    }

    // ANSI music: everything up to and including its SO is dropped.
    static std::size_t Music(std::string_view rest, std::size_t from) {
        const std::size_t end = rest.substr(0, from + kMaxMusic).find('\x0E', from);
        return end == std::string_view::npos ? from : end + 1;
    }

    void Sequence(char final, std::string_view parameters) {
        Numbers(parameters, m_values);
        switch (final) {
        case 'm':
            Graphics(m_values);
            break;
        case 'C':
            Blanks(
                std::clamp(m_values.empty() || m_values[0] == 0 ? 1 : m_values[0], 1, kMaxForward));
            break;
        case 'A':
        case 'B':
        case 'D':
        case 'E':
        case 'F':
        case 'G':
        case 'H':
        case 'f':
        case 'd':
        case 's':
        case 'u':
            m_out.m_cursorMoves = true;
            m_done = m_to == DecodeTo::Scan;
            StreamSequence(final, parameters);
            break;
        case 'J':
        case 'K':
            StreamSequence(final, parameters);
            break;
        default:
            break; // modes show nothing
        }
    }

    // A move or erase for the terminal, in its plain form only: numbers and at most
    // kMaxArguments of them (libvterm 0.3 writes past its table of 16 and crashes).
    void StreamSequence(char final, std::string_view parameters) {
        constexpr long kMaxArguments = 16;
        if (m_to != DecodeTo::Terminal ||
            parameters.find_first_not_of("0123456789;") != std::string_view::npos ||
            std::count(parameters.begin(), parameters.end(), ';') >= kMaxArguments) {
            return;
        }
        FlushForward();
        StreamAttribute();
        m_stream.append("\x1B[").append(parameters) += final;
    }

    void StreamAttribute() {
        const ColourAttribute a = Attribute();
        if (a == m_streamed) {
            return;
        }
        m_streamed = a;
        AppendAttributeSgr(m_stream, a);
    }

    void Stream(std::string_view text) {
        FlushForward();
        StreamAttribute();
        for (const char c : text) {
            if (c == QwkLineEnd) {
                m_stream += "\r\n";
            } else {
                m_stream += c;
            }
        }
    }

    // What the terminal has been told so far goes to the screen; a screen out of rows ends
    // the decoding.
    void FeedScreen() {
        if (m_screen == nullptr) {
            return;
        }
        m_screen->Feed(m_stream);
        m_stream.clear();
        if (m_screen->Cut()) {
            Cut();
        }
    }

    // Moves forward that follow each other are one move, which a terminal stops at its last
    // column: a run of them costs the terminal nothing.
    void FlushForward() {
        if (m_forward > 0) {
            const int forward = std::exchange(m_forward, 0);
            m_stream.append("\x1B[").append(std::to_string(forward)) += 'C';
        }
    }

    static void Numbers(std::string_view parameters, std::vector<int>& values) {
        values.clear();
        int value = 0;
        bool any = false;
        for (const char c : parameters) {
            if (IsDigit(c)) {
                value = std::min(value * 10 + (c - '0'), 9999);
                any = true;
            } else if (c == ';') {
                values.push_back(value);
                value = 0;
                any = true;
            }
        }
        if (any) {
            values.push_back(value);
        }
    }

    void Graphics(const std::vector<int>& values) {
        if (values.empty()) {
            Reset();
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int v = values[i];
            if (v == 0) {
                Reset();
            } else if (v == 1) {
                m_bold = true;
            } else if (v == 22) {
                m_bold = false;
            } else if (v == 7) {
                m_reverse = true;
            } else if (v == 27) {
                m_reverse = false;
            } else if (v >= 30 && v <= 37) {
                m_fg = kAnsiToPc[std::size_t(v - 30)];
            } else if (v == 39) {
                m_fg = 7;
            } else if (v >= 40 && v <= 47) {
                m_bg = kAnsiToPc[std::size_t(v - 40)];
            } else if (v == 49) {
                m_bg = 0;
            } else if (v >= 90 && v <= 97) {
                m_fg = kAnsiToPc[std::size_t(v - 90)] | 8;
            } else if (v >= 100 && v <= 107) {
                m_bg = kAnsiToPc[std::size_t(v - 100)];
            } else if (v == 38 || v == 48) {
                // 256-colour and true-colour forms: their arguments are skipped.
                const bool indexed = i + 1 < values.size() && values[i + 1] == 5;
                i += indexed ? 2 : 4;
            }
        }
    }

    void Reset() {
        m_fg = 7;
        m_bg = 0;
        m_bold = false;
        m_reverse = false;
    }

    void SetAttribute(ColourAttribute a) {
        m_fg = Foreground(a);
        m_bg = Background(a);
        m_bold = false;
        m_reverse = false;
    }

    ColourAttribute Attribute() const {
        const int fg = m_bold ? (m_fg | 8) : m_fg;
        if (m_reverse) {
            return static_cast<ColourAttribute>((fg & 7) << 4 | m_bg);
        }
        return static_cast<ColourAttribute>(m_bg << 4 | fg);
    }

    // Cursor forward: blanks in the text, up to the line's last column; on a terminal a move,
    // which keeps what it passes.
    void Blanks(int count) {
        if (m_to == DecodeTo::Terminal) {
            m_forward = std::min(m_forward + count, TerminalScreen::Columns);
            return;
        }
        if (m_to != DecodeTo::Text) {
            return;
        }
        const std::size_t wanted = std::min<std::size_t>(
            std::size_t(count), kLineColumns - std::min(m_column, kLineColumns));
        const std::size_t taken = std::min(wanted, Room());
        m_out.m_text.append(taken, ' ');
        m_out.m_attributes.insert(m_out.m_attributes.end(), taken, Attribute());
        m_column += taken;
        if (taken < wanted) {
            Cut();
        }
    }

    static constexpr std::size_t kLineColumns = TerminalScreen::Columns;

    ColouredText& m_out;
    const DecodeTo m_to;
    const std::atomic<bool>* m_stop;
    TerminalScreen* m_screen;
    std::size_t m_limit = 0;
    std::size_t m_column = 0; // of the text's last line
    bool m_done = false;
    std::vector<int> m_values;                     // the numbers of the sequence at hand
    std::string m_stream;                          // for the terminal, not yet fed to it
    int m_forward = 0;                             // columns of cursor forward not yet streamed
    ColourAttribute m_streamed = DefaultAttribute; // what the terminal was last told
    int m_fg = 7;
    int m_bg = 0;
    bool m_bold = false;
    bool m_reverse = false;
    ColourAttribute m_saved = DefaultAttribute;
};

// The code page 437 byte of a terminal cell's character; '?' for none (and for the line end
// byte's own glyph, which a QWK text cannot hold).
char Cp437Of(char32_t c) {
    static const std::unordered_map<char32_t, char> kBytes = [] {
        std::unordered_map<char32_t, char> bytes;
        for (int b = 0x20; b < 0x100; ++b) {
            if (b != 0x7F && b != static_cast<unsigned char>(QwkLineEnd)) {
                bytes.emplace(Cp437Glyph(static_cast<unsigned char>(b)), static_cast<char>(b));
            }
        }
        return bytes;
    }();
    const auto found = kBytes.find(c);
    return found != kBytes.end() ? found->second : '?';
}

// ANSI art as a terminal leaves it: each row up to its last blank in the default colours,
// as many rows as ShownTextLimit holds.
void RenderArt(std::string_view body, ColouredText& out, const std::atomic<bool>* stop) {
    // The blanks that fill the last block would overwrite what the art left below its end.
    body = body.substr(0, body.find('\0'));
    body = body.substr(0, body.find_last_not_of(' ') + 1);
    TerminalScreen screen;
    Decoder(out, DecodeTo::Terminal, stop, &screen).Run(body);
    const std::size_t limit = ShownTextLimit(body.size());
    // RowCount looks over the screen's cells: once, not for every row.
    const int rows = screen.RowCount();
    for (int row = 0; row < rows; ++row) {
        int end = TerminalScreen::Columns;
        while (end > 0 && screen.Cell(row, end - 1) == TerminalCell{}) {
            --end;
        }
        if (out.m_text.size() + std::size_t(end) + 1 > limit) {
            out.m_cut = true;
            break;
        }
        for (int column = 0; column < end; ++column) {
            const TerminalCell cell = screen.Cell(row, column);
            out.m_text += Cp437Of(cell.ch);
            out.m_attributes.push_back(
                static_cast<ColourAttribute>(AnsiToPc(cell.bg) << 4 | AnsiToPc(cell.fg)));
        }
        out.m_text += QwkLineEnd;
        out.m_attributes.push_back(DefaultAttribute);
    }
}

// Whether the body moves the cursor (ANSI art), found without decoding it: a look that stops
// at the first move.
bool MovesCursor(std::string_view body) {
    ColouredText scan;
    Decoder(scan, DecodeTo::Scan, nullptr).Run(body);
    return scan.m_cursorMoves;
}

} // namespace

void AppendAttributeSgr(std::string& out, ColourAttribute a) {
    // The table turns PC indexes into ANSI ones as well: it swaps red and blue, cyan and brown.
    const int fg = Foreground(a);
    const int bg = Background(a);
    out += "\x1B[0;";
    if (fg >= 8) {
        out += "1;";
    }
    if (bg >= 8) {
        out += "5;";
    }
    out.append("3").append(1, char('0' + kAnsiToPc[std::size_t(fg & 7)]));
    out.append(";4").append(1, char('0' + kAnsiToPc[std::size_t(bg & 7)]));
    out += 'm';
}

int AnsiToPc(int index) {
    return kAnsiToPc[std::size_t(index & 7)] | (index & 8);
}

ColourAttribute ReadableAttribute(ColourAttribute a) {
    return BbsPalette[Foreground(a)] == BbsPalette[Background(a)]
               ? static_cast<ColourAttribute>(a ^ 0x08)
               : a;
}

bool HasColourCodes(std::string_view body, std::size_t end) {
    // Codes are looked for where they start; each is read from the whole body.
    const std::string_view starts = body.substr(0, std::min(end, body.size()));
    for (std::size_t at = NextPossibleCode(starts, 0); at < starts.size();
         at = NextPossibleCode(starts, at + 1)) {
        const std::string_view rest = body.substr(at);
        const char c = rest[0];
        if (c == kEscape || IsCtrlACode(rest) ||
            (c == kHeart && rest.size() > 1 && IsDigit(rest[1])) || PipeCode(rest) >= 0 ||
            PcBoardCode(rest) >= 0) {
            return true;
        }
    }
    return false;
}

std::size_t ShownTextLimit(std::size_t bodySize) {
    // A few times the body leaves room for every honest use of cursor forward; the ceiling
    // keeps the biggest body to a size that the display, quoting and printing handle.
    constexpr std::size_t kTimesBody = 4;
    constexpr std::size_t kLeeway = 64 * 1024;
    constexpr std::size_t kCeiling = 16 * 1024 * 1024;
    return std::min(bodySize * kTimesBody + kLeeway, kCeiling);
}

void DecodeColourCodes(std::string_view body, ColouredText& out, const std::atomic<bool>* stop) {
    if (MovesCursor(body)) {
        RenderArt(body, out, stop);
    } else {
        Decoder(out, DecodeTo::Text, stop).Run(body);
    }
}

std::string_view StripColourCodes(std::string_view body, std::string& storage) {
    if (!HasColourCodes(body)) {
        return body;
    }
    ColouredText decoded;
    DecodeColourCodes(body, decoded);
    storage = std::move(decoded.m_text);
    return storage;
}

} // namespace zor
