// The table behind LoadMessageString, open to tests that check it as a whole.
#pragma once

#include "resources/Texts.h"

#include <span>

namespace zor {

struct MessageText {
    Text id;          // numbered 1 to 127, and 200 to 319 for texts of our own
    const char* text; // code page 437, "\r" as line break, a printf format
};

// Every numbered text, sorted by number.
std::span<const MessageText> MessageTextTable();

} // namespace zor
