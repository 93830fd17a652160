#include "platform/Cp437.h"

#include <gtest/gtest.h>

using namespace zor;

TEST(Cp437, RoundTripsEveryByte) {
    std::string all;
    // An int counter, since an unsigned char would wrap from 255 to 0 and never end the loop. NUL
    // is among the bytes, so both conversions must go by length.
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
}

TEST(Cp437, ConvertsLineDrawingAndKeepsControlBytes) {
    EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB \xE3 \xFE"), "╔═╗ π ■");
    EXPECT_EQ(Cp437ToUtf8("a\r\n\t\x1B[0m"), "a\r\n\t\x1B[0m");
}

TEST(Cp437, CharactersWithoutAFormBecomeQuestionMarks) {
    // The expected text is split after \xE1 because a hex escape takes in every hex digit that
    // follows, and the "e" is one.
    EXPECT_EQ(Utf8ToCp437("Grüße €"), "Gr\x81\xE1"
                                      "e ?");
    // A lead byte without its continuation costs one question mark, and the blank after it
    // survives.
    EXPECT_EQ(Utf8ToCp437("bad \xC3 and \xFF end"), "bad ? and ? end");
    EXPECT_TRUE(FitsCp437(U'ü'));
    EXPECT_FALSE(FitsCp437(U'€'));
}

TEST(Cp437, TellsUtf8FromOtherBytes) {
    const struct {
        const char* bytes;
        bool utf8;
    } cases[] = {
        {"plain ASCII", true},       {"caf\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80", true},
        {"caf\x82", false},          // code page 437 e-acute
        {"\xC9\xCD\xBB", false},     // a box corner, then a line
        {"\xC0\x80", false},         // overlong NUL
        {"\xE0\x9F\xBF", false},     // overlong three-byte form
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\xE2\x98", false},         // cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
    }
}

TEST(Cp437, TextFilesInUtf8AreConvertedAndOthersTakenAsTheyAre) {
    const struct {
        std::string bytes;
        std::string cp437;
        std::size_t lacking;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x95\x94", "caf\x82 \xC9", 0},
        {"\xEF\xBB\xBFmark", "mark", 0},
        {"\xE2\x82\xAC"
         "5 \xE2\x98\xBA",
         "?5 ?", 2},
        {"caf\x82 \xC9\xCD", "caf\x82 \xC9\xCD", 0},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a call that leaves the count unset fails even where
        // 0 is right.
        std::size_t lacking = 99;
        EXPECT_EQ(TextFileToCp437(c.bytes, lacking), c.cp437) << c.bytes;
        EXPECT_EQ(lacking, c.lacking) << c.bytes;
    }
}

TEST(Cp437, UpperCaseFoldsTheLettersWhoseCapitalTheCodePageHolds) {
    const struct {
        char small;
        char capital;
    } pairs[] = {
        {'a', 'A'},
        {'z', 'Z'},
        {'\x81', '\x9A'},
        {'\x82', '\x90'},
        {'\x84', '\x8E'},
        {'\x86', '\x8F'},
        {'\x87', '\x80'},
        {'\x91', '\x92'},
        {'\x94', '\x99'},
        {'\xA4', '\xA5'},
        {'\xE5', '\xE4'},
        {'\xED', '\xE8'},
        // No capital in the code page, or no letter: unchanged.
        {'\x83', '\x83'},
        {'\xE1', '\xE1'},
        {'\xE3', '\xE3'},
        {'\x98', '\x98'},
        {'1', '1'},
        {'\x90', '\x90'},
        {'\xC9', '\xC9'},
    };
    for (const auto& p : pairs) {
        // Through unsigned char the failing byte prints as 0 to 255; a signed char would show \x81
        // as -127.
        EXPECT_EQ(Cp437ToUpper(p.small), p.capital) << int(static_cast<unsigned char>(p.small));
    }
}

// The words are converted, the paths go in as they are, in order; a "%s" inside a path is
// part of its name, never a place for the next one.
TEST(Cp437WithPathsToUtf8, PutsThePathsInAsTheyAreSpelled) {
    EXPECT_EQ(Cp437WithPathsToUtf8("Se\xA4or '%s' to '%s'.", {"ñandú €/%s.QWK", "B €"}),
              "Señor 'ñandú €/%s.QWK' to 'B €'.");
    EXPECT_EQ(Cp437WithPathsToUtf8("No place", {"€"}), "No place");
}
