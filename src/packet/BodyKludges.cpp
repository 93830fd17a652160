#include "packet/BodyKludges.h"

#include "packet/HeadersFile.h"
#include "packet/ShownText.h"
#include "platform/Cp437.h"

#include <strings.h>

namespace zor {

namespace {

// The 25 characters of the QWK header's fields.
constexpr std::size_t ShortField = 25;

// More kludge lines than this at the top are text that happens to look like them.
constexpr int MaxKludgeLines = 16;

bool IsLineEnd(char c) {
    return c == QwkLineEnd || c == '\r' || c == '\n';
}

// The line at `at` without its end, and `at` moved past the end (CR LF counts as one). In
// UTF-8 text an 0xE3 that leads a character is no line end.
std::string_view TakeLine(std::string_view body, std::size_t& at, bool utf8) {
    const std::size_t start = at;
    if (utf8) {
        const LineBreak found = FindLineBreak(body, at, true);
        at = found.m_next;
        return body.substr(start, found.m_end - start);
    }
    while (at < body.size() && !IsLineEnd(body[at])) {
        ++at;
    }
    const std::string_view line = body.substr(start, at - start);
    if (at < body.size()) {
        const bool crlf = body[at] == '\r' && at + 1 < body.size() && body[at + 1] == '\n';
        at += crlf ? 2 : 1;
    }
    return line;
}

// The value after `key` ("To:" and the like, any letter case), or false.
bool KludgeValue(std::string_view line, std::string_view key, std::string_view& value) {
    // The size is checked first because a view has no terminating NUL to stop the comparison.
    if (line.size() < key.size() || strncasecmp(line.data(), key.data(), key.size()) != 0) {
        return false;
    }
    value = line.substr(key.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    return true;
}

// True when the line is a kludge; fills the field it names.
bool ReadKludge(std::string_view line, BodyKludges& kludges) {
    std::string_view value;
    if (KludgeValue(line, "To:", value)) {
        kludges.m_to = value;
    } else if (KludgeValue(line, "From:", value)) {
        kludges.m_from = value;
    } else if (KludgeValue(line, "Subject:", value)) {
        kludges.m_subject = value;
    } else {
        const bool marked = !line.empty() && line.front() == '\x01';
        if (marked) {
            line.remove_prefix(1);
        }
        if (marked && KludgeValue(line, "DEST:", value)) {
            kludges.m_address = value;
            return true;
        }
        if (marked && KludgeValue(line, "In-Reply-To:", value)) {
            kludges.m_inReplyTo = value;
            return true;
        }
        if (!KludgeValue(line, "CHRS:", value)) {
            return false;
        }
        kludges.m_chrs = true;
        kludges.m_utf8 = value.size() >= 5 && strncasecmp(value.data(), "UTF-8", 5) == 0 &&
                         (value.size() == 5 || value[5] == ' ');
    }
    return true;
}

// A cheap first test of a line: kludges start with a Ctrl-A or the first letter of a key.
bool MayStartKludge(char c) {
    switch (c) {
    case '\x01':
    case 'T':
    case 't':
    case 'F':
    case 'f':
    case 'S':
    case 's':
    case 'C':
    case 'c':
        return true;
    default:
        return false;
    }
}

} // namespace

BodyKludges ReadBodyKludges(std::string_view body, bool utf8) {
    BodyKludges kludges;
    std::size_t at = 0;
    for (int lines = 0; at < body.size() && lines < MaxKludgeLines && MayStartKludge(body[at]);
         ++lines) {
        std::size_t next = at;
        const std::string_view line = TakeLine(body, next, utf8 || kludges.m_utf8);
        if (!ReadKludge(line, kludges)) {
            break;
        }
        at = next;
        kludges.m_textStart = at;
    }
    if (kludges.m_textStart > 0 && at < body.size()) {
        std::size_t next = at;
        if (TakeLine(body, next, utf8 || kludges.m_utf8).empty()) {
            kludges.m_textStart = next;
        }
    }
    return kludges;
}

std::string_view ShownText(std::string_view body, bool utf8) {
    return body.substr(ReadBodyKludges(body, utf8).m_textStart);
}

std::string BuildReplyKludges(std::string_view to, std::string_view from, std::string_view subject,
                              bool utf8, std::string_view address, std::string_view inReplyTo) {
    std::string kludges;
    // First, so that the lines after it are read as UTF-8.
    if (utf8) {
        kludges.append("\x01"
                       "CHRS: UTF-8 4") += QwkLineEnd;
    }
    for (const auto& [key, value] :
         {std::pair{"To: ", to}, std::pair{"From: ", from}, std::pair{"Subject: ", subject}}) {
        if (value.size() > ShortField) {
            kludges.append(key).append(value) += QwkLineEnd;
        }
    }
    if (!address.empty()) {
        kludges
            .append("\x01"
                    "DEST: ")
            .append(address) += QwkLineEnd;
    }
    if (!inReplyTo.empty()) {
        kludges
            .append("\x01"
                    "In-Reply-To: ")
            .append(inReplyTo) += QwkLineEnd;
    }
    if (!kludges.empty()) {
        kludges += QwkLineEnd;
    }
    return kludges;
}

// The line end byte 0xE3 is also the code page's "π", so converting the text whole would lose the
// line ends. Each line is converted alone and its end put back as it was; a last line without an
// end gets none.
std::string Cp437LinesToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(QwkLineEnd), text.size());
        AppendCp437AsUtf8(out, text.substr(0, end));
        if (end < text.size()) {
            out += QwkLineEnd;
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

std::string_view GetShownMessageText(const Packet& packet, const MessageHeader& header) {
    const LongHeader* fields = FindLongHeader(packet, header);
    return ShownText(GetMessageText(packet, header), fields != nullptr && fields->m_utf8);
}

} // namespace zor
