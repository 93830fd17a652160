#include "platform/Cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, RoundTripsLineDrawingCharacters) {
    const std::string bytes = "\xC9\xCD\xBB \xE3 \xFE";
    EXPECT_EQ(zor::Cp437ToUtf8(bytes), "╔═╗ π ■");
    EXPECT_EQ(zor::Utf8ToCp437(zor::Cp437ToUtf8(bytes)), bytes);
}
