// Records the message boxes that a background thread asks the main window to show
// (UM_MESSAGEBOX posted to a fake main window), taking their texts as the window would.
// Installs a recording message backend for its lifetime.
#pragma once

#include "core/UserMessages.h"
#include "platform/RecordingMessages.h"
#include "support/TextPrinting.h"

#include <vector>

namespace zor::test {

class PostedNotices {
public:
    PostedNotices() {
        m_messages.SetResponder([](const RecordedMessage& message) -> MsgParam {
            TakePostedText(message.mp1); // as the main window takes it
            return 0;
        });
    }
    std::vector<Text> Texts() const {
        std::vector<Text> texts;
        for (const RecordedMessage& message : m_messages.Messages()) {
            if (message.msg == UM_MESSAGEBOX && message.posted) {
                texts.push_back(Text(LowWord(message.mp2)));
            }
        }
        return texts;
    }
    static WindowHandle Window() { return RecordingMessages::FakeWindow(1); }

private:
    RecordingMessages m_messages;
};

} // namespace zor::test
