// The reading window's first screen, as a user meets it: each run is a fresh process of
// this program (started with --first-screen PACKET) that sets up as zormail does, opens the
// packet in the real window (offscreen) and reports once the conference list is filled and
// painted, then ends at once.
//   BM_OpenToFirstScreen  the 100,000-message packet; in the same iteration `unzip -o -j` of
//                         it alone. OpenMs: from the start of the open to the first screen;
//                         Ratio = OpenMs / UnzipMs over all iterations, MedianRatio the
//                         median of the iterations' ratios (goal: at most 0.4). PeakOverFileMB: the
//                         process's peak memory less the size of MESSAGES.DAT (goal: at
//                         most 60).
//   BM_StartToFirstScreen  from the start of the process to its painted first screen, in turn
//                         in each iteration: the demo packet (DemoMs) and a generated
//                         2,000-message packet of about 2 MB (PacketMs), as ordinary packets
//                         come. Ratio = PacketMs / DemoMs, MedianRatio the median of the
//                         iterations' ratios (goal: at most 1.15).
//   BM_FirstScreenWithArchive  the 100,000-message packet opened in turn with the message
//                         archive switched off (OffMs) and on (OnMs); the add waits for the
//                         first screen. Ratio = OnMs / OffMs, MedianRatio the median of the
//                         iterations' ratios (goal: at most 1.05).
#include "FirstScreen.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "support/BenchPackets.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <sstream>
#include <vector>

namespace {

using namespace zor::bench;

struct ChildReport {
    double processSeconds = -1; // spawn to exit, as measured here
    double openMs = 0;
    double peakMB = 0;
    double messagesMB = 0;
};

ChildReport RunFirstScreen(const std::string& packet) {
    ChildReport report;
    // The child ends without closing its packet; its files go before the next one starts,
    // as closing would have removed them.
    zor::CleanWorkDir(nullptr);
    SyncDisks();
    std::string output;
    const Clock::time_point start = Clock::now();
    const int code = RunIn(BenchRoot().string(), {SelfPath(), FirstScreenOption, packet}, &output);
    const double seconds = Seconds(start);
    const std::size_t last = output.rfind(FirstScreenTag);
    if (code != 0 || last == std::string::npos) {
        return report;
    }
    std::istringstream line(output.substr(last + FirstScreenTag.size()));
    line >> report.openMs >> report.peakMB >> report.messagesMB;
    report.processSeconds = line ? seconds : -1;
    return report;
}

double Median(std::vector<double> values) {
    std::ranges::nth_element(values, values.begin() + std::ptrdiff_t(values.size() / 2));
    return values[values.size() / 2];
}

void BM_OpenToFirstScreen(benchmark::State& state) {
    const std::string& packet = ZippedPacket(100000);
    if (packet.empty()) {
        state.SkipWithError("the packet could not be zipped (is zip installed?)");
        return;
    }
    ProgramHome home;
    double unzip = 0, open = 0, peakOverFile = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double a = TimeInFreshFolder("unzip", [&](const std::string& dir) {
            return RunIn(dir, {"unzip", "-o", "-j", "-qq", packet}) == 0;
        });
        const ChildReport child = RunFirstScreen(packet);
        if (a < 0 || child.processSeconds < 0) {
            state.SkipWithError(a < 0 ? "unzip failed"
                                      : "the window did not reach its first screen");
            return;
        }
        unzip += a;
        open += child.openMs / 1000;
        ratios.push_back(child.openMs / 1000 / a);
        peakOverFile = std::max(peakOverFile, child.peakMB - child.messagesMB);
        state.SetIterationTime(child.openMs / 1000);
    }
    const double n = double(state.iterations());
    state.counters["UnzipMs"] = 1000 * unzip / n;
    state.counters["OpenMs"] = 1000 * open / n;
    state.counters["Ratio"] = open / unzip;
    // One slow unpack (disk write-back, memory compaction) weighs on the sum, not on this.
    state.counters["MedianRatio"] = Median(ratios);
    state.counters["PeakOverFileMB"] = peakOverFile;
}
BENCHMARK(BM_OpenToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_StartToFirstScreen(benchmark::State& state) {
    // Six text blocks a message: 2,000 messages fill about 2 MB of MESSAGES.DAT.
    const std::string& packet = ZippedPacket(2000, 6);
    if (packet.empty()) {
        state.SkipWithError("the packet could not be zipped (is zip installed?)");
        return;
    }
    ProgramHome home;
    double demo = 0, ordinary = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const ChildReport a = RunFirstScreen(ZOR_DEMO_PACKET);
        const ChildReport b = RunFirstScreen(packet);
        if (a.processSeconds < 0 || b.processSeconds < 0) {
            state.SkipWithError("the window did not reach its first screen");
            return;
        }
        demo += a.processSeconds;
        ordinary += b.processSeconds;
        ratios.push_back(b.processSeconds / a.processSeconds);
        state.SetIterationTime(b.processSeconds);
    }
    const double n = double(state.iterations());
    state.counters["DemoMs"] = 1000 * demo / n;
    state.counters["PacketMs"] = 1000 * ordinary / n;
    state.counters["Ratio"] = ordinary / demo;
    state.counters["MedianRatio"] = Median(ratios);
}
void BM_FirstScreenWithArchive(benchmark::State& state) {
    const std::string& packet = ZippedPacket(100000);
    if (packet.empty()) {
        state.SkipWithError("the packet could not be zipped (is zip installed?)");
        return;
    }
    ProgramHome home;
    double off = 0, on = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        zor::Store(zor::Key::ArchiveMessages, 0);
        const ChildReport a = RunFirstScreen(packet);
        zor::Store(zor::Key::ArchiveMessages, 1);
        const ChildReport b = RunFirstScreen(packet);
        if (a.processSeconds < 0 || b.processSeconds < 0) {
            state.SkipWithError("the window did not reach its first screen");
            return;
        }
        off += a.openMs;
        on += b.openMs;
        ratios.push_back(b.openMs / a.openMs);
        state.SetIterationTime(b.openMs / 1000);
    }
    const double n = double(state.iterations());
    state.counters["OffMs"] = off / n;
    state.counters["OnMs"] = on / n;
    state.counters["Ratio"] = on / off;
    state.counters["MedianRatio"] = Median(ratios);
}
BENCHMARK(BM_FirstScreenWithArchive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

BENCHMARK(BM_StartToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace
