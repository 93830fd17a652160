#include "compose/ReplyTemplate.h"

#include "core/Settings.h"
#include "core/TextUtil.h"
#include "packet/HeadersFile.h"
#include "packet/ShownText.h"

#include <ctime>

namespace zor {

namespace {

constexpr std::size_t kNameLength = 31;
// Long To, From and Subject fields (HEADERS.DAT, QWKE) fill at most a line of a reply.
constexpr std::size_t kLongFieldLength = 72;
constexpr std::size_t kAddressLength = 32;
constexpr std::size_t kConferenceLength = 32;
// The setup page keeps templates of up to 259 characters; the buffer holds them and the end.

std::string Cut(std::string_view text, std::size_t length) {
    return std::string(text.substr(0, length));
}

// Characters [pos, pos + length) of `text`, as many of them as there are.
std::string Part(std::string_view text, std::size_t pos, std::size_t length) {
    // The guard is needed because substr throws when pos lies past the end; a truncated date such
    // as "01-15" thus gives an empty year.
    return pos < text.size() ? std::string(text.substr(pos, length)) : std::string();
}

std::string FirstName(std::string_view name) {
    // Without a blank, find returns npos and the whole name is kept; "New User" gives "New", and a
    // leading blank gives an empty result.
    return Cut(name.substr(0, name.find(' ')), kNameLength);
}

std::string WeekdayName(int weekday) {
    static const char* const kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
    return weekday >= 0 && weekday < 7 ? kNames[weekday] : "";
}

// The weekday of the "MM-DD-YY" date; "" for a missing date or one the calendar rejects.
std::string MessageWeekday(std::string_view date) {
    if (date.empty()) {
        return {};
    }
    std::tm day{};
    // tm_mon counts from 0, so "03" becomes 2; the day of the month counts from 1 and is taken as
    // it is.
    day.tm_mon = ParseDecimal(Part(date, 0, 2)) - 1;
    day.tm_mday = ParseDecimal(Part(date, 3, 2));
    day.tm_year = int(FullYear(ParseDecimal(Part(date, 6, 2))) - 1900);
    // Noon with daylight saving left to the library keeps a clock shift of an hour from moving the
    // time into a neighbouring day.
    day.tm_hour = 12;
    day.tm_isdst = -1;
    // mktime also fills in tm_wday, so it must run before that field is read.
    return std::mktime(&day) == std::time_t(-1) ? std::string() : WeekdayName(day.tm_wday);
}

std::tm Today() {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    return today;
}

std::string CurrentDate() {
    const std::tm today = Today();
    return FormatNationalDate(std::to_string(today.tm_mon + 1) + "-" +
                              std::to_string(today.tm_mday) + "-" + std::to_string(today.tm_year));
}

// The text inside the last parentheses of the body's last line (the address of a Fidonet
// origin line), or of the line before when the last line lacks its line end and a ")".
std::string MailAddress(std::string_view body) {
    if (body.empty()) {
        return {};
    }
    // The scan runs backward and moveToward stops at a line end or at index 0, so the caller must
    // check which character it stopped on.
    std::size_t at = body.size() - 1;
    const auto moveToward = [&body, &at](char wanted) {
        while (at > 0 && body[at] != wanted && body[at] != QwkLineEnd) {
            --at;
        }
    };
    moveToward(')');
    if (body[at] == QwkLineEnd) {
        // Skips the whole run of line ends, so empty lines at the end of the body don't hide the
        // address.
        while (at > 0 && body[at] == QwkLineEnd) {
            --at;
        }
        moveToward(')');
    }
    if (body[at] != ')') {
        return {};
    }
    const std::size_t close = at;
    // Stops at the nearest "(" on the same line: "Home (2:240/1)" gives "2:240/1", while a ")"
    // without a partner on its line gives nothing.
    moveToward('(');
    if (body[at] != '(') {
        return {};
    }
    return Cut(body.substr(at + 1, close - at - 1), kAddressLength);
}

std::string ConferenceName(const Packet& packet, std::uint16_t number) {
    std::string name;
    for (const Conference& conference : packet.m_conferences) {
        if (conference.m_number == number) {
            // The loop runs on after a match, so with duplicate numbers the last conference wins;
            // an unknown number leaves the name empty.
            name = Cut(conference.m_name, kConferenceLength);
        }
    }
    return name;
}

// Macro letters are case-sensitive, and an unknown one expands to nothing, so both it and its "%"
// vanish from the text.
std::string ExpandMacro(const Packet& packet, const MessageHeader& message, char macro) {
    const std::string_view date = FieldText(message.m_date);
    switch (macro) {
    case 'r':
        return Cut(GetLongFields(packet, message).m_to, kLongFieldLength);
    case 'a':
        return Cut(GetLongFields(packet, message).m_from, kLongFieldLength);
    case 'o':
        return FirstName(GetLongFields(packet, message).m_to);
    case 'i':
        return FirstName(GetLongFields(packet, message).m_from);
    case 'n':
        return MailAddress(ShownBodyCp437(packet, message));
    case 's':
        return Cut(GetLongFields(packet, message).m_subject, kLongFieldLength);
    case 'f':
        return FormatNationalDate(date);
    case 'm':
        return Part(date, 0, 2);
    case 'd':
        return Part(date, 3, 2);
    case 'y':
        return Part(date, 6, 2);
    case 'w':
        return MessageWeekday(date);
    case 'c':
        return CurrentDate();
    case 'u':
        return WeekdayName(Today().tm_wday);
    case 'e':
        return ConferenceName(packet, message.ConferenceNumber());
    case 'b':
        return std::to_string(ParseDecimalField(message.m_number));
    case '%':
        return "%";
    default:
        return {};
    }
}

std::string ExpandFrame(const Packet& packet, const MessageHeader* message,
                        const TextSetting& frame) {
    std::string text = ExpandTemplate(packet, message, Query(frame));
    // The frame ends its last line and is followed by one empty line.
    if (!text.empty() && !text.ends_with('\n')) {
        text += "\n\n";
    }
    return text;
}

} // namespace

std::string ExpandTemplate(const Packet& packet, const MessageHeader* message,
                           std::string_view tmpl) {
    // An empty header stands in for a missing message, so the macros need no null checks; %c and
    // %u still give today's values.
    static const MessageHeader kNewMessage{};
    const MessageHeader& header = message != nullptr ? *message : kNewMessage;
    std::string text;
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '%') {
            // Steps onto the macro letter; a lone "%" at the very end has none and is dropped.
            if (++i == tmpl.size()) {
                break;
            }
            // The expansion is appended without being scanned again, so a "%" inside a name or
            // subject stays literal; "100%%" gives "100%".
            text += ExpandMacro(packet, header, tmpl[i]);
        } else if (tmpl[i] != '\r') {
            text += tmpl[i];
        }
    }
    return text;
}

std::string ExpandReplyHeader(const Packet& packet, const MessageHeader* message) {
    return ExpandFrame(packet, message, Key::ReplyHeader);
}

std::string ExpandReplyFooter(const Packet& packet, const MessageHeader* message) {
    return ExpandFrame(packet, message, Key::ReplyFooter);
}

} // namespace zor
