// A FIFO for the tests of code that must refuse anything but a regular file without
// blocking. A call that does block makes the test fail after the wait cap instead of hanging
// the run.
#pragma once

#include "support/Eventually.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zor::test {

class TestFifo {
public:
    explicit TestFifo(std::string path) : m_path(std::move(path)) {
        ::mkfifo(m_path.c_str(), 0600);
    }
    ~TestFifo() { ::unlink(m_path.c_str()); }
    TestFifo(const TestFifo&) = delete;
    TestFifo& operator=(const TestFifo&) = delete;

    const std::string& Path() const { return m_path; }

    // Runs `work`; true when it returned in time. Otherwise a writer opens and closes the
    // FIFO, so that the blocked open returns and reads the end of the file, and false.
    template <class Work> bool ReturnsInTime(Work work) {
        auto done = std::async(std::launch::async, work);
        if (done.wait_for(kEventuallyCap) == std::future_status::ready) {
            done.get();
            return true;
        }
        while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            const int fd = ::open(m_path.c_str(), O_RDWR | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::close(fd);
        }
        return false;
    }

private:
    std::string m_path;
};

} // namespace zor::test
