// Waits for a condition that another thread or process brings about. The cap only keeps a
// broken run from hanging; it is far longer than any loaded machine needs.
#pragma once

#include <chrono>
#include <thread>

namespace zor::test {

constexpr auto kEventuallyCap = std::chrono::minutes(2);

// True as soon as `done` holds; false when it still does not after the cap.
template <typename Predicate> bool Eventually(Predicate done) {
    const auto giveUp = std::chrono::steady_clock::now() + kEventuallyCap;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace zor::test
