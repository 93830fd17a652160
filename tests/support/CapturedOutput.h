// Everything the process writes to standard output and standard error while the object lives,
// from any thread and any library, kept in a file to be read afterwards.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace zor::test {

class CapturedOutput {
public:
    explicit CapturedOutput(std::string path) : m_path(std::move(path)) {
        std::fflush(nullptr);
        const int file = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int fd : {1, 2}) {
            m_saved[fd - 1] = ::dup(fd);
            ::dup2(file, fd);
        }
        ::close(file);
    }
    ~CapturedOutput() { Restore(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Ends the capture and returns what was written.
    std::string Text() {
        Restore();
        std::ifstream in(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    void Restore() {
        std::fflush(nullptr);
        for (int fd : {1, 2}) {
            if (m_saved[fd - 1] >= 0) {
                ::dup2(m_saved[fd - 1], fd);
                ::close(m_saved[fd - 1]);
                m_saved[fd - 1] = -1;
            }
        }
    }

    std::string m_path;
    int m_saved[2] = {-1, -1};
};

// True when some file under `folder` holds `bytes`.
inline bool FolderHolds(const std::string& folder, const std::string& bytes) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            if (text.find(bytes) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

} // namespace zor::test
