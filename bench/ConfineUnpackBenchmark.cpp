// Moving the members of a large archive up from the staging folder into the work directory.
// Goal: 10,000 members in well under a second (once each member was a listing of the whole
// work directory: 58 s). The reference is `mv` of the same files by one process.
#include "external/WorkDirGuard.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct UnpackDirs {
    std::string work;
    std::string staging;
};

// A work directory and a staging folder inside it holding `members` small files.
UnpackDirs FillStaging(int members) {
    const fs::path work = fs::temp_directory_path() / "zorbench-confine" / "ZORMAIL.$$$";
    fs::remove_all(work.parent_path());
    const fs::path staging = work / ".unpack-bench";
    fs::create_directories(staging);
    for (int i = 0; i < members; ++i) {
        std::ofstream(staging / ("BLT-" + std::to_string(i) + ".TXT")) << "bulletin\n";
    }
    return {work.string(), staging.string()};
}

void BM_ConfineUnpack(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const UnpackDirs dirs = FillStaging(members);
        state.ResumeTiming();
        benchmark::DoNotOptimize(zor::ConfineUnpack(dirs.work, dirs.staging));
    }
    fs::remove_all(fs::temp_directory_path() / "zorbench-confine");
}
BENCHMARK(BM_ConfineUnpack)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ConfineUnpackReferenceMv(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const UnpackDirs dirs = FillStaging(members);
        const std::string command =
            "cd '" + dirs.staging + "' && find . -type f -exec mv -t '" + dirs.work + "' {} +";
        state.ResumeTiming();
        benchmark::DoNotOptimize(std::system(command.c_str()));
    }
    fs::remove_all(fs::temp_directory_path() / "zorbench-confine");
}
BENCHMARK(BM_ConfineUnpackReferenceMv)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
