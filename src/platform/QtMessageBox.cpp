/*
 * Shows a message request as a modal QMessageBox and translates the pressed button back to an
 * MBID_ value. The style is split by its masks into an icon and a set of buttons, and caption and
 * text are converted to QString with line breaks that Qt understands. On the GUI thread the
 * installed hook shows the box directly; from another thread it queues the call there and blocks
 * until the answer is back.
 */
#include "platform/QtMessageBox.h"

#include "platform/QtCp437.h"
#include "platform/QtWindowMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace zor {

namespace {

QMessageBox::Icon IconOf(unsigned style) {
    switch (style & MB_ICONMASK) {
    case MB_QUERY:
        return QMessageBox::Question;
    case MB_WARNING:
        return QMessageBox::Warning;
    case MB_INFORMATION:
        return QMessageBox::Information;
    case MB_ERROR:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons ButtonsOf(unsigned style) {
    switch (style & MB_BUTTONMASK) {
    case MB_OKCANCEL:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    case MB_YESNOCANCEL:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

int ResultOf(int button) {
    switch (button) {
    case QMessageBox::Yes:
        return MBID_YES;
    case QMessageBox::No:
        return MBID_NO;
    case QMessageBox::Cancel:
        return MBID_CANCEL;
    default:
        return MBID_OK;
    }
}

QString ToQt(QString text) {
    // The pair has to go first: replacing single "\r" first would turn each "\r\n" into two line
    // ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.trimmed();
}

} // namespace

int ShowQtMessageBox(const MessageBoxRequest& request) {
    QWidget* owner = WidgetOf(request.owner);
    // A request without a living owner widget falls back on the main window; if that is gone too,
    // the box has no parent.
    if (owner == nullptr) {
        owner = WidgetOf(GetMainWindow());
    }
    QMessageBox box(IconOf(request.style), ToQt(Cp437ToScreen(request.caption)),
                    ToQt(QString::fromStdString(Utf8TextOf(request))), ButtonsOf(request.style),
                    owner);
    box.setObjectName(QStringLiteral("message%1").arg(int(request.id)));
    const QMessageBox::StandardButtons buttons = ButtonsOf(request.style);
    if ((request.style & MB_DEFBUTTON2) != 0 && buttons.testFlag(QMessageBox::No)) {
        box.setDefaultButton(QMessageBox::No);
    }
    if (owner != nullptr) {
        owner->activateWindow();
    }
    // The wait pointer of the window that asks would say the question is not ready.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    // Qt keeps override cursors on a stack, so the arrow covers the wait pointer and the restore
    // below uncovers it again. Each push needs exactly one restore.
    if (waiting) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    const int result = ResultOf(box.exec());
    if (waiting) {
        QApplication::restoreOverrideCursor();
    }
    return result;
}

void InstallQtMessageBoxHook() {
    SetMessageBoxHook([](const MessageBoxRequest& request) {
        if (QThread::currentThread() == qApp->thread()) {
            return ShowQtMessageBox(request);
        }
        // This answer stands if the call cannot be queued. The lambda may capture by reference
        // because this frame waits until it has run. The GUI thread must be processing events and
        // not waiting for this thread, or neither can go on.
        int result = DefaultAnswer(request.style);
        QMetaObject::invokeMethod(
            qApp, [&] { result = ShowQtMessageBox(request); }, Qt::BlockingQueuedConnection);
        return result;
    });
}

} // namespace zor
