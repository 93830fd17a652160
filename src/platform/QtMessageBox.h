// The message-box hook of the program: a QMessageBox, shown on the GUI thread.
#pragma once

#include "platform/MessageBox.h"

namespace zor {

// The QMessageBox for a request; exposed so that window tests can inspect it.
int ShowQtMessageBox(const MessageBoxRequest& request);

// Installs ShowQtMessageBox as the hook (marshalled to the GUI thread from other threads).
void InstallQtMessageBoxHook();

} // namespace zor
