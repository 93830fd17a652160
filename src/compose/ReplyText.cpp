#include "compose/ReplyText.h"

#include "compose/EditorText.h"
#include "compose/ReplyTemplate.h"
#include "core/Paths.h"
#include "core/RecoveryFiles.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "packet/BodyKludges.h"
#include "packet/QwkText.h"
#include "packet/ShownText.h"
#include "platform/Cp437.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace zor {

namespace {

// A marker among the first columns makes a line quoted or drawn: it is never reflowed.
constexpr int kMarkerColumns = 12;

bool IsSourceLineEnd(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlankOrBreak(char c) {
    return c == ' ' || c == QwkLineEnd;
}

// The text before its first NUL.
std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

struct TabRule {
    bool m_expand;
    std::size_t m_spaces;
};

TabRule CurrentTabRule() {
    return {IsToggleSet(Toggle::ExpandTabs),
            std::size_t(std::max<std::int32_t>(0, Query(Key::ExpandTabsTo)))};
}

// True when `rest`, the text after a line end, starts with an empty line.
bool EmptyLineFollows(std::string_view rest) {
    return rest.starts_with('\n') || rest.starts_with("\r\n");
}

class Reflow {
public:
    Reflow(int prefixLength, SourceLines lines)
        : m_joinsLines(lines == SourceLines::Join),
          m_width(static_cast<std::int16_t>(Query(Key::ReplyLineLength) - prefixLength)),
          m_reformatIndented((Query(Key::QuotingStyle) & Quoting::ReformatIndented) != 0),
          m_tabs(CurrentTabRule()) {}

    FormattedText Run(std::string_view source) {
        for (std::size_t i = 0; i < source.size(); ++i) {
            const char c = source[i];
            const std::string_view rest = source.substr(i + 1);
            if ((c == '\r' && rest.starts_with('\n')) || c == '\x1A') {
                continue;
            }
            if (m_lineCount > m_width && !m_verbatim) {
                BreakForLength();
            }
            if (IsQuoteMark(c) && m_column < kMarkerColumns) {
                m_wrapped = false;
                m_verbatim = true;
            }
            if (IsSourceLineEnd(c)) {
                LineEnd(rest);
            } else if (c == '\t' && m_tabs.m_expand) {
                m_out.append(m_tabs.m_spaces, ' ');
            } else {
                Copy(c);
            }
        }
        return {std::move(m_out), m_end};
    }

private:
    // Turns the last blank of the current line into a line break; a word longer than the
    // line has none, and the break then falls on the first blank written after it.
    void BreakForLength() {
        std::ptrdiff_t at = std::ptrdiff_t(m_out.size()) - 1;
        while (m_lineCount > 0 && at >= 0 && !IsBlankOrBreak(m_out[std::size_t(at)])) {
            --at;
            --m_lineCount;
        }
        if (at >= 0 && m_out[std::size_t(at)] == ' ') {
            m_out[std::size_t(at)] = QwkLineEnd;
        }
        // One below the new line's length, so continuation lines may hold one more character
        // than the first line of their paragraph.
        m_lineCount = (std::ptrdiff_t(m_out.size()) - at - 1) - 1;
        m_wrapped = true;
    }

    void LineEnd(std::string_view rest) {
        m_column = 0;
        m_verbatim = false;
        if (EmptyLineFollows(rest)) {
            m_wrapped = false;
            HardBreak();
        } else if (rest.starts_with(' ') && !m_reformatIndented) {
            // The indented line that follows is kept as it stands.
            m_wrapped = false;
            m_verbatim = true;
            HardBreak();
        } else if (m_wrapped && m_joinsLines) {
            m_out += ' '; // the next line joins the paragraph
        } else {
            m_wrapped = false;
            HardBreak();
        }
    }

    void HardBreak() {
        m_out += QwkLineEnd;
        m_lineCount = 0;
        m_column = 1;
    }

    void Copy(char c) {
        m_out += c;
        ++m_lineCount;
        ++m_column;
        if (!IsBlankOrBreak(c)) {
            m_end = m_out.size();
        }
    }

    const bool m_joinsLines;
    const std::int16_t m_width;
    const bool m_reformatIndented;
    const TabRule m_tabs;
    std::string m_out;
    std::size_t m_end = 0;
    std::ptrdiff_t m_lineCount = 0;
    int m_column = 0;
    bool m_wrapped = false;  // the paragraph has been broken for length
    bool m_verbatim = false; // the current line is not broken
};

// Each QWK line of the body as an editor line after `prefix`; the block fill is no line.
void AppendBodyLines(std::string& text, std::string_view body, std::string_view prefix) {
    body = WithoutBlockFill(body);
    while (!body.empty()) {
        const std::size_t end = std::min(body.find(QwkLineEnd), body.size());
        text.append(prefix).append(body.substr(0, end)) += '\n';
        body.remove_prefix(std::min(end + 1, body.size()));
    }
}

// Writes `text` with every LF as CR LF. 0, or -1 when the file could not be written whole.
int WriteTextFile(const std::string& path, std::string_view text) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         std::fclose);
    if (!file) {
        return -1;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file.get()) == out.size();
    return written && std::fclose(file.release()) == 0 ? 0 : -1;
}

} // namespace

FormattedText FormatReplyText(std::string_view source, int prefixLength, SourceLines lines) {
    return Reflow(prefixLength, lines).Run(UpToNul(source));
}

FormattedText CopyReplyText(std::string_view source) {
    const TabRule tabs = CurrentTabRule();
    FormattedText result{{}, 0};
    std::string& out = result.m_text;
    for (const char c : UpToNul(source)) {
        if (c == '\r' || c == '\x1A') {
            continue;
        }
        if (c == '\t' && tabs.m_expand) {
            out.append(tabs.m_spaces, ' ');
            continue;
        }
        out += c == '\n' ? QwkLineEnd : c;
        if (c != ' ') {
            result.m_end = out.size();
        }
    }
    return result;
}

std::string QuoteSelection(std::string_view selection, const MessageHeader& answered) {
    if (selection.empty()) {
        return {};
    }
    const std::string prefix = BuildQuotePrefix(FieldText(answered.m_from));
    const FormattedText formatted = FormatReplyText(selection, int(prefix.size()));
    std::string quoted = prefix;
    for (const char c : formatted.m_text) {
        if (c == QwkLineEnd) {
            quoted.append("\n").append(prefix);
        } else {
            quoted += c;
        }
    }
    if (!quoted.ends_with('\n')) {
        quoted += '\n';
    }
    return quoted;
}

int WriteReplyEditFile(const Packet& packet, const MessageHeader* message, bool editMode) {
    const std::string path = GetWorkDir() + "/" + ReplyEditFile;
    std::remove(path.c_str());
    std::string text;
    const bool noQuoting = (Query(Key::QuotingStyle) & Quoting::StyleMask) == Quoting::None;
    if (editMode || !noQuoting) {
        if (!editMode) {
            text += ExpandReplyHeader(packet, message);
        }
        if (message != nullptr) {
            const std::string prefix = editMode ? "" : BuildQuotePrefix(FieldText(message->m_from));
            AppendBodyLines(text,
                            editMode ? GetShownMessageText(packet, *message)
                                     : ShownBodyCp437(packet, *message),
                            prefix);
        }
        if (!editMode) {
            text += ExpandReplyFooter(packet, message);
        }
    }
    text += '\n';
    // The editor works in the user's encoding; ReadReplyFile converts back.
    return WriteTextFile(path, Cp437ToUtf8(text));
}

} // namespace zor
