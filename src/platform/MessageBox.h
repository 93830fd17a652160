// Message boxes: every user message is a numbered text shown through ShowMessage, which
// hands it to the installed hook (a QMessageBox in the program, a scripted responder in
// tests). The logic never shows anything itself.
#pragma once

#include "platform/WindowMessage.h"
#include "resources/Texts.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zor {

// Style bits, combined with |.
enum : unsigned {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_YESNO = 0x0004,
    MB_YESNOCANCEL = 0x0005,
    MB_BUTTONMASK = 0x000F,
    MB_QUERY = 0x0010,
    MB_WARNING = 0x0020,
    MB_INFORMATION = 0x0030,
    MB_ERROR = 0x0040,
    MB_ICONMASK = 0x00F0,
    MB_DEFBUTTON2 = 0x0100,
};

// How a warning is shown: its text and an OK button.
constexpr unsigned WarningStyle = MB_OK | MB_WARNING;
// A notice: its text and an OK button.
constexpr unsigned NoticeStyle = MB_OK | MB_INFORMATION;
// A failure: its text, an error mark and an OK button.
constexpr unsigned ErrorStyle = MB_OK | MB_ERROR;
// A question answered Yes or No.
constexpr unsigned QuestionStyle = MB_YESNO | MB_QUERY;

// Results.
enum : int { MBID_OK = 1, MBID_CANCEL = 2, MBID_YES = 6, MBID_NO = 7 };

struct MessageBoxRequest {
    WindowHandle owner;
    Text id;             // the text shown
    std::string text;    // formatted, code page 437 (UTF-8 when `utf8`), "\r" as line break
    std::string caption; // Text::Title
    unsigned style;
    bool utf8 = false; // the text names files (ShowPathMessage)
};

// The request's text in UTF-8, whichever form it has.
std::string Utf8TextOf(const MessageBoxRequest& request);

// Returns the MBID_ of the button pressed. Called on the thread that shows the message; the
// hook must be safe to call from any thread.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;

// nullptr restores the default, which shows nothing and answers No, Cancel or OK.
void SetMessageBoxHook(MessageBoxHook hook);

// The answer the default hook gives: the "negative" button of the style.
int DefaultAnswer(unsigned style);

// Loads the text, formats it as a printf format with the arguments (cut to 1023 bytes) and
// shows it with the title as caption.
int ShowMessage(WindowHandle owner, Text id, unsigned style, ...);
// Shows the text with `paths` (the file system's UTF-8) for its "%s", in order, each spelled
// as it is; the text's other places hold no arguments.
int ShowPathMessage(WindowHandle owner, Text id, unsigned style,
                    std::initializer_list<std::string_view> paths);

} // namespace zor
