#include "core/FontString.h"

#include <gtest/gtest.h>

using zor::ComposeFontString;
using zor::FontParts;
using zor::ParseFontString;
namespace E = zor::FontEmphasis;

namespace {

// What a row of the font page holds before it reads a font string.
const FontParts kDefault{"10", "Helv", "Normal", 0};

FontParts Parsed(std::string_view text, FontParts start = kDefault) {
    ParseFontString(text, start);
    return start;
}

} // namespace

// Each font string reads into its parts and is written back unchanged.
TEST(FontString, RoundTrips) {
    struct Case {
        const char* text;
        FontParts font;
    };
    const Case cases[] = {
        {"10.Helv", {"10", "Helv", "Normal", 0}},
        {"10.Helv Bold Italic", {"10", "Helv", "Bold Italic", 0}},
        {"8.Helv Bold", {"8", "Helv", "Bold", 0}},
        {"12.DejaVu Sans Mono Italic.Outline.Strikeout",
         {"12", "DejaVu Sans Mono", "Italic", E::Outline | E::Strikeout}},
        {"11.No Such Face Here Bold.Underscore", {"11", "No Such Face Here", "Bold", E::Underline}},
        {"10.Helv.Outline.Strikeout.Underscore",
         {"10", "Helv", "Normal", E::Outline | E::Strikeout | E::Underline}},
        {"144.Courier", {"144", "Courier", "Normal", 0}},
        // The size is text as typed: none, or not a number, stays as it is.
        {".Helv", {"", "Helv", "Normal", 0}},
        {"x.Helv Italic", {"x", "Helv", "Italic", 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parsed(c.text), c.font);
        EXPECT_EQ(ComposeFontString(c.font), c.text);
    }
}

TEST(FontString, ComposesStylesAndEmphasisInTheirFixedForm) {
    struct Case {
        FontParts font;
        const char* text;
    };
    const Case cases[] = {
        // "Normal" and no style both leave the blank and the word out.
        {{"12", "Helv", "Normal", E::Underline}, "12.Helv.Underscore"},
        {{"12", "Helv", "", 0}, "12.Helv"},
        // The emphasis is written Outline, Strikeout, Underscore whatever it was read in.
        {Parsed("9.Helv.Underscore.Strikeout.Outline"), "9.Helv.Outline.Strikeout.Underscore"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeFontString(c.font), c.text);
    }
}

// Parts the text lacks keep the caller's values; the emphasis it names is added.
TEST(FontString, ParsingKeepsWhatTheTextDoesNotHold) {
    const FontParts start{"9", "Courier", "Bold", E::Outline};
    struct Case {
        const char* text;
        FontParts font;
    };
    const Case cases[] = {
        {"", {"", "Courier", "Bold", E::Outline}},
        {"14", {"14", "Courier", "Bold", E::Outline}},
        {"14.Helv", {"14", "Helv", "Bold", E::Outline}},
        {"14.Helv Italic.Underscore", {"14", "Helv", "Italic", E::Outline | E::Underline}},
        // An emphasis word counts wherever it stands in its part; other parts are ignored.
        {"14.Helv.Bold.xUnderscorex", {"14", "Helv", "Bold", E::Outline | E::Underline}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parsed(c.text, start), c.font);
    }
}
