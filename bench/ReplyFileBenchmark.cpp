// Taking over a reply packet's BBSID.MSG of many replies. Goal: time grows linearly with the
// replies (a 256 KB conference lookup built per reply would clear 2.5 GB for 10,000).
#include "packet/MessageFile.h"
#include "packet/ReplyStore.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A reply file of `replies` two-block replies to conference 1.
std::string WriteReplyFile(int replies) {
    const fs::path path = fs::temp_directory_path() / "zorbench-replies.MSG";
    std::string header(128, ' ');
    header.replace(21, 3, "ALL");
    header.replace(116, 1, "2");
    header[122] = char(0xE1);
    header[123] = 1;
    header[124] = 0;
    std::ofstream out(path, std::ios::binary);
    out << std::string(128, ' ');
    for (int i = 0; i < replies; ++i) {
        out << header << std::string(128, ' ');
    }
    return path.string();
}

void BM_LoadReplyFile(benchmark::State& state) {
    const std::string path = WriteReplyFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        zor::Packet packet;
        packet.m_conferences.resize(3);
        packet.m_conferences[0].m_number = zor::Conference::PersonalNumber;
        packet.m_conferences[1].m_number = zor::Conference::RepliesNumber;
        packet.m_conferences[2].m_number = 1;
        benchmark::DoNotOptimize(zor::LoadReplyFile(packet, path));
    }
    std::remove(path.c_str());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadReplyFile)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
