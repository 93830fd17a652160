// The find's matching rule, shared by the search and by the display's highlight.
//
// Without whole word: the text is a plain substring of the field (letter case folded when
// asked). With whole word it matches as `grep -w` does: neither the byte before the hit nor
// the one after it is a word byte (a letter, a digit or '_'), so "sbbs3" is a word of
// "src/sbbs3/x.cpp" and "bar" one of "foo-bar". Letters, digits and case are those of ASCII.
// The field ends at its first NUL.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zor {

// A search text prepared once for many fields.
class FindPattern {
public:
    FindPattern(std::string_view text, unsigned flags);

    // True, and the position of the first hit in `field`, when the text occurs in it.
    bool Match(std::string_view field, std::size_t& position) const;
    // True when the text matches a UTF-8 field's bytes exactly where it matches the field in
    // code page 437: it is ASCII without '?'. The conversion keeps every ASCII byte and turns
    // each other character into one byte that is no ASCII letter, digit or '_', or a '?'.
    bool MatchesUtf8AsCp437() const { return m_asciiOnly; }
    // The bytes a hit spans.
    std::size_t Length() const { return m_text.size(); }

private:
    std::size_t Next(const unsigned char* field, std::size_t length, std::size_t from) const;
    bool MatchesAt(const unsigned char* field, std::size_t at) const;
    bool IsWholeWord(const unsigned char* field, std::size_t length, std::size_t at) const;

    std::string m_text; // folded when the case is ignored
    bool m_wholeWord;
    bool m_asciiOnly;
    const std::uint8_t* m_fold; // byte map applied to the field: identity or lower case
    std::array<std::uint8_t, 256> m_shift{};
};

// True and the hit's position when `text` occurs in `field` under the search flags (case
// and whole-word bits).
bool MatchText(std::string_view text, std::string_view field, unsigned flags,
               std::size_t& position);

// The text in the ASCII lower case used by case-insensitive matching.
std::string FoldCase(std::string_view text);

} // namespace zor
