/*
 * Times the handling of archiver output at two levels. The first benchmark builds its text once,
 * outside the timed loop, and feeds it byte by byte to a line assembler. The second passes a shell
 * command to RunArchiver, so starting the child process counts too.
 */
#include "external/ArchiverLines.h"
#include "external/ArchiverRunner.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

// Archiver-like output: names with dots (each one looked up as a file) and progress marks.
std::string SampleOutput(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "  inflating: MSG" + std::to_string(i) + ".NDX  ..... OK\n";
    }
    return text;
}

void BM_OutputLineAssembly(benchmark::State& state) {
    const std::string bytes = SampleOutput(static_cast<int>(state.range(0)));
    std::size_t posted = 0;
    for (auto _ : state) {
        // A new assembler for each pass keeps text left from one pass out of the next. The
        // callback only adds up sizes, so little besides the assembly is timed.
        zor::OutputLineAssembler lines(
            "/tmp", [&](std::uint32_t, const std::string& text) { posted += text.size(); });
        for (char c : bytes) {
            lines.Feed(static_cast<unsigned char>(c));
        }
        lines.Finish();
    }
    benchmark::DoNotOptimize(posted);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OutputLineAssembly)->Arg(1000);

// A whole headless run: spawn, two byte-by-byte pipe readers, wait.
void BM_RunArchiverOutput(benchmark::State& state) {
    const std::string script = "seq 1 " + std::to_string(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zor::RunArchiver(nullptr, "/bin/sh -c", {script}, "b", "/tmp"));
    }
}
BENCHMARK(BM_RunArchiverOutput)->Arg(10)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
