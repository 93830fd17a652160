/*
 * Turns a table of hand-picked moments into date and time text and compares each with the exact
 * string expected.
 */
#include "packet/QwkText.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

std::tm Time(int year, int month, int day, int hour, int minute) {
    std::tm time{};
    // A tm counts years from 1900 and months from 0, so 4 January 2027 is held as tm_year 127 and
    // tm_mon 0.
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    return time;
}

// Headers carry MM-DD-YY and HH:MM, each field two digits with its leading zero.
TEST(QwkText, DateAndTimeHaveTheHeaderForms) {
    const struct {
        std::tm time;
        const char* date;
        const char* time24;
    } cases[] = {
        {Time(2027, 1, 4, 9, 5), "01-04-27", "09:05"},
        {Time(1999, 12, 31, 23, 59), "12-31-99", "23:59"},
        {Time(2000, 2, 29, 0, 0), "02-29-00", "00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zor::QwkDate(c.time), c.date);
        EXPECT_EQ(zor::QwkTime(c.time), c.time24);
    }
}

} // namespace
