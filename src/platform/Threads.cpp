/*
 * Runs the work on a detached thread and numbers successful starts from an atomic counter; a
 * failed start uses no id.
 */
#include "platform/Threads.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace zor {

int StartThread(std::function<void()> work, unsigned /*stackSize*/) {
    static std::atomic<int> nextId{1};
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error&) {
        return -1;
    }
    return nextId.fetch_add(1);
}

} // namespace zor
