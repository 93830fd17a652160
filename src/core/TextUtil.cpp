/*
 * Reads, compares and formats short texts: numbers, dates, times, subjects and quoted lines.
 * ScanDecimal is the base of all number reading here; ParseDecimal wraps it for a single number
 * and ScanNumbers chains it for the parts of dates and times, which are then printed in the
 * national order. Letter case is ignored for ASCII letters only. The tolerance of CompareSubjects
 * is read from the environment once and then shared by all callers, while the quoting and tagline
 * prefixes follow the settings at each call.
 */
#include "core/TextUtil.h"

#include "core/Settings.h"
#include "platform/National.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace zor {

namespace {

// Cannot clash with a real value, as a stored slack is at least 0.
constexpr int kSlackUnread = INT_MIN;
std::atomic<int> g_subjectSlack{kSlackUnread};

// Reads numbers separated by `separator` like "%ld<sep>%ld..." does: stops at the first
// mismatch, leaving the remaining values at 0.
void ScanNumbers(std::string_view text, char separator, long* values, int count) {
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // The separator must follow the number at once and is consumed here, before
            // ScanDecimal could take a "-" for a sign: "07-04-95" gives 7, 4 and 95, not 7 and -4.
            if (pos >= text.size() || text[pos] != separator) {
                return;
            }
            ++pos;
        }
        std::int32_t value = 0;
        if (!ScanDecimal(text, pos, value)) {
            return;
        }
        values[i] = value;
    }
}

std::string Format(const char* format, auto... args) {
    char buffer[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // A longer result is cut to 127 characters and still ends with its zero byte.
    std::snprintf(buffer, sizeof buffer, format, args...);
#pragma GCC diagnostic pop
    return buffer;
}

int SubjectSlack() {
    int slack = g_subjectSlack.load();
    if (slack == kSlackUnread) {
        // Unset means 2, while a text that is not a number means 0. Threads that arrive here
        // together read the same variable and store the same value, so no lock is needed.
        const char* env = std::getenv("ZORSUBJSLACK");
        // A negative slack would make a subject order after itself.
        slack = env != nullptr ? std::max(0, std::atoi(env)) : 2;
        g_subjectSlack.store(slack);
    }
    return slack;
}

// The first letter and the one after the last blank: "ALL NEW USERS" gives "AU", "SYSOP" gives
// "S". A blank at the end leaves just the first letter, and a blank author gives an empty text.
std::string Initials(std::string_view author) {
    const std::size_t first = author.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::string_view name = author.substr(first);
    std::string initials(1, name.front());
    const std::size_t lastBlank = name.rfind(' ');
    if (lastBlank != std::string_view::npos && lastBlank + 1 < name.size()) {
        initials += name[lastBlank + 1];
    }
    return initials;
}

} // namespace

// Works without the locale, so bytes above 127 (code page 437 letters among them) stay as they
// are.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

std::string_view TrimLineBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool IsQuoteMark(char c) {
    // Where char is signed, a byte such as 0xB3 is negative and would match none of the cases
    // without the cast.
    switch (static_cast<unsigned char>(c)) {
    case '>':
    case '}':
    case ']':
    case '|':
    case 0xB3: // │
    case 0xBA: // ║
    case 0xB0: // ░
    case 0xB1: // ▒
    case 0xB2: // ▓
    case 0xDB: // █
        return true;
    default:
        return false;
    }
}

bool IsQuotedLine(std::string_view line) {
    // A colon counts in the first two columns only, so "Note: this" is not a quote.
    if ((!line.empty() && line[0] == ':') || (line.size() > 1 && line[1] == ':')) {
        return true;
    }
    const std::string_view head = line.substr(0, QuoteMarkColumns);
    return std::any_of(head.begin(), head.end(), IsQuoteMark);
}

// Reads blanks, an optional sign and digits from `pos`. On success `pos` stands behind the last
// digit: " -12:30" read from 0 gives -12 and leaves it at 4, on the colon. Without a digit neither
// `pos` nor `value` changes, which lets callers preset their defaults.
bool ScanDecimal(std::string_view text, std::size_t& pos, std::int32_t& value) {
    std::size_t i = pos;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const std::size_t digits = i;
    // One more than the largest value, because that is the magnitude of the smallest one,
    // -2147483648.
    constexpr std::int64_t limit = std::int64_t{INT32_MAX} + 1;
    std::int64_t result = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping at every digit keeps the 64-bit sum from overflowing however many digits follow.
        // "99999999999" ends as 2147483647, and with a minus as -2147483648.
        result = std::min(result * 10 + (text[i] - '0'), limit);
    }
    if (i == digits) {
        return false;
    }
    pos = i;
    value = static_cast<std::int32_t>(negative ? -result : std::min(result, limit - 1));
    return true;
}

// Text after the number is ignored, so "12abc" gives 12; without a number the result is 0.
std::int32_t ParseDecimal(std::string_view text) {
    std::size_t pos = 0;
    std::int32_t value = 0;
    ScanDecimal(text, pos, value);
    return value;
}

// 24 gives 2024, 79 gives 2079 and 80 gives 1980. Three digits count from 1900, so 124 is 2024 as
// well, and 1995 stays.
long FullYear(long year) {
    if (year >= 0 && year < 80) {
        return year + 2000;
    }
    return year < 1900 ? year + 1900 : year;
}

