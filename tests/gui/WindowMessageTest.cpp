/*
 * Checks how numbered messages reach a widget through its WindowHandle: a send returns the
 * handler's result, a post waits for the event loop, and both can carry an owned C++ value. Each
 * of these tests registers a widget as both the QWidget and the MessageWindow of a handle, then
 * reads what HandleMessage recorded in it. The message backend has to be installed first, which
 * initTestCase does once for the run. The last test answers a Qt message box from a callback while
 * the call blocks.
 */
#include "platform/QtMessageBox.h"
#include "platform/QtWindowMessage.h"
#include "support/ModalDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <QtTest>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

using namespace zor;

namespace {

// Records the messages it handles and the thread they arrived on.
class Receiver : public QWidget, public MessageWindow {
public:
    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam) override {
        m_messages.push_back(msg);
        m_onOwnThread = QThread::currentThread() == thread();
        // Doubling makes the answer differ from the parameter, so a 42 for 21 shows that the
        // result itself travelled back.
        return mp1 * 2;
    }
    std::vector<std::uint32_t> m_messages;
    bool m_onOwnThread = false;
};

// Counts the live copies of a posted value.
struct Counted {
    explicit Counted(std::shared_ptr<int> live) : m_live(std::move(live)) { ++*m_live; }
    // Copies the pointer instead of moving it: the moved-from object still runs its destructor,
    // which needs a counter to lower.
    Counted(Counted&& other) noexcept : m_live(other.m_live) { ++*m_live; }
    ~Counted() { --*m_live; }
    std::shared_ptr<int> m_live;
};

// Takes the owned value its UM message carries.
class Taker : public QWidget, public MessageWindow {
public:
    MsgParam HandleMessage(std::uint32_t, MsgParam mp1, MsgParam) override {
        m_taken = TakePosted<std::unique_ptr<Counted>>(mp1).has_value();
        m_wrongType = TakePosted<std::string>(mp1).has_value();
        return 0;
    }
    bool m_taken = false;
    // Starts as true, so the check for false also fails when the handler never ran.
    bool m_wrongType = true;
};

} // namespace

class WindowMessageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void SendFromTheWindowThreadIsHandledAtOnce() {
        Receiver window;
        const WindowHandle handle = RegisterWindow(&window, &window);
        QCOMPARE(SendMsg(handle, WM_USER + 1, 21), MsgParam{42});
        QCOMPARE(window.m_messages.size(), std::size_t{1});
        QCOMPARE(WidgetOf(handle), &window);
    }

    void SendFromAnotherThreadWaitsForTheWindowThread() {
        Receiver window;
        const WindowHandle handle = RegisterWindow(&window, &window);
        std::atomic<MsgParam> answer{0};
        std::thread sender([&] { answer = SendMsg(handle, WM_USER + 2, 5); });
        // The waiting macro runs the event loop, and that is what lets this thread handle the
        // message. Joining the sender first would block the loop its send depends on.
        QTRY_COMPARE(answer.load(), MsgParam{10});
        sender.join();
        QVERIFY(window.m_onOwnThread);
    }

    void PostIsQueuedUntilTheLoopRuns() {
        Receiver window;
        const WindowHandle handle = RegisterWindow(&window, &window);
        QVERIFY(PostMsg(handle, WM_USER + 3));
        QVERIFY(window.m_messages.empty());
        QTRY_COMPARE(window.m_messages.size(), std::size_t{1});
    }

    void MessagesToADestroyedWindowAreDropped() {
        auto* window = new Receiver;
        const WindowHandle handle = RegisterWindow(window, window);
        QVERIFY(PostMsg(handle, WM_USER + 4));
        delete window;
        // Gives the message posted before the delete its chance to be delivered; it must not reach
        // the freed widget.
        QCoreApplication::processEvents();
        QCOMPARE(SendMsg(handle, WM_USER + 5, 1), MsgParam{0});
        QVERIFY(!PostMsg(handle, WM_USER + 6));
        QCOMPARE(WidgetOf(handle), nullptr);
    }

    void PostedOwnedValueIsTakenOnceByItsWindow() {
        auto live = std::make_shared<int>(0);
        Taker window;
        const WindowHandle handle = RegisterWindow(&window, &window);
        QVERIFY(PostOwned(handle, WM_USER + 7, std::make_unique<Counted>(live)));
        QCOMPARE(*live, 1);
        QTRY_VERIFY(window.m_taken);
        QVERIFY(!window.m_wrongType);
        // The handler keeps only has_value(), so the taken value dies inside HandleMessage and the
        // count is back to 0.
        QCOMPARE(*live, 0);
    }

    void PostedOwnedValueIsFreedWhenItsWindowIsGoneFirst() {
        auto live = std::make_shared<int>(0);
        auto* window = new Taker;
        const WindowHandle handle = RegisterWindow(window, window);
        QVERIFY(PostOwned(handle, WM_USER + 8, std::make_unique<Counted>(live)));
        delete window;
        // No event loop has run since the post, so destroying the window must itself free the
        // queued value.
        QCOMPARE(*live, 0);
        QVERIFY(!PostOwned(handle, WM_USER + 9, std::make_unique<Counted>(live)));
        QCOMPARE(*live, 0);
    }

    void SentOwnedValueIsTakenByItsWindowOrFreedWhenTheSendReturns() {
        auto live = std::make_shared<int>(0);
        Taker taker;
        SendOwned(RegisterWindow(&taker, &taker), WM_USER + 10, std::make_unique<Counted>(live));
        QVERIFY(taker.m_taken);
        QCOMPARE(*live, 0);
        // Receiver never takes the value, so here the send has to free it.
        Receiver ignoring;
        SendOwned(RegisterWindow(&ignoring, &ignoring), WM_USER + 11,
                  std::make_unique<Counted>(live));
        QCOMPARE(ignoring.m_messages.size(), std::size_t{1});
        QCOMPARE(*live, 0);
    }

    void MessageBoxShowsTheTextAndReturnsTheButton() {
        MessageBoxRequest request{nullptr, Text::ContinueWithOldPacket,
                                  "First line\rSecond line\r\r", "ZOR Mail/2", MB_YESNO | MB_QUERY};
        QString shownText;
        const test::OnModalDialog<QMessageBox> answer([&](QMessageBox* box) {
            shownText = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        QCOMPARE(ShowQtMessageBox(request), int{MBID_YES});
        // Each inner \r becomes a line break and the trailing ones are dropped.
        QCOMPARE(shownText, QStringLiteral("First line\nSecond line"));
    }
};

QTEST_MAIN(WindowMessageTest)
#include "WindowMessageTest.moc"
