// The numbered texts of the program (1 to 127, and 200 on for texts of our own), in code page
// 437. Text::Title is the title.
#pragma once

#include "resources/Texts.h"

#include <cstddef>
#include <string>

namespace zor {

// The text, cut to bufferSize - 1 bytes; empty when there is none.
std::string LoadMessageString(Text id, std::size_t bufferSize = 512);

} // namespace zor
