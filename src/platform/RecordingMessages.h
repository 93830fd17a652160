// A message backend for tests: records every message and answers from a responder.
// Thread-safe: background threads of the code under test may send and post.
#pragma once

#include "platform/WindowMessage.h"

#include <functional>
#include <mutex>
#include <vector>

namespace zor {

struct RecordedMessage {
    WindowHandle window;
    std::uint32_t msg;
    MsgParam mp1;
    MsgParam mp2;
    bool posted;
    PostedClaim claim; // kept while the message is recorded
};

class RecordingMessages : public MessageBackend {
public:
    using Responder = std::function<MsgParam(const RecordedMessage&)>;

    // Installs itself as the backend for its lifetime.
    RecordingMessages();
    ~RecordingMessages() override;

    MsgParam Send(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    bool Post(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2,
              PostedClaim claim) override;

    // Called for every message while it is recorded (so a pointer parameter is still valid).
    void SetResponder(Responder responder);
    std::vector<RecordedMessage> Messages() const;

    // A distinct fake window handle for tests.
    static WindowHandle FakeWindow(int n) {
        return reinterpret_cast<WindowHandle>(static_cast<std::intptr_t>(0x1000 + n * 16));
    }

private:
    MsgParam Record(RecordedMessage message);

    mutable std::mutex m_mutex;
    std::vector<RecordedMessage> m_messages;
    Responder m_responder;
};

} // namespace zor
