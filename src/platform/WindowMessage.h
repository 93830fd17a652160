// The window-message layer: windows talk through numbered messages, as they did on the
// original desktop. Logic code sends and posts through this layer only, so it runs the same
// over Qt windows (QtWindowMessage) and over the recording fake of the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zor {

// Opaque window handle; nullptr means "no window". The backend defines what it points to.
struct WindowObject;
using WindowHandle = WindowObject*;
using MsgParam = std::intptr_t;
// Held by a posted message until it is handled or dropped; see PostOwned.
using PostedClaim = std::shared_ptr<const void>;

constexpr std::uint32_t WM_USER = 0x1000;
// A help request; first: the help panel to show.
constexpr std::uint32_t WM_HELP = 0x0022;

class MessageBackend {
public:
    virtual ~MessageBackend() = default;
    // Synchronous: returns the window's answer. From another thread it blocks until the
    // window's own thread has handled the message.
    virtual MsgParam Send(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2) = 0;
    // Queued: returns false when the message could not be queued. The message holds `claim`
    // until it has been handled or dropped.
    virtual bool Post(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2,
                      PostedClaim claim) = 0;
};

// Installs the backend used by SendMsg and PostMsg; nullptr removes it. Not thread-safe:
// install once at start-up (or per test) before other threads run.
void SetMessageBackend(MessageBackend* backend);
MessageBackend* GetMessageBackend();

// Without a backend or without a window, SendMsg returns 0 and PostMsg false.
MsgParam SendMsg(WindowHandle window, std::uint32_t msg, MsgParam mp1 = 0, MsgParam mp2 = 0);
bool PostMsg(WindowHandle window, std::uint32_t msg, MsgParam mp1 = 0, MsgParam mp2 = 0);

// Packs two 16-bit words into one parameter, low word first (MPFROM2SHORT).
constexpr MsgParam MakeParam(std::uint16_t low, std::uint16_t high) {
    return static_cast<MsgParam>(static_cast<std::uint32_t>(low) |
                                 (static_cast<std::uint32_t>(high) << 16));
}
constexpr std::uint16_t LowWord(MsgParam p) {
    return static_cast<std::uint16_t>(p & 0xFFFF);
}
constexpr std::uint16_t HighWord(MsgParam p) {
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(p) >> 16) & 0xFFFF);
}

// Values that go with posted messages are kept here under a key until their window takes
// them. Thread-safe.
struct PostedValue {
    virtual ~PostedValue() = default;
};
template <typename T> struct PostedValueOf : PostedValue {
    explicit PostedValueOf(T v) : value(std::move(v)) {}
    T value;
};
MsgParam KeepPostedValue(std::unique_ptr<PostedValue> value);
// The value kept under `key`, which is then free; nullptr for 0 or a key already taken.
std::unique_ptr<PostedValue> TakePostedValue(MsgParam key);
// Frees the value under `key`, if still kept, when the last copy of the claim ends.
PostedClaim ClaimPostedValue(MsgParam key);

// Posts `msg` with first parameter the key of `value`. The value is freed with the message
// when the window is gone before it takes it (TakePosted), or when the post fails.
bool PostWithClaim(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2,
                   PostedClaim claim);
template <typename T> MsgParam KeepPosted(T value) {
    return KeepPostedValue(std::make_unique<PostedValueOf<T>>(std::move(value)));
}
template <typename T>
bool PostOwned(WindowHandle window, std::uint32_t msg, T value, MsgParam mp2 = 0) {
    const MsgParam key = KeepPosted(std::move(value));
    return PostWithClaim(window, msg, key, mp2, ClaimPostedValue(key));
}
// Sends `msg` with first parameter the key of `value`, which the window takes (TakePosted)
// while it handles the message; what it leaves is freed when the send returns.
template <typename T>
MsgParam SendOwned(WindowHandle window, std::uint32_t msg, T value, MsgParam mp2 = 0) {
    const MsgParam key = KeepPosted(std::move(value));
    const MsgParam answer = SendMsg(window, msg, key, mp2);
    TakePostedValue(key);
    return answer;
}
// The value posted under `key`; nothing for a key already taken or of another type.
template <typename T> std::optional<T> TakePosted(MsgParam key) {
    const std::unique_ptr<PostedValue> kept = TakePostedValue(key);
    if (auto* typed = dynamic_cast<PostedValueOf<T>*>(kept.get())) {
        return std::move(typed->value);
    }
    return std::nullopt;
}

// A text kept for a posted message, as above, until its window takes it.
MsgParam KeepPostedText(std::string text);
// The text kept under `key`, which is then free; empty for 0 or a key already taken.
std::string TakePostedText(MsgParam key);

} // namespace zor

namespace zor {

// The main window: owner of message boxes and dialogs. Set once when it initialises.
void SetMainWindow(WindowHandle window);
WindowHandle GetMainWindow();

} // namespace zor
