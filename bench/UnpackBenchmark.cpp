// Unpacking a generated packet of 100,000 and of 2,000 messages (the default shape), zipped
// once with `zip -j -q`. Each iteration times, in the same run and one after the other:
//   unzip  `unzip -o -j -qq PACKET` into a fresh folder, as a whole process;
//   zorunzip  `zorunzip -o -j -qq PACKET` the same way;
//   load  UnpackPacket through the default UnZipper (zorunzip, found as the program finds it)
//         + ReadControlFile + ReadIndexFiles + ReadMessages + SortMessages.
// The benchmark's time is the load's. Counters: ZorunzipRatio = zorunzip / unzip (goal: as
// small as it gets) and LoadRatio = load / unzip (the goal: at most 0.3 for 100,000
// messages, 0.6 for 2,000).
#include "PacketGenerator.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "external/Archivers.h"
#include "packet/ControlFile.h"
#include "packet/MessageFile.h"
#include "packet/Packet.h"
#include "platform/MessageBox.h"
#include "reading/MessageOrder.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path& BenchRoot() {
    static const fs::path root = fs::temp_directory_path() / "zorbench-unpack";
    return root;
}

// The zipped packet of `messages` messages, made once.
const std::string& ZippedPacket(int messages) {
    static std::map<int, std::string> made;
    auto found = made.find(messages);
    if (found != made.end()) {
        return found->second;
    }
    const fs::path files = BenchRoot() / ("files-" + std::to_string(messages));
    const fs::path packet = BenchRoot() / ("BENCH" + std::to_string(messages) + ".QWK");
    fs::remove_all(files);
    fs::remove(packet);
    zor::bench::PacketShape shape;
    shape.messages = messages;
    zor::bench::GeneratePacket(files.string(), shape);
    const std::string zip = "cd '" + files.string() + "' && zip -j -q '" + packet.string() + "' *";
    if (std::system(zip.c_str()) != 0) {
        return made[messages] = std::string();
    }
    fs::remove_all(files);
    return made[messages] = packet.string();
}

// Runs argv[0] from PATH in `dir` and waits for it; its exit code, or -1.
int RunIn(const std::string& dir, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started != 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A fresh folder for one unpack, emptied again afterwards (outside the time).
template <typename Work> double TimeInFreshFolder(const char* name, Work&& work) {
    const fs::path dir = BenchRoot() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::sync(); // no write-back of the run before in this one's time
    const Clock::time_point start = Clock::now();
    const bool ok = work(dir.string());
    const double seconds = Seconds(start);
    fs::remove_all(dir);
    return ok ? seconds : -1.0;
}

// A program folder of its own with an empty settings file: every archiver is the default.
struct ProgramHome {
    ProgramHome() {
        const fs::path home = BenchRoot() / "home";
        fs::remove_all(home);
        fs::create_directories(home);
        ::setenv("ZORHOME", home.c_str(), 1);
        // The default UnZipper is found beside zormail; zorbench lives elsewhere.
        const std::string path = std::string(ZOR_PROGRAM_DIR) + ":" + std::getenv("PATH");
        ::setenv("PATH", path.c_str(), 1);
        zor::InitPaths();
        zor::OpenSettings((home / "ZORMAIL.INI").string());
        zor::SetMessageBoxHook([this](const zor::MessageBoxRequest& request) {
            failed = true;
            return zor::DefaultAnswer(request.style);
        });
    }
    ~ProgramHome() {
        zor::SetMessageBoxHook(nullptr);
        zor::CloseSettings();
    }
    bool failed = false;
};

bool UnpackLoadSort(const std::string& packetPath, std::int32_t messages) {
    zor::Packet packet;
    int type = 0;
    if (zor::UnpackPacket(nullptr, packetPath, zor::GetWorkDir(), type) != 0) {
        return false;
    }
    const std::string work = zor::GetWorkDir();
    zor::ReadControlFile(packet, work + "/CONTROL.DAT");
    const bool indexed = zor::ReadIndexFiles(packet) != 0;
    if (zor::ReadMessages(packet, !indexed) != 0 || packet.m_messageCount != messages) {
        return false;
    }
    zor::SortMessages(packet, 419, nullptr);
    benchmark::DoNotOptimize(packet.m_messages.data());
    return true;
}

void BM_UnpackVsUnzip(benchmark::State& state) {
    const auto messages = static_cast<std::int32_t>(state.range(0));
    const std::string& packet = ZippedPacket(messages);
    if (packet.empty()) {
        state.SkipWithError("the packet could not be zipped (is zip installed?)");
        return;
    }
    ProgramHome home;
    double unzip = 0, zorunzip = 0, load = 0;
    for (auto _ : state) {
        const double a = TimeInFreshFolder("unzip", [&](const std::string& dir) {
            return RunIn(dir, {"unzip", "-o", "-j", "-qq", packet}) == 0;
        });
        const double b = TimeInFreshFolder("zorunzip", [&](const std::string& dir) {
            return RunIn(dir, {"zorunzip", "-o", "-j", "-qq", packet}) == 0;
        });
        zor::CleanWorkDir(nullptr);
        ::sync();
        const Clock::time_point start = Clock::now();
        const bool loaded = UnpackLoadSort(packet, messages);
        const double c = Seconds(start);
        zor::CleanWorkDir(nullptr);
        if (a < 0 || b < 0 || !loaded || home.failed) {
            state.SkipWithError(a < 0 ? "unzip failed"
                                : b < 0
                                    ? "zorunzip failed"
                                    : "the unpack and load through the default UnZipper failed");
            return;
        }
        unzip += a;
        zorunzip += b;
        load += c;
        state.SetIterationTime(c);
    }
    const double n = double(state.iterations());
    state.counters["UnzipMs"] = 1000 * unzip / n;
    state.counters["ZorunzipMs"] = 1000 * zorunzip / n;
    state.counters["LoadMs"] = 1000 * load / n;
    state.counters["ZorunzipRatio"] = zorunzip / unzip;
    state.counters["LoadRatio"] = load / unzip;
    state.counters["PacketMB"] = double(fs::file_size(packet)) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_UnpackVsUnzip)
    ->ArgName("messages")
    ->Arg(100000)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
