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

// Replaces the composite conversions by their parts and drops the E and O modifiers, so
// that only single conversions are left to examine.
std::string ExpandFormat(const std::string& format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        char conv = format[++i];
        if ((conv == 'E' || conv == 'O') && i + 1 < format.size()) {
            conv = format[++i];
        }
        switch (conv) {
        case 'D':
            out += "%m/%d/%y";
            break;
        case 'F':
            out += "%Y-%m-%d";
            break;
        case 'T':
            out += "%H:%M:%S";
            break;
        case 'R':
            out += "%H:%M";
            break;
        case 'r':
            out += "%I:%M:%S %p";
            break;
        default:
            out += '%';
            out += conv;
        }
    }
    return out;
}

// The literal text after the conversion at `pos` up to the next conversion.
std::string TextAfter(const std::string& format, std::size_t pos) {
    const std::size_t next = format.find('%', pos + 2);
    return format.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
}

} // namespace

NationalSettings NationalSettingsFromFormats(const std::string& dateFormat,
                                             const std::string& timeFormat) {
    NationalSettings settings;
    // The order of the first of d, m and y decides; the text after the first of them is the
    // separator.
    const std::string date = ExpandFormat(dateFormat);
    std::string order;
    for (std::size_t i = 0; i + 1 < date.size(); ++i) {
        if (date[i] != '%') {
            continue;
        }
        const char conv = date[i + 1];
        if (conv == 'd' || conv == 'e' || conv == 'm' || conv == 'y' || conv == 'Y') {
            if (order.empty()) {
                settings.dateSeparator = TextAfter(date, i);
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
    // 24-hour when the format has an hour and neither the 12-hour hour nor an AM/PM marker
    // (a format without an hour counts as absent: 12-hour); the separator is the text after
    // the hour.
    const std::string time = ExpandFormat(timeFormat);
    bool twelve = false;
    bool hourSeen = false;
    for (std::size_t i = 0; i + 1 < time.size(); ++i) {
        if (time[i] != '%') {
            continue;
        }
        const char conv = time[i + 1];
        if (conv == 'I' || conv == 'l' || conv == 'p' || conv == 'P') {
            twelve = true;
        }
        if (!hourSeen && (conv == 'H' || conv == 'I' || conv == 'k' || conv == 'l')) {
            hourSeen = true;
            settings.timeSeparator = TextAfter(time, i);
        }
        ++i;
    }
    settings.hours24 = hourSeen && !twelve;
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
