// Status line texts, held in one encoding on their way to the screen: UTF-8. The program's
// words (numbered texts and literals) are code page 437 and are converted; a path in them is
// the file system's UTF-8 and goes in as it is, so that every name shows as it is spelled.
#pragma once

#include "platform/WindowMessage.h"

#include <string>
#include <string_view>

namespace zor {

struct StatusText {
    std::string m_utf8;

    bool operator==(const StatusText&) const = default;
};

// The program's words, in code page 437.
StatusText StatusWords(std::string_view cp437);
// The program's words (code page 437) with `path` (UTF-8) in the place of their "%s".
StatusText StatusWithPath(std::string_view cp437, std::string_view path);
// `more` after `text`, with `separator` (code page 437) between them when both say something.
void AppendStatus(StatusText& text, const StatusText& more, std::string_view separator);

// Shows `text` in the status line of `window` (the main window); `keep` StatusKept
// (core/UserMessages.h) keeps it there until the next command.
void SendStatusText(WindowHandle window, StatusText text, MsgParam keep = 0);
// The text of a UM_STATUSTEXT, taken from its first parameter; empty when none is kept.
StatusText TakeStatusText(MsgParam key);

} // namespace zor
