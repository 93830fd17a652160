// Tool tips as a resting mouse asks for them, and the text of the tip that is shown.
#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWidget>

namespace zor::test {

// The request the mouse makes when it rests at `at` of `widget`.
inline void AskTipAt(QWidget* widget, QPoint at) {
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
}

// The text of the tip shown, as the user reads it, or "".
inline QString ShownTip() {
    return QToolTip::isVisible() ? QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText()
                                 : QString();
}

} // namespace zor::test
