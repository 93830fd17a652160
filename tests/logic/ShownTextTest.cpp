/*
 * Checks where a text's lines end and how UTF-8 text becomes code page 437. One test walks texts
 * break by break through a small helper, the other compares whole converted strings. Both turn on
 * byte 0xE3, which ends a line but can also start a UTF-8 character.
 */
#include "packet/ShownText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zor;

namespace {

std::vector<std::string> Lines(std::string_view text, bool utf8) {
    std::vector<std::string> lines;
    // The walk ends because m_next moves past at on each turn. A break at the very end adds no
    // empty last line, so "one", 0xE3, "two", 0xE3 gives two lines.
    for (std::size_t at = 0; at < text.size();) {
        const LineBreak found = FindLineBreak(text, at, utf8);
        lines.emplace_back(text.substr(at, found.m_end - at));
        at = found.m_next;
    }
    return lines;
}

TEST(ShownText, LineEndsFollowTheTextsEncoding) {
    const struct {
        const char* what;
        std::string text;
        bool utf8;
        std::vector<std::string> lines;
    } cases[] = {
        {"code page 437 lines end at 0xE3", "one\xE3two\xE3", false, {"one", "two"}},
        {"code page 437 keeps LF as text", "one\ntwo", false, {"one\ntwo"}},
        // U+3042 is E3 81 82 in UTF-8: no line end there.
        {"UTF-8 keeps a lead 0xE3",
         "Caf\xC3\xA9\xE3\xE3\x81\x82\xE3x",
         true,
         {"Caf\xC3\xA9", "\xE3\x81\x82", "x"}},
        {"UTF-8 lines end at LF",
         "Gr\xC3\xBC\xC3\x9F"
         "e\nZweite\n\nDritte",
         true,
         {"Gr\xC3\xBC\xC3\x9F"
          "e",
          "Zweite", "", "Dritte"}},
        {"CR LF is one line end", "a\r\nb\r\n", true, {"a", "b"}},
        {"a lone CR is text", "a\rb", true, {"a\rb"}},
        {"an 0xE3 too near the end ends the line", "a\xE3\x81", true, {"a", "\x81"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lines(c.text, c.utf8), c.lines);
    }
}

TEST(ShownText, Utf8TextBecomesCodePage437Lines) {
    // The euro sign has no code page 437 form and becomes a question mark; 0xE3 stays the line
    // end.
    EXPECT_EQ(Utf8TextToCp437("Caf\xC3\xA9\xE3Na\xC3\xAFve \xE2\x82\xAC"), "Caf\x82\xE3Na\x8Bve ?");
    EXPECT_EQ(Utf8TextToCp437("K\xC3\xB6ln\nZweite\r\nDritte"), "K\x94ln\xE3Zweite\xE3"
                                                                "Dritte");
    // The colour sequence ESC[31m is dropped whichever encoding the flag names.
    EXPECT_EQ(ShownTextCp437("\x1B[31mCaf\xC3\xA9", true), "Caf\x82");
    EXPECT_EQ(ShownTextCp437("\x1B[31mCaf\x82", false), "Caf\x82");
}

} // namespace
