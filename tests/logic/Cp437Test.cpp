#include "platform/Cp437.h"

#include <gtest/gtest.h>

using namespace zor;

TEST(Cp437, RoundTripsEveryByte) {
    std::string all;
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
    EXPECT_EQ(Utf8ToCp437("Grüße €"), "Gr\x81\xE1"
                                      "e ?");
    EXPECT_EQ(Utf8ToCp437("bad \xC3 and \xFF end"), "bad ? and ? end");
    EXPECT_TRUE(FitsCp437(U'ü'));
    EXPECT_FALSE(FitsCp437(U'€'));
}
