// Unpacking a generated packet of 100,000 and of 2,000 messages (the default shape), zipped
// once with `zip -j -q`. Each iteration times, in the same run and one after the other:
//   unzip  `unzip -o -j -qq PACKET` into a fresh folder, as a whole process;
//   zorunzip  `zorunzip -o -j -qq PACKET` the same way;
//   load  UnpackPacket through the default UnZipper (zorunzip, found as the program finds it)
//         + ReadControlFile + ReadIndexFiles + ReadMessages + SortMessages.
// The benchmark's time is the load's. Counters: ZorunzipRatio = zorunzip / unzip (goal: as
// small as it gets) and LoadRatio = load / unzip (the goal: at most 0.3 for 100,000
// messages, 0.6 for 2,000).
#include "core/Paths.h"
#include "external/Archivers.h"
#include "packet/ControlFile.h"
#include "packet/MessageFile.h"
#include "packet/Packet.h"
#include "reading/MessageOrder.h"
#include "support/BenchPackets.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace zor::bench;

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
        SyncDisks();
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
