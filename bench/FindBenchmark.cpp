// Searching the generated packet of 100,000 messages (about 64 MB of MESSAGES.DAT) in every
// conference for a word, ignoring case and matching whole words only, against
// `grep -c -i -w WORD MESSAGES.DAT` on the same file (in the C locale, as the file is bytes).
// Each iteration times, one after the other:
//   grep    the whole process;
//   search  SearchPacket over every conference's message text, with the copy of the
//           indexes that a search takes first.
// The benchmark's time is the search's. Counter Ratio = search / grep (goal: at most 0.5).
// "offline" is in most messages; "zmodem" in none, so the whole text is read.
#include "PacketGenerator.h"
#include "find/FindSearch.h"
#include "packet/Packet.h"
#include "support/BenchPackets.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace zor::bench;

constexpr int kMessages = 100000;

// The unpacked packet, generated and loaded once.
struct LoadedPacket {
    std::string dir;
    zor::Packet packet;
    bool ok = false;

    LoadedPacket() {
        dir = (BenchRoot() / "find-files").string();
        std::filesystem::remove_all(dir);
        PacketShape shape;
        shape.messages = kMessages;
        GeneratePacket(dir, shape);
        ok = LoadUnpackedPacket(dir, packet, kMessages);
    }
};

void BM_FindVsGrep(benchmark::State& state, const char* word) {
    ProgramHome home;
    static LoadedPacket loaded;
    if (!loaded.ok || home.failed) {
        state.SkipWithError("the generated packet did not load");
        return;
    }
    ::setenv("LC_ALL", "C", 1);
    const zor::FindCriteria criteria{.m_packet = &loaded.packet,
                                     .m_text = word,
                                     .m_flags =
                                         zor::FindFlag::CaseInsensitive | zor::FindFlag::WholeWord |
                                         zor::FindFlag::AllConferences | zor::FindFlag::Message};
    const std::atomic<bool> stop{false};
    double grep = 0, search = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        std::string count;
        const Clock::time_point grepStart = Clock::now();
        const int code =
            RunIn(loaded.dir, {"grep", "-c", "-i", "-w", word, "MESSAGES.DAT"}, &count);
        const double a = Seconds(grepStart);
        const Clock::time_point start = Clock::now();
        const auto found =
            zor::SearchPacket(zor::TakeSearchSource(loaded.packet), criteria, -1, stop, {});
        const double b = Seconds(start);
        if (code != 0 && code != 1) {
            state.SkipWithError("grep failed");
            return;
        }
        hits = found.size();
        grep += a;
        search += b;
        state.SetIterationTime(b);
    }
    const double n = double(state.iterations());
    state.counters["GrepMs"] = 1000 * grep / n;
    state.counters["SearchMs"] = 1000 * search / n;
    state.counters["Ratio"] = search / grep;
    state.counters["Hits"] = double(hits);
}

BENCHMARK_CAPTURE(BM_FindVsGrep, common_word, "offline")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindVsGrep, absent_word, "zmodem")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
