// Loading an unpacked packet of 100,000 messages (about 70 MB of MESSAGES.DAT), with and
// without index files, against just reading the file. Goals: load at most 3 times the read,
// peak memory at most the file size plus 16 MB (counter PeakMB, from VmHWM after resetting
// it through /proc/self/clear_refs). The same packet with a HEADERS.DAT of a section per
// message loads in at most 1.5 times the time without reading it (BM_LoadWithHeadersFile,
// headers:1 against headers:0, one run).
#include "PacketGenerator.h"
#include "core/Paths.h"
#include "packet/ControlFile.h"
#include "packet/HeadersFile.h"
#include "packet/Packet.h"
#include "support/BenchPackets.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::int32_t BenchMessages = 100000;

struct GeneratedPacket {
    std::string dir;
    // Bytes of MESSAGES.DAT alone, as GeneratePacket returns them; the control and index files are
    // not counted.
    std::uint64_t size;
};

// The first call writes both packets, whichever one it asks for, because both statics are
// initialised on the way to the return. Later calls only pick one, so the returned reference stays
// good for the rest of the run.
const GeneratedPacket& Generated(bool indexFiles) {
    static const auto make = [](bool withIndexes) {
        const std::string dir = (std::filesystem::temp_directory_path() /
                                 (withIndexes ? "zorbench-ndx" : "zorbench-plain"))
                                    .string();
        std::filesystem::remove_all(dir);
        zor::bench::PacketShape shape;
        shape.messages = BenchMessages;
        shape.conferences = 50;
        // With the default of 4 body blocks, 99,000 messages take 5 blocks with their header and
        // 1,000 take 41. With the leading block that is 536,001 blocks of 128 bytes, or 68,608,128
        // bytes.
        shape.longBodyEvery = 100;
        shape.indexFiles = withIndexes;
        return GeneratedPacket{dir, zor::bench::GeneratePacket(dir, shape)};
    };
    static const GeneratedPacket withIndexes = make(true);
    static const GeneratedPacket plain = make(false);
    return indexFiles ? withIndexes : plain;
}

// Reads the file word by word, so the key must carry its colon, as in "VmRSS:", and the word after
// it is the value in kB. Returns 0 when the key is not found or the file does not open.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

// Peak memory in MB that `work` adds to the resident set.
template <typename Work> double PeakMegabytes(Work&& work) {
    // The temporary stream is closed at the end of this statement, so the reset reaches the kernel
    // before the baseline is read. Without it VmHWM would still hold the peak of the timed loop
    // that ran before.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");
    work();
    return double(StatusKb("VmHWM:") - before) / 1024.0;
}

// The packet is local, so freeing it is part of each timed pass as well.
void LoadPacket(const std::string& dir, benchmark::State& state) {
    zor::Packet packet;
    if (!zor::bench::LoadUnpackedPacket(dir, packet, BenchMessages)) {
        state.SkipWithError("packet did not load");
    }
    zor::ReadDoorIdIn(packet, dir);
    benchmark::DoNotOptimize(packet.m_messages.data());
}

// The throughput is based on the size of MESSAGES.DAT for reading and loading alike, so their
// rates can be compared directly.
void SetCounters(benchmark::State& state, const GeneratedPacket& packet, double peak) {
    state.counters["FileMB"] = double(packet.size) / (1024.0 * 1024.0);
    state.counters["PeakMB"] = peak;
    state.SetBytesProcessed(std::int64_t(state.iterations() * packet.size));
}

void BM_ReadMessagesFile(benchmark::State& state) {
    // Either packet would do: the index files take nothing from the random generator, so both hold
    // the same MESSAGES.DAT.
    const GeneratedPacket& packet = Generated(true);
    for (auto _ : state) {
        std::vector<char> data;
        zor::ReadWholeFile(packet.dir + "/MESSAGES.DAT", false, data);
        benchmark::DoNotOptimize(data.data());
    }
    // The peak comes from one more read after the loop, which keeps the reset and the /proc reads
    // out of the timing.
    SetCounters(state, packet, PeakMegabytes([&] {
                    std::vector<char> data;
                    zor::ReadWholeFile(packet.dir + "/MESSAGES.DAT", false, data);
                }));
}

void BM_LoadPacket(benchmark::State& state) {
    const GeneratedPacket& packet = Generated(state.range(0) != 0);
    for (auto _ : state) {
        LoadPacket(packet.dir, state);
    }
    SetCounters(state, packet, PeakMegabytes([&] { LoadPacket(packet.dir, state); }));
}

// Index files are on by default in PacketShape, so this packet differs from the indexed one above
// only by its HEADERS.DAT.
const GeneratedPacket& WithHeadersFile() {
    static const GeneratedPacket packet = [] {
        const std::string dir =
            (std::filesystem::temp_directory_path() / "zorbench-headers").string();
        std::filesystem::remove_all(dir);
        zor::bench::PacketShape shape;
        shape.messages = BenchMessages;
        shape.conferences = 50;
        shape.longBodyEvery = 100;
        shape.headersFile = true;
        return GeneratedPacket{dir, zor::bench::GeneratePacket(dir, shape)};
    }();
    return packet;
}

// As the program opens a packet: HEADERS.DAT is parsed while the messages load.
void LoadWithHeaders(const std::string& dir, bool readHeaders, benchmark::State& state) {
    zor::Packet packet;
    zor::HeadersFileLoad headers;
    if (readHeaders) {
        headers.Start(dir, std::filesystem::file_size(dir + "/MESSAGES.DAT"));
    }
    if (!zor::bench::LoadUnpackedPacket(dir, packet, BenchMessages)) {
        state.SkipWithError("packet did not load");
    }
    // Finish is called in both cases and must give 1 when the file was asked for and 0 when it was
    // not. A run that quietly skipped the file, or read it unasked, is reported as an error and
    // not as a good time.
    if (headers.Finish(packet) != int(readHeaders)) {
        state.SkipWithError("HEADERS.DAT was not read as asked");
    }
    zor::ReadDoorIdIn(packet, dir);
    benchmark::DoNotOptimize(packet.m_longHeaders.m_headers.data());
}

void BM_LoadWithHeadersFile(benchmark::State& state) {
    const GeneratedPacket& packet = WithHeadersFile();
    const bool readHeaders = state.range(0) != 0;
    for (auto _ : state) {
        LoadWithHeaders(packet.dir, readHeaders, state);
    }
    SetCounters(state, packet,
                PeakMegabytes([&] { LoadWithHeaders(packet.dir, readHeaders, state); }));
    // Both variants load the same directory, so the file exists and its size is shown for
    // headers:0 too.
    state.counters["HeadersMB"] =
        double(std::filesystem::file_size(packet.dir + "/HEADERS.DAT")) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_LoadWithHeadersFile)
    ->ArgName("headers")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMessagesFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPacket)->ArgName("indexes")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
