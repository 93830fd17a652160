// Turns the byte streams of an archiver's standard output and standard error into the lines
// of the "Packer Status" list, the way the user should see them as they arrive.
#pragma once

#include "platform/WindowMessage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zor {

// Private messages of the status dialog.
constexpr std::uint32_t UM_PROGRAMENDED = WM_USER; // the program has ended
// First: the line, an owned std::string (TakePostedText); second: the reader's token.
constexpr std::uint32_t UM_ADDLINE = WM_USER + 1;
constexpr std::uint32_t UM_REPLACELINE = WM_USER + 2; // first: the new text of the last line

// A list line holds at most this many bytes; longer output is wrapped into further lines.
constexpr std::size_t kStatusLineMax = 255;

// Hands a line to the list (UM_ADDLINE or UM_REPLACELINE); returns once it has been taken.
using LinePoster = std::function<void(std::uint32_t msg, const std::string& text)>;

// Standard output: a line is shown as soon as it names a file that exists in `dir` (the
// archiver has extracted or packed it); the rest of the line completes that list item.
class OutputLineAssembler {
public:
    OutputLineAssembler(std::string dir, LinePoster post);

    // False once ESC has arrived: the rest of the stream is not shown.
    bool Feed(unsigned char b);
    // At the end of the stream: shows a last line that had no line feed.
    void Finish();

private:
    bool EndsWithExistingFile() const;
    void CompleteLine(bool lineEnd);

    std::string m_dir;
    LinePoster m_post;
    std::string m_line;
    std::string m_lastItem;
    bool m_dot = false;
    bool m_name = false;
    bool m_continuation = false;
};

// Standard error: every line feed ends a list item; carriage returns are dropped.
class ErrorLineAssembler {
public:
    explicit ErrorLineAssembler(LinePoster post);

    bool Feed(unsigned char b);
    void Finish();

private:
    void Flush();

    LinePoster m_post;
    std::string m_line;
};

} // namespace zor
