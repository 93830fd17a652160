// Prints a text's number in test failures, where a bare enum would print as bytes.
#pragma once

#include "resources/Texts.h"

#include <ostream>

namespace zor {

inline void PrintTo(Text id, std::ostream* out) {
    *out << "Text " << int(id);
}

} // namespace zor
