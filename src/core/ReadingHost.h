// The questions other windows ask the reading (main) window, as named calls it answers.
#pragma once

#include "platform/WindowMessage.h"

namespace zor {

struct Packet;

class ReadingHost {
public:
    virtual ~ReadingHost() = default;
    // The open packet, or nullptr.
    virtual Packet* QueryPacket() const = 0;
    // The order the message lists are sorted in (core/MessageOrder's numbers).
    virtual int QuerySortOrder() const = 0;
    // The windows of the reader; nullptr for one not made (the editor is never one of them).
    virtual WindowHandle QueryMainWindow() const { return nullptr; }
    virtual WindowHandle QueryMessageWindow() const { return nullptr; }
    virtual WindowHandle QueryEditorWindow() const { return nullptr; }
    virtual WindowHandle QueryFoundDialog() const { return nullptr; }
    virtual WindowHandle QueryFoundList() const { return nullptr; }
    virtual WindowHandle QueryMessageDialog() const { return nullptr; }
    virtual WindowHandle QueryMessageList() const { return nullptr; }
    virtual WindowHandle QueryBookmarkDialog() const { return nullptr; }
    virtual WindowHandle QueryBookmarkList() const { return nullptr; }
    virtual WindowHandle QueryConferenceDialog() const { return nullptr; }
    virtual WindowHandle QueryConferenceList() const { return nullptr; }
};

// One of the window questions above, for tables of windows.
using WindowQuery = WindowHandle (ReadingHost::*)() const;

// Installs the window that answers; nullptr removes it. Set on the window's thread.
void SetReadingHost(ReadingHost* host);
ReadingHost* GetReadingHost();

// The answers of the installed reading window; nullptr or 0 without one.
Packet* QueryPacket();
int QuerySortOrder();
WindowHandle QueryWindow(WindowQuery query);

} // namespace zor
