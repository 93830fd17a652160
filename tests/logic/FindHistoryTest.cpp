/*
 * Checks that the find history keeps ten texts in a ring of numbered settings slots and lists them
 * newest first, with "Save Next Find" as the slot to write next.
 */
#include "find/FindHistory.h"

#include "core/RawSettings.h"
#include "logic/PacketTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zor;
using namespace zor::test;

TEST(FindHistory, KeepsTenTextsNewestFirstAndNoCaseCopies) {
    PacketHome home;
    for (int i = 0; i < 10; ++i) {
        RememberFindText("text " + std::to_string(i));
    }
    RememberFindText("TEXT 3"); // differs only in case: not stored again
    RememberFindText("");
    std::vector<std::string> expected;
    for (int i = 9; i >= 0; --i) {
        expected.push_back("text " + std::to_string(i));
    }
    EXPECT_EQ(FindHistory(), expected);
    // Ten texts fill slots 0 to 9 and the next slot wraps to 0; the repeat and the empty text did
    // not move it.
    EXPECT_EQ(QueryIntOption("Save Next Find", -1), 0);
    // The eleventh new text overwrites the oldest slot.
    RememberFindText("eleventh");
    EXPECT_EQ(QueryStringOption("Save Find 0", "", 256), "eleventh");
    expected.pop_back();
    expected.insert(expected.begin(), "eleventh");
    EXPECT_EQ(FindHistory(), expected);
    EXPECT_EQ(QueryIntOption("Save Next Find", -1), 1);
}
