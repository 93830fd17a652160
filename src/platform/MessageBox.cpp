/*
 * Turns a numbered text into a finished request and passes it to the installed hook, or to
 * DefaultAnswer when there is none. The two show functions differ in how they fill in the text:
 * ShowMessage formats it in code page 437, while ShowPathMessage builds UTF-8 and sets the utf8
 * flag. Utf8TextOf reads that flag to decide whether a conversion is still needed.
 */
#include "platform/MessageBox.h"

#include "platform/Cp437.h"
#include "resources/StringTable.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace zor {

namespace {
std::mutex g_hookMutex;
MessageBoxHook g_hook;

MessageBoxHook CurrentHook() {
    std::lock_guard lock(g_hookMutex);
    return g_hook;
}

int Show(const MessageBoxRequest& request) {
    // The hook runs on a copy, after the mutex is released, so it may itself show a message or
    // replace the hook without deadlocking.
    MessageBoxHook hook = CurrentHook();
    return hook ? hook(request) : DefaultAnswer(request.style);
}
} // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

int DefaultAnswer(unsigned style) {
    // The icon bits must go first: MB_YESNO | MB_QUERY is 0x0014, the mask leaves 0x0004, and the
    // answer is MBID_NO.
    switch (style & MB_BUTTONMASK) {
    case MB_YESNO:
        return MBID_NO;
    case MB_YESNOCANCEL:
    case MB_OKCANCEL:
        return MBID_CANCEL;
    default:
        return MBID_OK;
    }
}

int ShowMessage(WindowHandle owner, Text id, unsigned style, ...) {
    const std::string format = LoadMessageString(id, 512);
    char text[1024];
    va_list args;
    va_start(args, style);
    // The format comes from our own string table, never from outside input.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(text, sizeof text, format.c_str(), args);
#pragma GCC diagnostic pop
    va_end(args);

    return Show({owner, id, text, LoadMessageString(Text::Title, 20), style});
}

int ShowPathMessage(WindowHandle owner, Text id, unsigned style,
                    std::initializer_list<std::string_view> paths) {
    return Show({owner, id, Cp437WithPathsToUtf8(LoadMessageString(id, 512), paths),
                 LoadMessageString(Text::Title, 20), style, true});
}

std::string Utf8TextOf(const MessageBoxRequest& request) {
    return request.utf8 ? request.text : Cp437ToUtf8(request.text);
}

} // namespace zor
