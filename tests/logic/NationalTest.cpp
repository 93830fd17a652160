/*
 * Feeds pairs of strftime-style date and time formats to NationalSettingsFromFormats and compares
 * the field order, separators and clock it derives.
 */
#include "platform/National.h"

#include <gtest/gtest.h>

namespace {

TEST(NationalSettingsParser, ReadsRealLocaleFormats) {
    struct Case {
        const char* date;
        const char* time;
        // 0 puts the month first, 1 the day and 2 the year.
        int order;
        const char* dateSeparator;
        bool hours24;
        const char* timeSeparator;
    };
    const Case cases[] = {
        {"%m/%d/%Y", "%r", 0, "/", false, ":"},      // en_US
        {"%d.%m.%Y", "%T", 1, ".", true, ":"},       // de_DE
        {"%Y-%m-%d", "%H:%M:%S", 2, "-", true, ":"}, // sv_SE
        {"%d/%m/%y", "%I:%M:%S %p", 1, "/", false, ":"},
        {"%D", "%R", 0, "/", true, ":"},
        {"%F", "%H.%M.%S", 2, "-", true, "."},
        {"%Od.%Om.%EY", "%k:%M", 1, ".", true, ":"},
        {"", "", 0, "", false, ""},
    };
    // The empty pair pins the fallback: order 0, empty separators and the 12-hour clock.
    for (const Case& c : cases) {
        const zor::NationalSettings s = zor::NationalSettingsFromFormats(c.date, c.time);
        EXPECT_EQ(s.dateOrder, c.order) << c.date;
        EXPECT_EQ(s.dateSeparator, c.dateSeparator) << c.date;
        EXPECT_EQ(s.hours24, c.hours24) << c.time;
        EXPECT_EQ(s.timeSeparator, c.timeSeparator) << c.time;
    }
}

} // namespace