std::string FormatNationalDate(std::string_view date, YearDigits digits) {
    long parts[3] = {0, 0, 0}; // month, day, year
    // A slash anywhere makes it the separator, otherwise the dash is. Parts that cannot be read
    // print as 00, except that a full year turns 0 into 2000.
    ScanNumbers(date, date.find('/') != std::string_view::npos ? '/' : '-', parts, 3);
    const long month = parts[0];
    const long day = parts[1];
    const long year = digits == YearDigits::Full ? FullYear(parts[2]) : parts[2];
    const NationalSettings national = QueryNationalSettings();
    // Points into `national`, which must outlive the Format calls.
    const char* sep = national.dateSeparator.c_str();
    switch (national.dateOrder) {
    case 1:
        return Format("%02ld%s%02ld%s%02ld", day, sep, month, sep, year);
    case 2:
        return Format("%02ld%s%02ld%s%02ld", year, sep, month, sep, day);
    default:
        return Format("%02ld%s%02ld%s%02ld", month, sep, day, sep, year);
    }
}

std::string FormatNationalTime(std::string_view time) {
    // -1 tells missing seconds from zero ones: "12:30" is shown without seconds, "12:30:00" with
    // them.
    long parts[3] = {0, 0, -1}; // hours, minutes, seconds when given
    ScanNumbers(time, ':', parts, 3);
    const long hours = parts[0];
    const long minutes = parts[1];
    const NationalSettings national = QueryNationalSettings();
    const char* sep = national.timeSeparator.c_str();
    const std::string seconds = parts[2] >= 0 ? Format("%s%02ld", sep, parts[2]) : std::string();
    if (national.hours24) {
        return Format("%ld%s%02ld%s", hours, sep, minutes, seconds.c_str());
    }
    // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM; the suffix therefore depends on `hours`,
    // not on `shown`.
    const long shown = hours > 12 ? hours - 12 : (hours == 0 ? 12 : hours);
    return Format("%ld%s%02ld%s %s", shown, sep, minutes, seconds.c_str(),
                  hours >= 12 ? "PM" : "AM");
}

std::string_view SkipReplyPrefix(std::string_view subject) {
    // The form with the blank is tested first, as "RE:" would match it too and leave the blank
    // behind. One prefix is removed: "Re: Re: Hi" becomes "Re: Hi".
    if (StartsWithNoCase(subject, "RE: ")) {
        subject.remove_prefix(4);
    } else if (StartsWithNoCase(subject, "RE:") || StartsWithNoCase(subject, "(R)")) {
        subject.remove_prefix(3);
    }
    return subject;
}

int CompareSubjects(std::string_view a, std::string_view b) {
    const int slack = SubjectSlack();
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
        if (ca != cb) {
            return ca - cb;
        }
    }
    // Reached when the shorter subject begins the longer one. With a slack of 2, "Hello" and
    // "Hello!!" are equal, but "Hello!!!" sorts after "Hello".
    const std::size_t extra = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (extra <= static_cast<std::size_t>(slack)) {
        return 0;
    }
    return a.size() > b.size() ? 1 : -1;
}

void ResetSubjectSlackForTest() {
    g_subjectSlack.store(kSlackUnread);
}

int CountChar(std::string_view text, char c, std::size_t maxLength) {
    int count = 0;
    // A zero byte ends the count early, as does `maxLength`.
    for (std::size_t i = 0; i < text.size() && i < maxLength && text[i] != '\0'; ++i) {
        count += text[i] == c ? 1 : 0;
    }
    return count;
}

std::string BuildQuotePrefix(std::string_view author) {
    switch (Query(Key::QuotingStyle) & Quoting::StyleMask) {
    case Quoting::Initials:
        return Initials(author) + "> ";
    case Quoting::Arrow:
        return " > ";
    case Quoting::Custom: {
        const std::string mask = Query(Key::QuoteMask);
        const std::string initials = Initials(author);
        std::string prefix;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            if (mask[i] == '%' && i + 1 < mask.size() && LowerAscii(mask[i + 1]) == 'i') {
                // Initials gives at most two letters, so the result is never longer than the "%i"
                // it replaces: " %i> " for "ALL USERS" becomes " AU> ". A "%" before any other
                // character is copied.
                prefix += initials;
                ++i;
            } else {
                prefix += mask[i];
            }
        }
        return prefix.substr(0, Key::QuoteMask.maxLength);
    }
    default:
        return {};
    }
}

std::string GetTaglinePrefix() {
    const bool fidonet = IsToggleSet(Toggle::FidonetTaglines);
    return LoadMessageString(fidonet ? Text::FidonetTaglinePrefix : Text::TearLine);
}

bool IsDirectory(const std::string& path) {
    std::string copy = path;
    // One slash at the end is dropped, but the root "/" is kept. stat follows links, so a link to
    // a directory counts as one.
    if (copy.size() > 1 && copy.back() == '/') {
        copy.pop_back();
    }
    struct stat info {};
    return !copy.empty() && ::stat(copy.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void MarkPlainText(const std::string& editor, const std::string& file) {
    // The program word of the editor command, without directory and extension.
    const std::string program = editor.substr(0, editor.find(' '));
    const std::size_t slash = program.rfind('/');
    std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    // "/usr/bin/e.sh -n" comes down to "e"; a name without a dot is kept whole.
    name = name.substr(0, name.rfind('.'));
    if (name != "E" && name != "e") {
        return;
    }
    static const char kType[] = "text/plain";
    // A file system without user attributes simply leaves the file unmarked.
    ::setxattr(file.c_str(), "user.mime_type", kType, sizeof kType - 1, 0);
}

} // namespace zor
