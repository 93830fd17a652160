#include "reading/MouseForwarding.h"

#include "platform/StandardMessages.h"
#include "platform/WindowMessage.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace zor {

namespace {

// One chord at a time, whichever control saw its buttons go down: a press that a control
// leaves to its parent reaches the parent's forwarder too.
bool g_chord = false;

class Button2Forwarder : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonRelease) {
            return QObject::eventFilter(watched, event);
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            if (mouse->buttons().testFlags(Qt::LeftButton | Qt::RightButton) && !g_chord) {
                g_chord = true;
                PostMsg(GetMainWindow(), WM_CHORD);
            }
        } else {
            if (mouse->button() == Qt::RightButton && !g_chord) {
                PostMsg(GetMainWindow(), WM_BUTTON2CLICK);
            }
            // The chord ends when both buttons are up again.
            if (mouse->buttons() == Qt::NoButton) {
                g_chord = false;
            }
        }
        // Button 2 is the main window's alone, so it goes no further (to a parent that
        // forwards it too).
        return mouse->button() == Qt::RightButton;
    }
};

} // namespace

void ForwardButton2ToMain(QWidget* control) {
    control->installEventFilter(new Button2Forwarder(control));
}

} // namespace zor
