// The table behind LoadMessageString, open to tests that check it as a whole.
#pragma once

#include <span>

namespace zor {

struct MessageText {
    int number;       // 1 to 127
    const char* text; // code page 437, "\r" as line break, a printf format
};

// Every numbered text, sorted by number.
std::span<const MessageText> MessageTextTable();

} // namespace zor
