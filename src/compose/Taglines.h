// Taglines: the program-wide table loaded from the "Tagline File", the initial tagline of an
// editor, the tear line and tagline put under a stored reply, and the choice of a tagline to
// steal from a message.
#pragma once

#include "packet/Packet.h"
#include "platform/WindowMessage.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

constexpr std::size_t MaxTaglines = 16384;
// The most of a tagline put under a reply and remembered as "Last Tagline".
constexpr std::size_t MaxAppendedTagline = 65;
// The most of a stolen tagline.
constexpr std::size_t MaxStolenTagline = 127;

// Starts the loader thread, which waits a second, then does what LoadTaglinesNow does. A
// null window stands for the main window of the moment the loader reports.
void LoadTaglines(WindowHandle mainWindow);
// With "Taglines Enabled", replaces the table by the taglines of the "Tagline File" (every
// non-empty line not starting with "#", at most MaxTaglines). A file that cannot be read
// is reported to `mainWindow` (Text::TaglineFileUnavailable) and leaves the table as it is.
void LoadTaglinesNow(WindowHandle mainWindow);
void FreeTaglines();
int TaglineCount();
int TaglineAt(int index, std::string& text); // 0, or -1 outside 0..count-1
// The TagLine field's initial text ("" = none): a random tagline, or "Last Tagline".
std::string PickTagline();
// True when one of the body's last three lines is a tear line this program wrote.
bool HasTearLine(std::string_view body);
// True when a tagline starts at `pos`, a line start in `body` (letter case ignored).
bool TaglineStart(std::string_view body, std::size_t pos);
// With "Taglines Enabled": appends the empty line, tear text and tagline (at most 65
// characters, stored as "Last Tagline") after the text; nothing when HasTearLine(text).
void AppendTagline(std::string& text, std::string_view tagline);

struct StealCandidate {
    std::vector<std::string_view> m_lines; // every entered line (views into the body)
    int m_candidate = -1;                  // index into m_lines, -1: none (scroll to last)
    std::string m_text;                    // the proposed tagline, at most 127 characters
};
// The lines of a message body and the one most likely to be its tagline.
StealCandidate FindStealCandidate(std::string_view body);
// Appends the tagline to the file (a line end first when the file holds something); 0, or
// -1 after showing Text::TaglineFileOpenFailed with the path.
int SaveStolenTagline(const std::string& path, std::string_view text);

} // namespace zor
