// Small helpers shared by the program's dialogs.
#pragma once

class QWidget;

namespace zor {

// The control with the object name "id<N>" inside `dialog` (at any depth), or nullptr.
QWidget* FindControl(const QWidget* dialog, int id);

// Leaves the dialog's title bar with Move and Close only: no minimise, maximise or
// context-help buttons. Resizing by the border stays as it was.
void ReduceSystemMenu(QWidget* dialog);

} // namespace zor
