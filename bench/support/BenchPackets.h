// What the packet benchmarks share: generated packets zipped once, whole processes timed in
// fresh folders, and a program folder of their own.
#pragma once

#include "PacketGenerator.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zor {
struct Packet;
}

namespace zor::bench {

using Clock = std::chrono::steady_clock;

// The folder every benchmark works in.
const std::filesystem::path& BenchRoot();

// The generated packet of `messages` messages with bodies of `bodyBlocks` blocks (the rest
// the default shape), zipped once with `zip -j -q`; empty when zip failed.
const std::string& ZippedPacket(std::int32_t messages,
                                std::int32_t bodyBlocks = PacketShape{}.bodyBlocks);

// Reads the unpacked packet in `dir` as the program does (CONTROL.DAT, the index files,
// MESSAGES.DAT); true when it holds `messages` messages.
bool LoadUnpackedPacket(const std::string& dir, Packet& packet, std::int32_t messages);

// Runs args[0] from PATH in `dir` with stdin from /dev/null and waits for it; its exit
// code, or -1. With `output`, its stdout is collected there.
int RunIn(const std::string& dir, const std::vector<std::string>& args,
          std::string* output = nullptr);

inline double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// sync(2): the writes of one run are not paid for by the next.
void SyncDisks();

// Times `work(dir)` in a fresh folder, emptied again afterwards (outside the time); -1 when
// the work failed.
template <typename Work> double TimeInFreshFolder(const char* name, Work&& work) {
    const std::filesystem::path dir = BenchRoot() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SyncDisks(); // no write-back of the run before in this one's time
    const Clock::time_point start = Clock::now();
    const bool ok = work(dir.string());
    const double seconds = Seconds(start);
    std::filesystem::remove_all(dir);
    return ok ? seconds : -1.0;
}

// A program folder of its own with an empty settings file, so every archiver is the
// default; the default UnZipper is found in the build's program folder. Any message box
// marks the run failed. Not thread-safe; one at a time.
struct ProgramHome {
    ProgramHome();
    ~ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;
    bool failed = false;
};

} // namespace zor::bench
