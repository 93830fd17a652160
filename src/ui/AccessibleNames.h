// Names for screen readers: every control that has no accessible name gets one from its
// label when it is shown, so that each dialog has them without doing anything itself.
#pragma once

#include <QString>

class QWidget;

namespace zor {

// Installs the application-wide filter that names controls as they are shown.
void InstallAccessibleNames();

// True for a widget the user works with (a button, field, list, text ...), not for a
// label, a frame or a part of another control.
bool IsNamedControl(const QWidget* widget);
// The name `control` gets from what labels it: its own text (buttons), a label made its
// buddy, the label beside it or above it, its group box, its tool tip, its window's title.
QString LabelNameOf(const QWidget* control);
// A text as spoken: without the mnemonic marks "&" and "~" and a "\t" shortcut.
QString SpokenText(QString text);

} // namespace zor
