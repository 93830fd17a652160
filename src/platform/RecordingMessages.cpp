/*
 * Takes the place of the message backend during a test. Sent and posted messages both go through
 * Record, which stores them and calls the responder at once on the caller's thread.
 */
#include "platform/RecordingMessages.h"

namespace zor {

RecordingMessages::RecordingMessages() {
    SetMessageBackend(this);
}

RecordingMessages::~RecordingMessages() {
    // A backend installed after this one must stay in place.
    if (GetMessageBackend() == this) {
        SetMessageBackend(nullptr);
    }
}

MsgParam RecordingMessages::Record(RecordedMessage message) {
    Responder responder;
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        responder = m_responder;
    }
    // The lock is released by now, so the responder may send further messages or call Messages()
    // without deadlocking.
    return responder ? responder(message) : 0;
}

MsgParam RecordingMessages::Send(WindowHandle window, std::uint32_t msg, MsgParam mp1,
                                 MsgParam mp2) {
    return Record({window, msg, mp1, mp2, false, nullptr});
}

bool RecordingMessages::Post(WindowHandle window, std::uint32_t msg, MsgParam mp1, MsgParam mp2,
                             PostedClaim claim) {
    // The responder sees posted messages too, but its answer is dropped.
    Record({window, msg, mp1, mp2, true, std::move(claim)});
    return true;
}

void RecordingMessages::SetResponder(Responder responder) {
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

std::vector<RecordedMessage> RecordingMessages::Messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

} // namespace zor
