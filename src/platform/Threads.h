// Background threads. Every thread of the program is started here; none is ever killed:
// a thread that must stop early checks a flag of its own.
#pragma once

#include <functional>

namespace zor {

// Starts `work` on a detached thread. The stack size is kept for the interface's sake and
// not applied. Returns a thread id (1, 2, ...) or -1 when no thread could be started.
int StartThread(std::function<void()> work, unsigned stackSize);

} // namespace zor
