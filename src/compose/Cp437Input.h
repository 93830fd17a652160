// Text typed, pasted or imported into the compose windows is stored as code page 437. A
// character without a code page 437 form is replaced by "?" the moment it enters a field or
// pane, so the user sees exactly what will be stored and nothing is dropped unseen.
#pragma once

#include "platform/QtCp437.h"

class QLineEdit;
class QPlainTextEdit;

namespace zor {

// Replaces what a field or pane receives that code page 437 cannot hold.
void KeepToCp437(QLineEdit* field);
void KeepToCp437(QPlainTextEdit* pane);

} // namespace zor
