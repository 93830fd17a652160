/*
 * Builds status texts in UTF-8 and carries them through the message queue: SendStatusText gives
 * the text away with the message, and the receiver gets it back from TakeStatusText.
 */
#include "core/StatusText.h"

#include "core/UserMessages.h"
#include "platform/Cp437.h"

namespace zor {

StatusText StatusWords(std::string_view cp437) {
    return {Cp437ToUtf8(cp437)};
}

StatusText StatusWithPath(std::string_view cp437, std::string_view path) {
    return {Cp437WithPathsToUtf8(cp437, {path})};
}

void AppendStatus(StatusText& text, const StatusText& more, std::string_view separator) {
    if (!text.m_utf8.empty() && !more.m_utf8.empty()) {
        text.m_utf8 += Cp437ToUtf8(separator);
    }
    // `more` is UTF-8 already; converting it again would garble its non-ASCII characters.
    text.m_utf8 += more.m_utf8;
}

void SendStatusText(WindowHandle window, StatusText text, MsgParam keep) {
    SendOwned(window, UM_STATUSTEXT, std::move(text), keep);
}

StatusText TakeStatusText(MsgParam key) {
    return TakePosted<StatusText>(key).value_or(StatusText());
}

} // namespace zor
