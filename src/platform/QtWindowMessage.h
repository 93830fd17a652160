// The window-message layer over Qt: a window registers itself with the object it lives on,
// and SendMsg/PostMsg reach its HandleMessage on that object's thread.
#pragma once

#include "platform/WindowMessage.h"

class QObject;
class QWidget;

namespace zor {

// Implemented by every window that receives numbered messages; one function switches on them.
class MessageWindow {
public:
    virtual ~MessageWindow() = default;
    virtual MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) = 0;
};

// Registers `target`, living on `context` (usually the same widget). The handle stays valid
// as a value after the context is destroyed: messages to it are then dropped.
WindowHandle RegisterWindow(QObject* context, MessageWindow* target);

// Registers a widget that answers no messages, so that other windows can reach it by handle.
WindowHandle RegisterPlainWindow(QWidget* widget);

// The widget behind a handle, or nullptr (no window, not a widget, or destroyed).
QWidget* WidgetOf(WindowHandle window);

// Installs the Qt backend for SendMsg and PostMsg. Call once, after QApplication exists.
void InstallQtMessageBackend();

} // namespace zor
