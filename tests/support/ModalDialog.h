// Answering a modal dialog in a window test. The test code that opens the dialog waits in its
// exec(); when the dialog the test expects never comes (another one came, or none), that wait
// must end within a minute with a failure instead of hanging until the runner's timeout.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>

namespace zor::test {

// How long a test waits for a dialog before it gives up.
constexpr int DialogDeadlineMs = 60000;

// Runs `act` once on the first modal dialog of type T (once `ready` holds for it) that comes
// up while this object lives; other dialogs are left alone. What `act` leaves open (a failed
// check returns early) is rejected after it. After the deadline every modal dialog is
// rejected, so the waiting exec() returns and the test fails on Done().
template <class T = QDialog> class [[nodiscard]] OnModalDialog {
public:
    explicit OnModalDialog(
        std::function<void(T*)> act, std::function<bool(T*)> ready = [](T*) { return true; })
        : m_act(std::move(act)), m_ready(std::move(ready)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_clock.start();
        m_timer.start(10);
    }
    OnModalDialog(const OnModalDialog&) = delete;
    OnModalDialog& operator=(const OnModalDialog&) = delete;

    bool Done() const { return m_done; }

private:
    void Poll() {
        if (m_done) {
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<T*>(modal); dialog != nullptr && m_ready(dialog)) {
            m_done = true;
            m_timer.stop();
            const QPointer<QDialog> opened(dialog);
            m_act(dialog);
            if (opened != nullptr && opened->isVisible()) {
                opened->reject();
            }
        } else if (m_clock.hasExpired(DialogDeadlineMs)) {
            if (auto* other = qobject_cast<QDialog*>(modal)) {
                other->reject();
            }
        }
    }

    std::function<void(T*)> m_act;
    std::function<bool(T*)> m_ready;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_done = false;
};

} // namespace zor::test
