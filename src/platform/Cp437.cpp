/*
 * Converts between code page 437 and Unicode. Bytes go to characters through two fixed arrays; the
 * way back uses a map built from the upper-half array, so the two directions agree. One decoder,
 * DecodeUtf8, serves both the check in IsUtf8 and the conversion in Utf8ToCp437, and the
 * upper-case table is computed from the same array at compile time.
 */
#include "platform/Cp437.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace zor {

namespace {

// Unicode code points of bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Glyphs of bytes 0x00 to 0x1F as a DOS screen draws them.
constexpr std::array<char16_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Each continuation byte carries six bits, the first byte the rest: 0xE9 (e-acute) becomes 0xC3
// 0xA9. The value is not checked; callers pass characters from the tables or plain ASCII.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr char32_t kInvalid = 0xFFFD;

// Decodes one UTF-8 sequence at `pos`, advancing it; a malformed sequence gives kInvalid and
// clears `valid` (a U+FFFD written out in the text leaves it set).
char32_t DecodeUtf8(std::string_view in, std::size_t& pos, bool& valid) {
    // `pos` must be inside the text. At least this byte is used up, even on failure, so loops over
    // the text always end.
    const auto lead = static_cast<unsigned char>(in[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t c = 0;
    char32_t least = 0; // below this the sequence is overlong
    // The high bits of the first byte give the length, and its low bits start the value. For 0xC3
    // 0xA9, c starts as 3 and the loop makes it 3 << 6 | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        // A continuation byte without a start (0x80 to 0xBF), or 0xF8 and above.
        valid = false;
        return kInvalid;
    }
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks the sequence is not used up and is decoded next: 0xC3 followed by
        // "A" gives kInvalid and then "A".
        if (pos >= in.size() || (static_cast<unsigned char>(in[pos]) & 0xC0) != 0x80) {
            valid = false;
            return kInvalid;
        }
        c = (c << 6) | (static_cast<unsigned char>(in[pos++]) & 0x3F);
    }
    // Refuses overlong forms (0xC0 0x80 would give 0), values beyond Unicode and surrogates.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        valid = false;
        return kInvalid;
    }
    return c;
}

// The upper case of every byte: ASCII letters, and the letters of the upper half whose
// capital the code page also holds. Latin-1 and Greek small letters lie 0x20 above their
// capitals in Unicode.
constexpr std::array<unsigned char, 256> kUpper = [] {
    std::array<unsigned char, 256> upper{};
    for (std::size_t b = 0; b < upper.size(); ++b) {
        upper[b] = static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 0x20 : b);
    }
    for (std::size_t small = 0; small < kHighHalf.size(); ++small) {
        const char32_t c = kHighHalf[small];
        // 0xF7 is the division sign, and 0x3C2, the final sigma, has no capital 0x20 below it;
        // neither may be shifted.
        const bool latin = c >= 0xE0 && c <= 0xFE && c != 0xF7;
        const bool greek = c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2;
        if (!latin && !greek) {
            continue;
        }
        for (std::size_t capital = 0; capital < kHighHalf.size(); ++capital) {
            // Byte 0x82 is 0xE9; its capital 0xC9 stands at index 16, so it maps to 0x90. For 0x85
            // (a-grave) the capital 0xC0 is not in the page, and the byte keeps mapping to itself.
            if (kHighHalf[capital] == c - 0x20) {
                upper[0x80 + small] = static_cast<unsigned char>(0x80 + capital);
            }
        }
    }
    return upper;
}();

// Holds only the upper half, so callers deal with characters below 0x80 first. Built on the first
// call; the language makes that initialization thread-safe.
const std::unordered_map<char32_t, char>& ReverseTable() {
    static const std::unordered_map<char32_t, char> table = [] {
        std::unordered_map<char32_t, char> t;
        for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
            t.emplace(kHighHalf[i], static_cast<char>(0x80 + i));
        }
        return t;
    }();
    return table;
}

} // namespace

void AppendCp437AsUtf8(std::string& out, std::string_view cp437) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        const auto byte = static_cast<unsigned char>(cp437[i]);
        if (byte >= 0x80) {
            // ASCII runs go over as they are, in one piece.
            out.append(cp437.data() + start, i - start);
            AppendUtf8(out, kHighHalf[byte - 0x80]);
            start = i + 1;
        }
    }
    // The run after the last high byte, or the whole text when it is plain ASCII.
    out.append(cp437.data() + start, cp437.size() - start);
}

char32_t Cp437Glyph(unsigned char byte) {
    if (byte < 0x20) {
        return kControlGlyphs[byte];
    }
    // 0x7F lies outside both tables: one ends at 0x1F, the other starts at 0x80.
    if (byte == 0x7F) {
        return 0x2302;
    }
    return byte < 0x80 ? char32_t{byte} : char32_t{kHighHalf[byte - 0x80]};
}

void AppendCp437GlyphAsUtf8(std::string& out, unsigned char byte) {
    AppendUtf8(out, Cp437Glyph(byte));
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size() + cp437.size() / 4);
    AppendCp437AsUtf8(out, cp437);
    return out;
}

std::string Cp437WithPathsToUtf8(std::string_view cp437,
                                 std::initializer_list<std::string_view> paths) {
    // Converted before the paths go in: they are UTF-8 already and would be garbled by a second
    // conversion.
    std::string text = Cp437ToUtf8(cp437);
    std::size_t at = 0;
    for (const std::string_view path : paths) {
        at = text.find("%s", at);
        if (at == std::string::npos) {
            // Paths without a place left are dropped; a "%s" without a path stays in the text.
            break;
        }
        text.replace(at, 2, path);
        // Steps over the inserted path, so a "%s" in a file name is not taken for the next place:
        // "%s to %s" with "a%s" and "b" gives "a%s to b".
        at += path.size();
    }
    return text;
}

std::string Utf8ToCp437(std::string_view utf8, std::size_t* lacking) {
    std::string out;
    out.reserve(utf8.size());
    const auto& reverse = ReverseTable();
    std::size_t missing = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        bool valid = true;
        const char32_t c = DecodeUtf8(utf8, pos, valid);
        // Control characters pass unchanged, but the symbols of kControlGlyphs are not in the map:
        // a U+263A smiley becomes '?', not byte 0x01.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const auto it = reverse.find(c); it != reverse.end()) {
            out += it->second;
        } else {
            // kInvalid is not in the map either, so a malformed sequence lands here and counts
            // once, however many bytes it used up.
            out += '?';
            ++missing;
        }
    }
    if (lacking != nullptr) {
        *lacking = missing;
    }
    return out;
}

bool FitsCp437(char32_t c) {
    return c < 0x80 || ReverseTable().contains(c);
}

bool IsUtf8(std::string_view bytes) {
    bool valid = true;
    // Stops at the first malformed sequence. Empty text is valid.
    for (std::size_t pos = 0; pos < bytes.size() && valid;) {
        DecodeUtf8(bytes, pos, valid);
    }
    return valid;
}

std::string TextFileToCp437(std::string_view bytes, std::size_t& lacking) {
    // Set before the early return, so a file taken over as it is reports none.
    lacking = 0;
    if (!IsUtf8(bytes)) {
        return std::string(bytes);
    }
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in, the mark would become a '?' and be counted as lacking.
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    return Utf8ToCp437(bytes, &lacking);
}

char Cp437ToUpper(char c) {
    // char may be signed; without the cast a high byte would be a negative index.
    return static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
}

} // namespace zor
