/*
 * Finds a search text inside fields, byte by byte, with optional ASCII case folding and word
 * boundaries. The constructor folds the text and builds a shift table once, so one pattern can
 * serve many fields. Match asks Next for candidate hits from left to right, drops those
 * IsWholeWord refuses, and gives up once a hit would reach past a NUL. Next only proposes
 * positions from cheap tests on the end bytes; MatchesAt confirms each one in full.
 */
#include "find/MatchText.h"

#include "find/FindCriteria.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zor {

namespace {

// Built at compile time and indexed by unsigned byte. Bytes from 0x80 up fold to themselves and
// are neither letters nor word bytes.
struct ByteTables {
    std::array<std::uint8_t, 256> identity{};
    std::array<std::uint8_t, 256> lower{};
    std::array<bool, 256> alnum{};
    std::array<bool, 256> word{}; // what grep -w takes as part of a word

    constexpr ByteTables() {
        for (int c = 0; c < 256; ++c) {
            identity[c] = std::uint8_t(c);
            lower[c] = std::uint8_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            alnum[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            word[c] = alnum[c] || c == '_';
        }
    }
};
constexpr ByteTables Tables;

} // namespace

std::string FoldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        // The cast matters: a plain char may be negative and would index before the table.
        c = char(Tables.lower[static_cast<unsigned char>(c)]);
    }
    return folded;
}

FindPattern::FindPattern(std::string_view text, unsigned flags)
    : m_text(text.substr(0, std::min(text.find('\0'), text.size()))),
      m_wholeWord((flags & FindFlag::WholeWord) != 0),
      m_asciiOnly(std::ranges::all_of(
          m_text, [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '?'; })),
      m_fold((flags & FindFlag::CaseInsensitive) != 0 ? Tables.lower.data()
                                                      : Tables.identity.data()) {
    // The text is folded once here, so MatchesAt needs to fold only the field's byte.
    for (char& c : m_text) {
        c = char(m_fold[static_cast<unsigned char>(c)]);
    }
    // Horspool's shifts, by the folded byte under the window's last position. A shift
    // shorter than the text is always safe, so long texts use 255.
    const std::size_t m = m_text.size();
    // The lower bound of 1 keeps a shift from being zero, which would stall the skipping loop.
    m_shift.fill(std::uint8_t(std::min<std::size_t>(std::max<std::size_t>(m, 1), 255)));
    // The last byte is left out, as it would give a shift of 0. Later positions overwrite earlier
    // ones, so the rightmost wins: "abcab" gives a=1, b=3, c=2 and 5 for other bytes.
    for (std::size_t k = 0; k + 1 < m; ++k) {
        m_shift[static_cast<unsigned char>(m_text[k])] =
            std::uint8_t(std::min<std::size_t>(m - 1 - k, 255));
    }
}

// Does no bounds check: the caller must see to it that at + m_text.size() stays within the field.
bool FindPattern::MatchesAt(const unsigned char* field, std::size_t at) const {
    const auto* text = reinterpret_cast<const unsigned char*>(m_text.data());
    for (std::size_t k = 0; k < m_text.size(); ++k) {
        if (m_fold[field[at + k]] != text[k]) {
            return false;
        }
    }
    return true;
}

std::size_t FindPattern::Next(const unsigned char* field, std::size_t length,
                              std::size_t from) const {
    const std::size_t m = m_text.size();
    // An empty text hits at every position up to and including the field's end. It must leave
    // here, since m - 1 below would wrap.
    if (m == 0) {
        return from <= length ? from : std::string_view::npos;
    }
    std::size_t i = from;
#if defined(__SSE2__)
    // Sixteen windows at a time: the first and the last byte of each compared at once (a
    // letter with bit 0x20 set, so both cases pass; the full compare sorts out the rest).
    const auto first = static_cast<unsigned char>(m_text.front());
    const auto last = static_cast<unsigned char>(m_text.back());
    const bool fold = m_fold == Tables.lower.data();
    // Other bytes must not get the bit: '_' (0x5F) in the field would become 0x7F and its hits
    // would be lost.
    const __m128i firstCase = _mm_set1_epi8(char(fold && Tables.alnum[first] ? 0x20 : 0));
    const __m128i lastCase = _mm_set1_epi8(char(fold && Tables.alnum[last] ? 0x20 : 0));
    const __m128i firstByte = _mm_set1_epi8(char(first));
    const __m128i lastByte = _mm_set1_epi8(char(last));
    // The second load reads up to field[i + m + 14], so with m = 3 the first round needs 18 bytes.
    for (; i + m - 1 + 16 <= length; i += 16) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(field + i)), firstCase);
        const __m128i b = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + i + m - 1)), lastCase);
        unsigned bits = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, firstByte), _mm_cmpeq_epi8(b, lastByte))));
        // The lowest set bit is the leftmost window, so taking bits upwards returns the earliest
        // hit.
        while (bits != 0) {
            const std::size_t at = i + std::size_t(__builtin_ctz(bits));
            if (MatchesAt(field, at)) {
                return at;
            }
            bits &= bits - 1;
        }
    }
#endif
    // Horspool's skips over what is left.
    const auto* text = reinterpret_cast<const unsigned char*>(m_text.data());
    const unsigned char tail = text[m - 1];
    // The test of m against length comes first because length - m is unsigned and would wrap for a
    // short field.
    while (m <= length && i <= length - m) {
        const std::uint8_t under = m_fold[field[i + m - 1]];
        if (under == tail && MatchesAt(field, i)) {
            return i;
        }
        i += m_shift[under];
    }
    return std::string_view::npos;
}

bool FindPattern::IsWholeWord(const unsigned char* field, std::size_t length,
                              std::size_t at) const {
    const std::size_t end = at + m_text.size();
    return (at == 0 || !Tables.word[field[at - 1]]) && (end >= length || !Tables.word[field[end]]);
}

bool FindPattern::Match(std::string_view view, std::size_t& position) const {
    const auto* field = reinterpret_cast<const unsigned char*>(view.data());
    const std::size_t length = view.size();
    const std::size_t m = m_text.size();
    if (m_wholeWord && m == 0) {
        return false;
    }
    // The search resumes one byte on, as hits may overlap: "a-a" in "ba-a-a" fails as a word at 1
    // but holds at 3.
    for (std::size_t at = Next(field, length, 0); at != std::string_view::npos;
         at = Next(field, length, at + 1)) {
        if (m_wholeWord && !IsWholeWord(field, length, at)) {
            continue;
        }
        // The field ends at its first NUL; only the bytes up to the hit's end need checking.
        if (std::memchr(field, 0, at + m) != nullptr) {
            // Later hits end further right and would span the same NUL, so the search can stop.
            return false;
        }
        position = at;
        return true;
    }
    return false;
}

bool MatchText(std::string_view text, std::string_view field, unsigned flags,
               std::size_t& position) {
    // Prepares the pattern anew on each call; for many fields, keep one FindPattern instead.
    return FindPattern(text, flags).Match(field, position);
}

} // namespace zor
