// The reading window's first screen, as a user meets it: each run is a fresh process of
// this program (started with --first-screen PACKET) that sets up as zormail does, opens the
// packet in the real window (offscreen) and reports once the conference list is filled and
// painted, then ends at once.
//   BM_OpenToFirstScreen  the 100,000-message packet; in the same iteration `unzip -o -j` of
//                         it alone. OpenMs: from creating the window to the first screen;
//                         Ratio = OpenMs / UnzipMs over all iterations, MedianRatio the
//                         median of the iterations' ratios (goal: at most 0.4). PeakOverFileMB: the
//                         process's peak memory less the size of MESSAGES.DAT (goal: at
//                         most 60).
//   BM_DemoStartToFirstScreen  the demo packet, from the start of the process to its painted
//                         first screen (ProcessMs).
#include "FirstScreen.h"
#include "core/Paths.h"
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
    std::ranges::nth_element(ratios, ratios.begin() + std::ptrdiff_t(ratios.size() / 2));
    state.counters["MedianRatio"] = ratios[ratios.size() / 2];
    state.counters["PeakOverFileMB"] = peakOverFile;
}
BENCHMARK(BM_OpenToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_DemoStartToFirstScreen(benchmark::State& state) {
    ProgramHome home;
    double process = 0;
    for (auto _ : state) {
        const ChildReport child = RunFirstScreen(ZOR_DEMO_PACKET);
        if (child.processSeconds < 0) {
            state.SkipWithError("the window did not reach its first screen");
            return;
        }
        process += child.processSeconds;
        state.SetIterationTime(child.processSeconds);
    }
    state.counters["ProcessMs"] = 1000 * process / double(state.iterations());
}
BENCHMARK(BM_DemoStartToFirstScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
