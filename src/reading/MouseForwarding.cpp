#include "reading/MouseForwarding.h"

#include "platform/StandardMessages.h"
#include "platform/WindowMessage.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace zor {

namespace {

class Button2Forwarder : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons().testFlags(Qt::LeftButton | Qt::RightButton) && !m_chord) {
                m_chord = true;
                PostMsg(GetMainWindow(), WM_CHORD);
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton && !m_chord) {
                PostMsg(GetMainWindow(), WM_BUTTON2CLICK);
            }
            // The chord ends when both buttons are up again.
            if (mouse->buttons() == Qt::NoButton) {
                m_chord = false;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_chord = false;
};

} // namespace

void ForwardButton2ToMain(QWidget* control) {
    control->installEventFilter(new Button2Forwarder(control));
}

} // namespace zor
