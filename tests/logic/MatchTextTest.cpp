#include "find/MatchText.h"

#include "find/FindCriteria.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace zor;

namespace {

constexpr unsigned Fold = FindFlag::CaseInsensitive;
constexpr unsigned Word = FindFlag::WholeWord;

// The matching rule written out as plainly as it is stated, one step at a time, to check the
// fast matcher against. Whole word is grep -w's: no word byte on either side of the hit.
bool IsWordByte(unsigned char c) {
    return c < 0x80 && (std::isalnum(c) != 0 || c == '_');
}
bool ReferenceMatch(std::string text, std::string_view fieldBytes, unsigned flags,
                    std::size_t& position) {
    std::string field(fieldBytes);
    field = field.substr(0, std::strlen(field.c_str())); // up to its first NUL
    text = text.substr(0, std::strlen(text.c_str()));
    if ((flags & Fold) != 0) {
        for (char& c : field) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        for (char& c : text) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    const auto wordAt = [&](std::size_t i) {
        return i < field.size() && IsWordByte(static_cast<unsigned char>(field[i]));
    };
    for (std::size_t i = 0; i + text.size() <= field.size(); ++i) {
        if (field.compare(i, text.size(), text) != 0) {
            continue;
        }
        if ((flags & Word) == 0 || ((i == 0 || !wordAt(i - 1)) && !wordAt(i + text.size()))) {
            position = i;
            return true;
        }
    }
    return false;
}

struct MatchCase {
    const char* text;
    std::string field;
    unsigned flags;
    bool found;
    std::size_t position;
};

const MatchCase kMatchCases[] = {
    // Whole word with case folding: the reply prefix is a word, "Reply" is not.
    {"re", "Re: hello", Fold | Word, true, 0},
    {"re", "Reply", Fold | Word, false, 0},
    {"re", "Reply", Fold, true, 0},
    // A word is a run of letters, digits and '_', as grep -w takes it: a slash, a dot or a
    // hyphen ends it, so the names in a path are words.
    {"sbbs3", "src/sbbs3/prntfile.cpp", Word, true, 4},
    {"prntfile", "src/sbbs3/prntfile.cpp", Word, true, 10},
    {"cpp", "src/sbbs3/prntfile.cpp", Word, true, 19},
    {"bar", "foo-bar", Word, true, 4},
    {"bar", "x(bar)", Word, true, 2},
    {"foo", "foo-bar", Word, true, 0},
    {"foo", "foo_bar foo", Word, true, 8},
    {"bar", "foo_bar", Word, false, 0},
    {"sbbs", "src/sbbs3/x", Word, false, 0},
    // The text may start or end with a byte that is no word byte itself.
    {"-two", "one -two", Word, true, 4},
    {"-two", "one-two", Word, false, 0},
    {"(bar)", "x(bar)y", Word, false, 0},
    // Case: exact unless folded, in both modes.
    {"Hello", "say hello", 0, false, 0},
    {"Hello", "say hello", Word, false, 0},
    {"Hello", "say hello", Word | Fold, true, 4},
    {"HELLO", "say hello", Fold, true, 4},
    // The bytes on both sides must be no word bytes: the first such place is the hit.
    {"foo", "foo1 foo", Word, true, 5},
    {"foo", "foobar, foo.", Word, true, 8},
    {"foo", "foofoo", Word, false, 0},
    {"2024", "2024 plans", Word, true, 0},
    {"two", "one\xE3two", Word, true, 4},
    {"two", "one\ttwo", Word, true, 4},
    // The field ends at its first NUL.
    {"def", std::string("abc\0def", 7), 0, false, 0},
    {"abc", std::string("abc\0def", 7), Word, true, 0},
    // A text longer than the field, and letters beyond ASCII, which have no case here.
    {"hello world", "hello", 0, false, 0},
    {"\x84", "\x8E", Fold, false, 0},
};

} // namespace

TEST(MatchText, FollowsTheWordCaseAndFieldRules) {
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.field + " flags " + std::to_string(c.flags));
        std::size_t position = 99;
        EXPECT_EQ(MatchText(c.text, c.field, c.flags, position), c.found);
        if (c.found) {
            EXPECT_EQ(position, c.position);
        }
        std::size_t reference = 0;
        EXPECT_EQ(ReferenceMatch(c.text, c.field, c.flags, reference), c.found);
    }
}

TEST(MatchText, AgreesWithThePlainRuleOnRandomTexts) {
    std::mt19937 random(7);
    const std::string alphabet = std::string("aAbB1 -()\t._/", 13) + '\xE3' + '\0' + "ab";
    const auto pick = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            s += alphabet[random() % alphabet.size()];
        }
        return s;
    };
    for (int round = 0; round < 200000; ++round) {
        const std::string field = pick(random() % 90);
        std::string text = pick(1 + random() % 4);
        if (random() % 2 == 0 && field.size() > 2) {
            const std::size_t at = random() % (field.size() - 1);
            text = field.substr(at, 1 + random() % std::min<std::size_t>(5, field.size() - at));
        }
        text = text.substr(0, std::strlen(text.c_str()));
        if (text.empty()) {
            continue;
        }
        for (unsigned flags = 0; flags < 4; ++flags) {
            std::size_t fast = 0, plain = 0;
            const bool expected = ReferenceMatch(text, field, flags, plain);
            ASSERT_EQ(MatchText(text, field, flags, fast), expected)
                << '"' << text << "\" in \"" << field << "\" flags " << flags;
            if (expected) {
                ASSERT_EQ(fast, plain) << '"' << text << "\" in \"" << field << '"';
            }
        }
    }
}
