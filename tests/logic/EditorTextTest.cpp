/*
 * Checks the helpers behind the reply editor: showing a stored body as lines, trimming edited
 * text, finding the range a line deletion removes and limiting the split bar. They are called with
 * plain values and need no window.
 */
#include "compose/EditorText.h"

#include <gtest/gtest.h>

namespace zor::test {
namespace {

TEST(EditorText, BodiesShowTheirQwkLineEndsAsLinesWithoutTheBlockFill) {
    const struct {
        std::string body;
        std::string text;
    } cases[] = {
        {"one\xE3two\xE3   ", "one\ntwo\n"},
        {"kept \xE3\xE3  ", "kept \n\n"}, // a line's own blanks stay
        {"last line  \0\0", "last line"}, // a last line without its end
        {std::string("   \0", 4), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BodyToEditorText(c.body), c.text) << c.body;
    }
}

TEST(EditorText, ReadEditorTextDropsTrailingBlanksAndLineEndsOnly) {
    EXPECT_EQ(ReadEditorText("  text \r\n \n"), "  text");
    // The explicit length keeps both NULs in the string, where a bare literal would end at the
    // first. They are trimmed like trailing blanks.
    EXPECT_EQ(ReadEditorText(std::string("a\nb\0\0", 5)), "a\nb");
    EXPECT_EQ(ReadEditorText(" \n\r\n"), "");
    EXPECT_EQ(ReadEditorText(""), "");
}

TEST(EditorText, DeleteLineTakesTheCursorsLineWithItsEnd) {
    struct Case {
        const char* name;
        std::u16string text;
        std::size_t cursor;
        std::u16string left;
    };
    const Case cases[] = {
        {"an empty line goes", u"one\n\ntwo", 4, u"one\ntwo"},
        {"a line of one character goes with its end", u"one\nx\ntwo", 5, u"one\ntwo"},
        {"the cursor anywhere on the line", u"one\nlong line\ntwo", 8, u"one\ntwo"},
        {"at the very start", u"one\ntwo", 0, u"two"},
        {"the last line has no end to take: it is emptied", u"one\ntwo", 6, u"one\n"},
        {"a cursor past the end counts as the last line", u"one\ntwo", 99, u"one\n"},
        {"the only line", u"x", 1, u""},
    };
    for (const Case& c : cases) {
        const TextRange range = DeleteLineRange(c.text, c.cursor);
        std::u16string left = c.text;
        // The end is exclusive: cursor 0 in "one\ntwo" must give 0 to 4, line end included. A
        // begin past the text would make erase throw, so the row with cursor 99 also checks that
        // bound.
        left.erase(range.begin, range.end - range.begin);
        EXPECT_EQ(left, c.left) << c.name;
    }
}

TEST(EditorText, SplitBarStaysAScrollBarAwayFromBothPaneEnds) {
    // Message pane from 100, reply pane down to 500, 8 pixels between them, scroll bars of 16.
    const SplitBarLimits limits = ComputeSplitBarLimits(100, 500, 8, 16);
    // 124 is 100 + 8 + 16, and 484 is 500 - 16.
    EXPECT_EQ(limits.top, 124);
    EXPECT_EQ(limits.bottom, 484);
    const struct {
        int y, kept;
    } cases[] = {{300, 300}, {124, 124}, {50, 124}, {484, 484}, {600, 484}};
    for (const auto& c : cases) {
        EXPECT_EQ(ClampSplitBar(c.y, limits), c.kept) << c.y;
    }
    // With the top limit below the bottom one on screen, no position satisfies both. Bounding 300
    // by 150 and then by 200 gives 200, so the top limit has the last word; std::clamp would be
    // undefined for such limits.
    EXPECT_EQ(ClampSplitBar(300, {200, 150}), 200) << "crossed limits keep the message pane";
}

} // namespace
} // namespace zor::test
