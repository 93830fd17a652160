// Reading a packet of 30,000 conferences whose TOREADER.EXT holds almost 1 MB of AREA lines
// (toreader:1) against reading the same packet without it (toreader:0), in the same run.
// Goal: at most 6 times the reference (a line cost a scan of every conference: 800 times):
// each AREA line finds its conference by number.
#include "packet/ControlFile.h"
#include "packet/MessageFile.h"
#include "packet/Packet.h"
#include "packet/ToReaderFile.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int BenchConferences = 30000;
constexpr std::size_t AreaBytes = 1000000;

std::string MakeDir(const char* name, bool toReader) {
    const std::string dir = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream control(dir + "/CONTROL.DAT", std::ios::binary);
    control << "Bench BBS\r\nTown\r\n555\r\nSysop\r\n0,BENCH\r\n01-02-2026,10:30:00\r\nUSER\r\n"
               "\r\n0\r\n0\r\n"
            << BenchConferences - 1 << "\r\n";
    for (int c = 0; c < BenchConferences; ++c) {
        control << c << "\r\nArea " << c << "\r\n";
    }
    std::ofstream(dir + "/MESSAGES.DAT", std::ios::binary) << std::string(zor::BlockSize, ' ');
    if (toReader) {
        std::string areas = "ALIAS Bench\r\n";
        for (int c = 0; areas.size() < AreaBytes - 32; c = (c + 7) % BenchConferences) {
            areas += "AREA " + std::to_string(c) + " aPg\r\n";
        }
        std::ofstream(dir + "/TOREADER.EXT", std::ios::binary) << areas;
    }
    return dir;
}

const std::string& Dir(bool toReader) {
    static const std::string with = MakeDir("zorbench-toreader", true);
    static const std::string without = MakeDir("zorbench-no-toreader", false);
    return toReader ? with : without;
}

// The files of the packet that its conference count makes costly, read as a load reads them.
void BM_ReadToReaderFile(benchmark::State& state) {
    const std::string& dir = Dir(state.range(0) != 0);
    for (auto _ : state) {
        zor::Packet packet;
        if (zor::ReadControlFile(packet, dir + "/CONTROL.DAT") != 0 ||
            zor::ReadMessagesIn(packet, true, dir) != 0) {
            state.SkipWithError("packet did not load");
            break;
        }
        zor::ReadToReaderFileIn(packet, dir);
        benchmark::DoNotOptimize(packet.m_conferences.data());
    }
}

} // namespace

BENCHMARK(BM_ReadToReaderFile)->ArgName("toreader")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
