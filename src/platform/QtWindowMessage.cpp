/*
 * Carries numbered window messages through Qt to the thread of the object a window lives on.
 * RegisterWindow creates a WindowObject whose address is the handle, and the backend resolves that
 * handle to its context and target. The mutex covers the list and each lookup but is released
 * before HandleMessage runs, so a handler may send messages or register windows. When a context is
 * destroyed its entry stays, with a null target, and messages to it are dropped.
 */
#include "platform/QtWindowMessage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <memory>
#include <mutex>
#include <vector>

namespace zor {

struct WindowObject {
    QPointer<QObject> context;
    MessageWindow* target = nullptr; // nullptr once the context is gone
};

namespace {

std::mutex g_mutex;
// Handles are never freed, so a stale handle held by another thread stays safe to use.
std::vector<std::unique_ptr<WindowObject>> g_windows;

MessageWindow* TargetOf(WindowHandle window) {
    std::lock_guard lock(g_mutex);
    return window->target;
}

MsgParam Deliver(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2) {
    // The target is looked up at delivery, because a queued message can arrive after the window's
    // target was cleared; the result is then 0.
    MessageWindow* target = TargetOf(window);
    return target != nullptr ? target->HandleMessage(msg, mp1, mp2) : 0;
}

class QtMessageBackend : public MessageBackend {
public:
    MsgParam Send(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2) override {
        QObject* context = ContextOf(window);
        if (context == nullptr) {
            return 0;
        }
        // A blocking queued call to the current thread would wait for itself forever, so a send
        // within one thread is a plain call.
        if (context->thread() == QThread::currentThread()) {
            return Deliver(window, msg, mp1, mp2);
        }
        MsgParam result = 0;
        // The sender waits here, so the captured references, and pointers to its locals passed in
        // mp1 or mp2, stay valid while the handler runs.
        QMetaObject::invokeMethod(
            context, [&] { result = Deliver(window, msg, mp1, mp2); },
            Qt::BlockingQueuedConnection);
        return result;
    }

    // True means that the message was queued, not that it was handled; the value HandleMessage
    // returns is discarded.
    bool Post(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2,
              PostedClaim claim) override {
        QObject* context = ContextOf(window);
        if (context == nullptr) {
            return false;
        }
        // Queued to the context: dropped by Qt, with the claim, when the context is destroyed
        // first.
        return QMetaObject::invokeMethod(
            context, [=, claim = std::move(claim)] { Deliver(window, msg, mp1, mp2); },
            Qt::QueuedConnection);
    }

private:
    static QObject* ContextOf(WindowHandle window) {
        std::lock_guard lock(g_mutex);
        return window->target != nullptr ? window->context.data() : nullptr;
    }
};

} // namespace

WindowHandle RegisterWindow(QObject* context, MessageWindow* target) {
    auto object = std::make_unique<WindowObject>();
    object->context = context;
    object->target = target;
    WindowHandle handle = object.get();
    {
        std::lock_guard lock(g_mutex);
        g_windows.push_back(std::move(object));
    }
    // With no receiver object given, the lambda runs directly in the thread that destroys the
    // context, not through an event queue.
    QObject::connect(context, &QObject::destroyed, [handle] {
        std::lock_guard lock(g_mutex);
        handle->target = nullptr;
    });
    return handle;
}

WindowHandle RegisterPlainWindow(QWidget* widget) {
    class Plain : public MessageWindow {
        MsgParam HandleMessage(std::uint32_t, MsgParam, MsgParam) override { return 0; }
    };
    // WidgetOf finds a widget only while the target is not null, so even a window without messages
    // needs one. The object has no state, so all plain windows share it.
    static Plain plain;
    return RegisterWindow(widget, &plain);
}

QWidget* WidgetOf(WindowHandle window) {
    if (window == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    return window->target != nullptr ? qobject_cast<QWidget*>(window->context.data()) : nullptr;
}

void InstallQtMessageBackend() {
    static QtMessageBackend backend;
    SetMessageBackend(&backend);
}

} // namespace zor
