/*
 * Routes messages to one process-wide backend and also holds the main window's handle. Texts for
 * posted messages wait in a store: KeepPostedText files a string under a numeric key that can
 * travel as a message parameter, and TakePostedText hands it over and forgets it.
 */
#include "platform/WindowMessage.h"

#include <atomic>
#include <map>
#include <mutex>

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
    // Loaded once, so the null check and the call see the same pointer even if another thread
    // changes the backend in between.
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

namespace {

struct PostedTexts {
    std::mutex mutex;
    MsgParam lastKey = 0;
    std::map<MsgParam, std::string> texts;
};

PostedTexts& Posted() {
    static PostedTexts posted;
    return posted;
}

} // namespace

MsgParam KeepPostedText(std::string text) {
    PostedTexts& posted = Posted();
    std::lock_guard lock(posted.mutex);
    // Incremented before use: the first text gets key 1, the next 2. Taking a text does not lower
    // the counter.
    const MsgParam key = ++posted.lastKey;
    posted.texts.emplace(key, std::move(text));
    return key;
}

std::string TakePostedText(MsgParam key) {
    PostedTexts& posted = Posted();
    std::lock_guard lock(posted.mutex);
    const auto found = posted.texts.find(key);
    // An unknown key, or one already taken, gives an empty string, so a text can be collected just
    // once.
    if (found == posted.texts.end()) {
        return {};
    }
    std::string text = std::move(found->second);
    posted.texts.erase(found);
    return text;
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
