/*
 * Feeds message bodies to ReadBodyKludges and ShownText and checks the header lines found at the
 * top and the text left to show. Both functions get the same body on their own, so they have to
 * agree on where the kludges end.
 */
#include "packet/BodyKludges.h"

#include <gtest/gtest.h>
#include <string_view>

using namespace zor;

namespace {

TEST(BodyKludgesTest, ReadsTheKludgesAtTheTopOnly) {
    // The line end may be E3, CR LF or LF. Keywords match in any case, blanks around a value are
    // dropped, and one empty line after the kludges goes with them. Literals are split after \x01
    // because a following C would be read as part of the hex escape.
    const struct {
        std::string_view body;
        std::string_view to, from, subject;
        bool utf8;
        std::string_view shown;
    } cases[] = {
        {"Plain text\xE3To: not a kludge\xE3",
         {},
         {},
         {},
         false,
         "Plain text\xE3To: not a kludge\xE3"},
        {"To: A Long Recipient Name Here\xE3Subject: This is a test of the system\xE3\xE3Text",
         "A Long Recipient Name Here",
         {},
         "This is a test of the system",
         false,
         "Text"},
        {"from:  Someone \r\nSUBJECT: s\r\nText", {}, "Someone", "s", false, "Text"},
        {"\x01"
         "CHRS: UTF-8 4\xE3"
         "Caf\xC3\xA9",
         {},
         {},
         {},
         true,
         "Caf\xC3\xA9"},
        // U+3053 is E3 81 93: its lead byte is no blank line after the kludge.
        {"\x01"
         "CHRS: UTF-8 4\xE3"
         "\xE3\x81\x93x",
         {},
         {},
         {},
         true,
         "\xE3\x81\x93x"},
        {"\x01"
         "CHRS: UTF-8 4\n"
         "\xE3\x81\x93x",
         {},
         {},
         {},
         true,
         "\xE3\x81\x93x"},
        {"CHRS: CP437 2\nText", {}, {}, {}, false, "Text"},
        {"Subject: only\xE3", {}, {}, "only", false, ""},
        {"", {}, {}, {}, false, ""},
    };
    for (const auto& c : cases) {
        const BodyKludges kludges = ReadBodyKludges(c.body);
        EXPECT_EQ(kludges.m_to, c.to) << c.body;
        EXPECT_EQ(kludges.m_from, c.from) << c.body;
        EXPECT_EQ(kludges.m_subject, c.subject) << c.body;
        EXPECT_EQ(kludges.m_utf8, c.utf8) << c.body;
        EXPECT_EQ(ShownText(c.body), c.shown) << c.body;
    }
}

} // namespace
