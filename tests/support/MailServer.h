// A board's mail server for one test, started from tests/support/mail_server.py on
// 127.0.0.1 with a fresh self-signed certificate; ended with the test.
#pragma once

#include "external/ChildProcess.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace zor::test {

class MailServer {
public:
    enum class Kind { Ftps, Ftp, Https };

    // Over HTTPS the board's one address hands out and takes these files of the root, the
    // names the FTP board gives them.
    static constexpr const char* HttpsPacketFile = "dove.qwk";
    static constexpr const char* HttpsReplyFile = "dove.rep";

    // Serves the folder `dir`/root (made here) to `user` with `password`; a server that
    // stalls for good after handing out `stallAfter` bytes of a download when it is >= 0; an
    // HTTPS board that is busy for good, asking to be tried again in `busyRetryAfter`
    // seconds, when that is >= 0.
    MailServer(Kind kind, const std::string& dir, const std::string& user,
               const std::string& password, long stallAfter = -1, long busyRetryAfter = -1)
        : m_root(dir + "/root") {
        // The board is on the loopback: no proxy of the machine's stands between.
        ::setenv("no_proxy", "127.0.0.1", 1);
        std::filesystem::create_directories(m_root);
        const std::string passwordFile = dir + "/password";
        std::ofstream(passwordFile) << password;
        const char* protocol = kind == Kind::Ftps ? "ftps" : kind == Kind::Ftp ? "ftp" : "https";
        ChildStart start;
        // The system's Python, which the packages python3-pyftpdlib and python3-openssl serve.
        start.program = "/usr/bin/python3";
        start.argv = {"python3",         ZOR_SOURCE_DIR "/tests/support/mail_server.py",
                      "--protocol",      protocol,
                      "--root",          m_root,
                      "--user",          user,
                      "--password-file", passwordFile,
                      "--packet-file",   HttpsPacketFile,
                      "--reply-file",    HttpsReplyFile};
        if (stallAfter >= 0) {
            start.argv.insert(start.argv.end(), {"--stall-after", std::to_string(stallAfter)});
        }
        if (busyRetryAfter >= 0) {
            start.argv.insert(start.argv.end(),
                              {"--busy-retry-after", std::to_string(busyRetryAfter)});
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        m_logPath = dir + "/server.log";
        const int log = ::open(m_logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        start.stdoutFd = fds[1];
        start.stderrFd = log;
        m_started = SpawnChild(start, m_pid) == 0;
        ::close(fds[1]);
        ::close(log);
        ReadAnnouncement(fds[0]);
        ::close(fds[0]);
    }
    ~MailServer() {
        if (m_started) {
            EndChild(m_pid);
            WaitChild(m_pid);
        }
    }
    MailServer(const MailServer&) = delete;
    MailServer& operator=(const MailServer&) = delete;

    // 0 when it did not start listening; Log() then says why.
    int Port() const { return m_port; }
    const std::string& Fingerprint() const { return m_fingerprint; }
    // The folder the board serves: its packet goes in, replies arrive there.
    std::string Root() const { return m_root + "/"; }
    std::string Log() const {
        std::ifstream in(m_logPath);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    // Waits for "port N sha256 FINGERPRINT", the line the server prints once it listens.
    void ReadAnnouncement(int fd) {
        std::string line;
        char c = 0;
        while (::read(fd, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        std::istringstream words(line);
        std::string portWord, shaWord;
        words >> portWord >> m_port >> shaWord >> m_fingerprint;
    }

    std::string m_root;
    std::string m_logPath;
    pid_t m_pid = 0;
    bool m_started = false;
    int m_port = 0;
    std::string m_fingerprint;
};

} // namespace zor::test
