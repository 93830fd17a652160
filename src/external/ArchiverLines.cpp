/*
 * Both assemblers buffer one byte per Feed call and hand text to their LinePoster at a line feed,
 * when the buffer is full, or from Finish. The output one also posts early, once the buffer ends
 * in the name of an existing file, and then sends the rest as a replacement of that same item.
 * Feed returns false at ESC and leaves the buffered text unposted.
 */
#include "external/ArchiverLines.h"

#include <cctype>
#include <sys/stat.h>
#include <utility>

namespace zor {

namespace {

constexpr unsigned char kEsc = 0x1B;
// Archivers print DOS-style names: at most 8.3 characters are taken as a name.
constexpr std::size_t kNameMax = 12;

bool IsLetterOrDigit(unsigned char b) {
    return std::isalnum(b) != 0 && b < 0x80;
}

bool IsNameChar(unsigned char b) {
    return IsLetterOrDigit(b) || b == '.';
}

} // namespace

OutputLineAssembler::OutputLineAssembler(std::string dir, LinePoster post)
    : m_dir(std::move(dir)), m_post(std::move(post)) {}

bool OutputLineAssembler::EndsWithExistingFile() const {
    std::size_t start = m_line.size();
    while (start > 0 && IsNameChar(static_cast<unsigned char>(m_line[start - 1]))) {
        --start;
    }
    const std::string name = m_line.substr(start, kNameMax);
    if (name.empty()) {
        return false;
    }
    // Only a plain file counts: "." or ".." at the end of a sentence names no file.
    struct stat st {};
    const std::string path = m_dir.empty() ? name : m_dir + "/" + name;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void OutputLineAssembler::CompleteLine(bool lineEnd) {
    if (m_continuation) {
        m_lastItem = (m_lastItem + m_line).substr(0, kStatusLineMax);
        m_post(UM_REPLACELINE, m_lastItem);
        m_continuation = !lineEnd;
    } else {
        m_post(UM_ADDLINE, m_line);
        m_lastItem = m_line;
        // After "\r" completes a name, the "\n" still to come finds this set and reposts the same
        // item instead of adding an empty one.
        m_continuation = m_name && !lineEnd;
    }
    m_line.clear();
    m_dot = false;
    m_name = false;
}

bool OutputLineAssembler::Feed(unsigned char b) {
    const bool appends = b != '\r' && b != '\n' && b != kEsc;
    // Only a byte to be stored wraps, so 255 bytes and then "\n" give one item, not a second empty
    // one.
    if (appends && m_line.size() == kStatusLineMax) {
        CompleteLine(true);
    }
    // A name is tested at the first byte that cannot extend it. For "a.tar.gz" the second dot
    // tests "a.tar"; if that fails, the same dot sets m_dot again below, and the byte after "gz"
    // tests the whole name.
    if (m_dot && !IsLetterOrDigit(b) && !m_line.empty()) {
        if (EndsWithExistingFile()) {
            m_name = true;
        } else {
            m_dot = false;
        }
    }
    if (b == kEsc) {
        return false;
    }
    if (b == '.') {
        m_dot = true;
    }
    if (b == '\n' || m_name) {
        if (appends) {
            m_line += static_cast<char>(b);
        }
        CompleteLine(b == '\n');
    } else if (b != '\r') {
        m_line += static_cast<char>(b);
    }
    return true;
}

void OutputLineAssembler::Finish() {
    if (!m_line.empty()) {
        CompleteLine(true);
    }
}

ErrorLineAssembler::ErrorLineAssembler(LinePoster post) : m_post(std::move(post)) {}

void ErrorLineAssembler::Flush() {
    m_post(UM_ADDLINE, m_line);
    m_line.clear();
}

bool ErrorLineAssembler::Feed(unsigned char b) {
    if (b == kEsc) {
        return false;
    }
    if (b == '\n') {
        Flush();
    } else if (b != '\r') {
        // Tested before storing, so a line feed right after a full buffer flushes once.
        if (m_line.size() == kStatusLineMax) {
            Flush();
        }
        m_line += static_cast<char>(b);
    }
    return true;
}

void ErrorLineAssembler::Finish() {
    if (!m_line.empty()) {
        Flush();
    }
}

} // namespace zor
