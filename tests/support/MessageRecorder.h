// Answers every message box that the code under test shows, and records what was shown.
// Installs itself as the message-box hook for its lifetime. Thread-safe.
#pragma once

#include "platform/MessageBox.h"
#include "support/TextPrinting.h"

#include <mutex>
#include <vector>

namespace zor::test {

class MessageRecorder {
public:
    // An answer of 0 gives each box its default answer (No, Cancel or OK).
    explicit MessageRecorder(int answer = 0) : m_answer(answer) {
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            return m_answer != 0 ? m_answer : DefaultAnswer(request.style);
        });
    }
    ~MessageRecorder() { SetMessageBoxHook(nullptr); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void SetAnswer(int answer) {
        std::lock_guard lock(m_mutex);
        m_answer = answer;
    }
    std::vector<MessageBoxRequest> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // The texts shown, in order.
    std::vector<Text> Texts() const {
        std::vector<Text> texts;
        for (const MessageBoxRequest& request : Requests()) {
            texts.push_back(request.id);
        }
        return texts;
    }

private:
    mutable std::mutex m_mutex;
    int m_answer;
    std::vector<MessageBoxRequest> m_requests;
};

} // namespace zor::test
