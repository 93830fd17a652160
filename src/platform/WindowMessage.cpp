/*
 * Routes window messages to the installed backend and stores values that are to travel with posted
 * messages. A value is kept under a key that fits in a message parameter, and taking it by that
 * key removes it from the store. A claim passed along with the message frees the value if nobody
 * took it. The backend pointer, the main window and the value store can each be used from several
 * threads.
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
    // Loaded once, so the null check and the call see the same backend even if another thread
    // replaces it in between. The pointer is not owned: a backend must outlive the calls made
    // through it.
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
    return backend->Post(window, msg, mp1, mp2, nullptr);
}

bool PostWithClaim(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2,
                   PostedClaim claim) {
    MessageBackend* backend = g_backend.load();
    if (backend == nullptr || window == nullptr) {
        return false;
    }
    return backend->Post(window, msg, mp1, mp2, std::move(claim));
}

namespace {

struct PostedValues {
    std::mutex mutex;
    MsgParam lastKey = 0;
    std::map<MsgParam, std::unique_ptr<PostedValue>> values;
};

PostedValues& Posted() {
    static PostedValues posted;
    return posted;
}

} // namespace

MsgParam KeepPostedValue(std::unique_ptr<PostedValue> value) {
    PostedValues& posted = Posted();
    std::lock_guard lock(posted.mutex);
    // The first value gets key 1, the next 2. Taking a value does not free its key for reuse, so a
    // stale key finds nothing rather than another message's value.
    const MsgParam key = ++posted.lastKey;
    posted.values.emplace(key, std::move(value));
    return key;
}

std::unique_ptr<PostedValue> TakePostedValue(MsgParam key) {
    PostedValues& posted = Posted();
    std::unique_ptr<PostedValue> value;
    std::lock_guard lock(posted.mutex);
    const auto found = posted.values.find(key);
    if (found != posted.values.end()) {
        // Moving the value out before the erase leaves its destruction to the caller, after the
        // mutex is released. An unknown or already taken key returns null.
        value = std::move(found->second);
        posted.values.erase(found);
    }
    return value;
}

// Once the receiver has taken the value, the deleter looks for a key that is gone and does
// nothing, so the value is freed only once.
PostedClaim ClaimPostedValue(MsgParam key) {
    // The claim points at nothing; its deleter frees the value (outside the store's lock).
    return PostedClaim(nullptr, [key](const void*) { TakePostedValue(key); });
}

MsgParam KeepPostedText(std::string text) {
    return KeepPostedValue(std::make_unique<PostedValueOf<std::string>>(std::move(text)));
}

std::string TakePostedText(MsgParam key) {
    // A missing value gives an empty string, which the caller cannot tell from an empty text that
    // was stored.
    return TakePosted<std::string>(key).value_or(std::string());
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
