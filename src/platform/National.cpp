#include "platform/National.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <optional>

namespace zor {

namespace {
std::mutex g_mutex;
std::optional<NationalSettings> g_override;

NationalSettings FromLocale() {
    // A private locale object: the process locale stays "C" for the parsers.
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) {
        return {};
    }
    const std::string dateFormat = nl_langinfo_l(D_FMT, loc);
    const std::string timeFormat = nl_langinfo_l(T_FMT, loc);
    freelocale(loc);
    return NationalSettingsFromFormats(dateFormat, timeFormat);
}
} // namespace

NationalSettings NationalSettingsFromFormats(const std::string& dateFormat,
                                             const std::string& timeFormat) {
    NationalSettings settings;
    // The order of the first of d, m and y/Y decides; the text between the first two
    // conversions is the separator.
    std::string order;
    for (std::size_t i = 0; i + 1 < dateFormat.size(); ++i) {
        if (dateFormat[i] != '%') {
            continue;
        }
        const char conv = dateFormat[i + 1];
        if (conv == 'd' || conv == 'e' || conv == 'm' || conv == 'y' || conv == 'Y') {
            if (order.size() == 1) {
                const std::size_t prev = dateFormat.rfind('%', i - 1);
                settings.dateSeparator = dateFormat.substr(prev + 2, i - prev - 2);
            }
            order += (conv == 'e') ? 'd' : (conv == 'Y' ? 'y' : conv);
        }
        ++i;
    }
    if (order.rfind("dm", 0) == 0) {
        settings.dateOrder = 1;
    } else if (order.rfind("ym", 0) == 0) {
        settings.dateOrder = 2;
    }
    // 24-hour unless the format uses the 12-hour hour or an AM/PM marker.
    settings.hours24 = timeFormat.find("%I") == std::string::npos &&
                       timeFormat.find("%l") == std::string::npos &&
                       timeFormat.find("%r") == std::string::npos &&
                       timeFormat.find("%p") == std::string::npos;
    const std::size_t hour = timeFormat.find_first_of("HIkl", timeFormat.find('%'));
    if (timeFormat.find("%T") != std::string::npos || timeFormat.find("%r") != std::string::npos) {
        settings.timeSeparator = ":";
    } else if (hour != std::string::npos) {
        const std::size_t next = timeFormat.find('%', hour);
        settings.timeSeparator = timeFormat.substr(hour + 1, next == std::string::npos
                                                                 ? std::string::npos
                                                                 : next - hour - 1);
    }
    return settings;
}

NationalSettings QueryNationalSettings() {
    std::lock_guard lock(g_mutex);
    if (!g_override) {
        static const NationalSettings fromLocale = FromLocale();
        return fromLocale;
    }
    return *g_override;
}

void SetNationalSettingsForTest(const NationalSettings* settings) {
    std::lock_guard lock(g_mutex);
    if (settings != nullptr) {
        g_override = *settings;
    } else {
        g_override.reset();
    }
}

} // namespace zor
