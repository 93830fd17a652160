/*
 * Lays a message out as boxed text. FormatMessageText fetches the body, converts it if the wanted
 * form needs that, and joins it between the head and tail that FormatMessageFrame builds. The
 * frame is composed in code page 437, where one byte is one column, and turned into UTF-8 only
 * when complete. Header values too long for their line run on in extra lines below it.
 */
#include "output/MessageText.h"

#include "core/TextUtil.h"
#include "packet/BodyKludges.h"
#include "packet/ColourCodes.h"
#include "packet/HeadersFile.h"
#include "packet/QwkText.h"
#include "packet/ShownText.h"
#include "packet/TextEncoding.h"
#include "platform/Cp437.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string_view>

namespace zor {
namespace {

constexpr char Vertical = '\xB3';
constexpr char Horizontal = '\xC4';
constexpr std::string_view LineEnd = "\r\n";
// A field line adds up to the box's inside: label 7, value 33, right-hand label 8 and right-hand
// value 27 make 75, plus two borders.
constexpr std::size_t FieldWidth = 33;
constexpr std::size_t LabelWidth = 7; // " From: "

void AppendRule(std::string& out, char left, char right) {
    out += left;
    out.append(MessageTextWidth - 2, Horizontal);
    out += right;
    out += LineEnd;
}

// One "|<left><right>|" line; the right-hand value is cut so the box keeps its width.
void AppendFieldLine(std::string& out, const char* leftFormat, std::string_view left,
                     const char* rightLabel, std::string_view right) {
    // Needs 75 characters and the terminating NUL. The left format has to fill 40 columns itself,
    // or the right-hand part moves out of line.
    char line[MessageTextWidth + 3];
    // The explicit precision is needed because a string_view need not end in a NUL.
    const int leftLength =
        std::snprintf(line, sizeof line, leftFormat, static_cast<int>(left.size()), left.data());
    const std::string_view cut = right.substr(0, 27);
    std::snprintf(line + leftLength, sizeof line - std::size_t(leftLength), "%s%-27.*s", rightLabel,
                  static_cast<int>(cut.size()), cut.data());
    out += Vertical;
    out += line;
    out += Vertical;
    out += LineEnd;
}

// A long field goes on under its line, in the value's column, to the box's right edge.
void AppendFieldRest(std::string& out, std::string_view field) {
    constexpr std::size_t Width = MessageTextWidth - 2 - LabelWidth;
    // Starts where Cut stopped, so nothing is shown twice and a field of up to 33 bytes adds no
    // line. A field of 120 bytes puts 33 on the first line, then 68, then 19 padded with 49
    // blanks.
    for (std::size_t at = FieldWidth; at < field.size(); at += Width) {
        const std::string_view piece = field.substr(at, Width);
        out += Vertical;
        out.append(LabelWidth, ' ');
        out += piece;
        out.append(Width - piece.size(), ' ');
        out += Vertical;
        out += LineEnd;
    }
}

// The name of the conference the message belongs to: its own conference number decides, so
// bookmarked messages of other conferences are named right too.
std::string_view ConferenceNameOf(const Packet& packet, const MessageHeader& header) {
    const auto found =
        std::find_if(packet.m_conferences.begin(), packet.m_conferences.end(),
                     [&](const Conference& c) { return c.m_number == header.ConferenceNumber(); });
    return found != packet.m_conferences.end() ? std::string_view(found->m_name)
                                               : std::string_view("(Unknown)");
}

std::string_view Cut(std::string_view field) {
    return field.substr(0, FieldWidth);
}

// The body's lines with CR LF ends, up to a NUL; `toUtf8`: code page 437 lines converted.
void AppendBody(std::string& out, std::string_view text, bool utf8, bool toUtf8) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::size_t at = 0;
    while (at < text.size()) {
        const LineBreak found = FindLineBreak(text, at, utf8);
        const std::string_view line = text.substr(at, found.m_end - at);
        if (toUtf8) {
            AppendCp437AsUtf8(out, line);
        } else {
            out += line;
        }
        // A body that ends in a line break gets its CR LF here and another from the frame's tail,
        // which leaves a blank line above the closing rule.
        if (found.m_end < text.size()) {
            out += LineEnd;
        }
        // The loop moves on only through m_next, so FindLineBreak has to return a position beyond
        // `at`.
        at = found.m_next;
    }
}

} // namespace

