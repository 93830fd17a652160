// The private window messages of the main window and those it sends to its dialogs.
// A number means something only to the window that receives it.
#pragma once

#include "platform/WindowMessage.h"
#include "resources/Texts.h"

#include <string>

namespace zor {

// Answered by the main window.
constexpr std::uint32_t UM_SETTITLE = WM_USER + 18;
constexpr std::uint32_t UM_STARTUP = WM_USER + 100;
constexpr std::uint32_t UM_SHOWMESSAGE = WM_USER + 102;
constexpr std::uint32_t UM_CONFERENCECHANGED = WM_USER + 103;
// first: the packet's path, an owned text (PostLoadPacket)
constexpr std::uint32_t UM_LOADPACKET = WM_USER + 105;
// first: a sent StatusText (SendStatusText in core/StatusText.h); second: StatusKept keeps
// it until the next command
constexpr std::uint32_t UM_STATUSTEXT = WM_USER + 106;
constexpr MsgParam StatusKept = 1;
constexpr std::uint32_t UM_EXTEDITDONE = WM_USER + 107;
constexpr std::uint32_t UM_EXTEDITFAILED = WM_USER + 108;
constexpr std::uint32_t UM_REPLYSAVED = WM_USER + 109;
// first: the text for its "%s", owned (TakePostedText); second: low word string id, high
// word style.
constexpr std::uint32_t UM_MESSAGEBOX = WM_USER + 121;
// Posts UM_MESSAGEBOX: `window` shows the text `id` with `text` for its "%s".
inline void PostMessageBox(WindowHandle window, Text id, unsigned style, std::string text = {}) {
    PostOwned(window, UM_MESSAGEBOX, std::move(text), MakeParam(int(id), style));
}
constexpr std::uint32_t UM_DISABLEPACKETITEMS = WM_USER + 201;

// Conference list.
constexpr std::uint32_t UM_FILLCONFERENCES = WM_USER + 0;
constexpr std::uint32_t UM_CLEARCONFERENCES = WM_USER + 1;
constexpr std::uint32_t UM_SELECTNEXTCONFERENCE = WM_USER + 2;
constexpr std::uint32_t UM_REFRESHSELECTEDCONFERENCE = WM_USER + 3;
constexpr std::uint32_t UM_SELECTCURRENTCONFERENCE = WM_USER + 4;
constexpr std::uint32_t UM_SELECTPREVIOUSCONFERENCE = WM_USER + 5;
// Message list.
constexpr std::uint32_t UM_REFILLMESSAGES = WM_USER + 10;
constexpr std::uint32_t UM_CLEARMESSAGES = WM_USER + 11;
constexpr std::uint32_t UM_SELECTCURRENTMESSAGE = WM_USER + 16;
// Found list.
constexpr std::uint32_t UM_STARTFIND =
    WM_USER + 20; // first: a posted std::unique_ptr<FindCriteria>
constexpr std::uint32_t UM_CLEARFOUND = WM_USER + 21;
// second: 1 keeps the list shown
constexpr std::uint32_t UM_FINDNEXT = WM_USER + 22;
constexpr std::uint32_t UM_FINDPREVIOUS = WM_USER + 23;
constexpr std::uint32_t UM_FINDPROGRESS = WM_USER + 26; // first: hits so far; second: search
constexpr std::uint32_t UM_FINDDONE = WM_USER + 27;     // first: the search's serial number
// first: -1, 0 or +1 from the cursored entry; second: 1 keeps the list shown
constexpr std::uint32_t UM_GOTOFOUND = WM_USER + 28;
constexpr std::uint32_t UM_SHOWFOUNDTEXT = WM_USER + 29;
// Bookmark dialog.
constexpr std::uint32_t UM_ADDBOOKMARK = WM_USER + 40;
constexpr std::uint32_t UM_CLEARBOOKMARKS = WM_USER + 41;
constexpr std::uint32_t UM_SAVEBOOKMARKS = WM_USER + 44;
// Every list dialog, posted to itself: first, the id of the control to focus.
constexpr std::uint32_t UM_FOCUSCONTROL = WM_USER + 200;
// Message display window; the scroll messages are in platform/StandardMessages.h.
constexpr std::uint32_t UM_NEWTEXT = WM_USER + 220;
constexpr std::uint32_t UM_UPDATESCROLL = WM_USER + 221;
constexpr std::uint32_t UM_FONTCHANGED = WM_USER + 222; // first: 0, the window's own font
constexpr std::uint32_t UM_LOADCOLOURS = WM_USER + 223;
// Found list and bookmark dialog.
constexpr std::uint32_t UM_REPLYKILLED = WM_USER + 224;
// The packet has a new order (first: the sent const PositionMap* of ResortMessages; see
// SendMessagesMoved in ui/ListDialog.h).
constexpr std::uint32_t UM_MESSAGESMOVED = WM_USER + 225;

} // namespace zor
