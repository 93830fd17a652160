// The national date and time forms, taken from the locale (the old PM_National keys).
#pragma once

#include <string>

namespace zor {

struct NationalSettings {
    int dateOrder = 0; // iDate: 0 month-day-year, 1 day-month-year, 2 year-month-day
    std::string dateSeparator;
    bool hours24 = false; // iTime 1
    std::string timeSeparator;
};

// From LC_TIME of the environment, read once; or the settings a test put in place.
NationalSettings QueryNationalSettings();

// Derives the settings from a D_FMT/T_FMT pair such as "%d.%m.%Y" and "%H:%M:%S".
NationalSettings NationalSettingsFromFormats(const std::string& dateFormat,
                                             const std::string& timeFormat);

// For tests: replaces what QueryNationalSettings returns; nullptr goes back to the locale.
void SetNationalSettingsForTest(const NationalSettings* settings);

} // namespace zor
