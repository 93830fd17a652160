/*
 * Prepares packets for the benchmarks and runs the processes they time. A packet is generated into
 * a folder, zipped and remembered by its shape, so a later request costs only a lookup. RunIn
 * spawns a program in a given folder and waits for it. ProgramHome changes this process's
 * environment, which programs started afterwards inherit, so it has to exist before a program that
 * relies on its PATH or ZORHOME is run.
 */
#include "support/BenchPackets.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "packet/ControlFile.h"
#include "packet/MessageFile.h"
#include "packet/Packet.h"
#include "platform/MessageBox.h"

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace zor::bench {

namespace fs = std::filesystem;

const fs::path& BenchRoot() {
    static const fs::path root = fs::temp_directory_path() / "zorbench-unpack";
    return root;
}

const std::string& ZippedPacket(std::int32_t messages, std::int32_t bodyBlocks) {
    static std::map<std::pair<std::int32_t, std::int32_t>, std::string> made;
    const auto key = std::make_pair(messages, bodyBlocks);
    auto found = made.find(key);
    if (found != made.end()) {
        return found->second;
    }
    const std::string name = std::to_string(messages) + "x" + std::to_string(bodyBlocks);
    const fs::path files = BenchRoot() / ("files-" + name);
    const fs::path packet = BenchRoot() / ("BENCH" + name + ".QWK");
    // A packet left by an earlier run must go first: zip adds to an archive that exists, so old
    // entries could stay in it.
    fs::remove_all(files);
    fs::remove(packet);
    PacketShape shape;
    shape.messages = messages;
    shape.bodyBlocks = bodyBlocks;
    GeneratePacket(files.string(), shape);
    const std::string zip = "cd '" + files.string() + "' && zip -j -q '" + packet.string() + "' *";
    if (std::system(zip.c_str()) != 0) {
        // A failure is remembered too, as an empty path, so the same shape is not tried again in
        // this process. Returned references stay valid as the table grows, because std::map does
        // not move its elements.
        return made[key] = std::string();
    }
    fs::remove_all(files);
    return made[key] = packet.string();
}

int RunIn(const std::string& dir, const std::vector<std::string>& args, std::string* output) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the started program; the dup2 below gives it a
    // stdout that survives the exec.
    if (output != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    }
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(pipeFds[1]);
        char buffer[4096];
        ssize_t got = 0;
        // Reading to the end comes before waitpid, since a child with more output than the pipe
        // holds would block and not exit.
        while (started == 0 && (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            output->append(buffer, std::size_t(got));
        }
        ::close(pipeFds[0]);
    }
    int status = 0;
    if (started != 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // A child killed by a signal has no exit code and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool LoadUnpackedPacket(const std::string& dir, Packet& packet, std::int32_t messages) {
    ReadControlFile(packet, dir + "/CONTROL.DAT");
    const bool indexed = ReadIndexFilesIn(packet, dir) != 0;
    return ReadMessagesIn(packet, !indexed, dir) == 0 && packet.m_messageCount == messages;
}

void SyncDisks() {
    ::sync();
}

ProgramHome::ProgramHome() {
    const fs::path home = BenchRoot() / "home";
    fs::remove_all(home);
    fs::create_directories(home);
    ::setenv("ZORHOME", home.c_str(), 1);
    // The default UnZipper is found beside zormail; the benchmarks live elsewhere.
    const std::string path = std::string(ZOR_PROGRAM_DIR) + ":" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    InitPaths();
    OpenSettings((home / "ZORMAIL.INI").string());
    // The hook holds a pointer to this object, so the destructor must clear it.
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        failed = true;
        return DefaultAnswer(request.style);
    });
}

ProgramHome::~ProgramHome() {
    SetMessageBoxHook(nullptr);
    CloseSettings();
}

} // namespace zor::bench
