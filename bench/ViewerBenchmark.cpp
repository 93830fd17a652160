// A new-files list of 50,000 lines with colours, as a BBS sends one: cutting it into display
// lines and running it through the terminal model. The viewer does the second in steps of
// 8 ms, so the total is how long the list takes to fill, not how long the window waits.
#include "terminal/TerminalScreen.h"
#include "viewer/ViewerLines.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

using namespace zor;

std::string FilesList(int lines) {
    std::string text;
    char line[160];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line,
                      "\x1B[1;33mFILE%05d.ZIP \x1B[0;36m%7d \x1B[37m01-02-26 "
                      "\x1B[32mA description of the file, \xB3 with a bar\r\n",
                      i, i * 37);
        text += line;
    }
    return text;
}

const std::string& LongList() {
    static const std::string text = FilesList(50000);
    return text;
}

void BM_SplitViewerLines50000(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SplitViewerLines(LongList()));
    }
}
BENCHMARK(BM_SplitViewerLines50000)->Unit(benchmark::kMillisecond);

void BM_TerminalScreenFeed50000(benchmark::State& state) {
    const std::vector<ViewerLine> lines = SplitViewerLines(LongList());
    for (auto _ : state) {
        TerminalScreen screen;
        for (const ViewerLine& line : lines) {
            // As the viewer feeds it: each line with its line feed.
            screen.Feed(std::string_view(LongList()).substr(line.start, line.length + 1));
        }
        benchmark::DoNotOptimize(screen.RowCount());
    }
}
BENCHMARK(BM_TerminalScreenFeed50000)->Unit(benchmark::kMillisecond);

} // namespace