MessageTextFrame FormatMessageFrame(const Packet& packet, const MessageHeader& header,
                                    TextForm form) {
    const LongFields fields = GetLongFields(packet, header);
    MessageTextFrame frame;
    std::string& out = frame.m_head;
    AppendRule(out, '\xDA', '\xBF');
    const std::string_view date = FieldText(header.m_date);
    const std::string_view time = FieldText(header.m_time);
    char dateTime[40];
    // The date is set right in 8 columns and the time left in 23; with ", " that makes the 33
    // columns which the " Date: " format does not pad itself.
    std::snprintf(dateTime, sizeof dateTime, "%8.*s, %-23.*s", static_cast<int>(date.size()),
                  date.data(), static_cast<int>(time.size()), time.data());
    // The string from to_string is a temporary, but it lives until the call returns, so the view
    // of it holds.
    AppendFieldLine(out, " Date: %.*s", dateTime,
                    "Number: ", std::to_string(ParseDecimalField(header.m_number)));
    AppendFieldLine(out, " From: %-33.*s", Cut(fields.m_from),
                    " Refer: ", std::to_string(ParseDecimalField(header.m_reference)));
    AppendFieldRest(out, fields.m_from);
    AppendFieldLine(out, "   To: %-33.*s", Cut(fields.m_to),
                    " Recvd: ", header.m_status == '-' ? "Yes" : "No");
    AppendFieldRest(out, fields.m_to);
    AppendFieldLine(out, " Subj: %-33.*s", Cut(fields.m_subject),
                    "  Conf: ", ConferenceNameOf(packet, header));
    AppendFieldRest(out, fields.m_subject);
    AppendRule(out, '\xC0', '\xD9');
    frame.m_tail = LineEnd;
    AppendRule(frame.m_tail, '\xFE', '\xFE');
    // Converting last keeps the padding right: a box character takes three bytes in UTF-8, and
    // counting those as columns would break the widths above.
    if (form == TextForm::Utf8) {
        frame.m_head = Cp437ToUtf8(frame.m_head);
        frame.m_tail = Cp437ToUtf8(frame.m_tail);
    }
    return frame;
}

std::string FormatMessageText(const Packet& packet, const MessageHeader& header, TextForm form) {
    try {
        const bool utf8 = IsUtf8Message(packet, header);
        // Declared outside the conversion below because `text` may view it until the body is
        // appended.
        std::string storage;
        std::string_view text = ShownBodyText(packet, header, storage);
        if (utf8 && form == TextForm::Cp437) {
            // The converted string is complete before it replaces `storage`, which `text` may
            // still view; `text` must then be pointed at the new contents.
            storage = Utf8TextToCp437(text);
            text = storage;
        }
        MessageTextFrame frame = FormatMessageFrame(packet, header, form);
        std::string out = std::move(frame.m_head);
        // Allows two bytes for each line end in the body. This is only an estimate, as conversion
        // to UTF-8 can lengthen the body, and the string then grows by itself.
        out.reserve(out.size() + text.size() +
                    2 * std::size_t(std::count(text.begin(), text.end(), QwkLineEnd)) +
                    frame.m_tail.size());
        // At most one flag is true. A UTF-8 body kept as UTF-8 has its breaks sought as UTF-8, a
        // code page 437 body is converted line by line for UTF-8 output, and for code page 437
        // output both are false.
        AppendBody(out, text, utf8 && form == TextForm::Utf8, form == TextForm::Utf8 && !utf8);
        out += frame.m_tail;
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace zor
