#include "platform/WindowMessage.h"

#include <atomic>

namespace zor {

namespace {
std::atomic<MessageBackend*> g_backend{nullptr};
}

void SetMessageBackend(MessageBackend* backend) {
    g_backend.store(backend);
}

MessageBackend* GetMessageBackend() {
    return g_backend.load();
}

MsgParam SendMsg(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2) {
    MessageBackend* backend = g_backend.load();
    if (backend == nullptr || window == nullptr) {
        return 0;
    }
    return backend->Send(window, msg, mp1, mp2);
}

bool PostMsg(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2) {
    MessageBackend* backend = g_backend.load();
    if (backend == nullptr || window == nullptr) {
        return false;
    }
    return backend->Post(window, msg, mp1, mp2);
}

} // namespace zor

namespace zor {

namespace {
std::atomic<WindowHandle> g_mainWindow{nullptr};
}

void SetMainWindow(WindowHandle window) {
    g_mainWindow.store(window);
}

WindowHandle GetMainWindow() {
    return g_mainWindow.load();
}

} // namespace zor
