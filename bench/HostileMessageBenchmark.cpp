// A hostile 16 MB message made of codes that expand (the body of a packet of some 17 KB):
// decoding and laying it out, against a plain copy and scan of the same bytes in the same run.
// Counters: the time and the peak memory of each, and their ratios.
#include "packet/ColourCodes.h"
#include "reading/MessageLayout.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

using namespace zor;

constexpr std::size_t kBodyBytes = 16 * 1024 * 1024;

std::string Hostile(int kind) {
    static constexpr std::string_view kPieces[] = {"\x01\xFF", "\x1B[255C", "\x01\xFF\xE3"};
    std::string body = kind == 3 ? "\x1B[H" : "";
    const std::string_view piece = kPieces[kind == 3 ? 0 : kind];
    body.reserve(kBodyBytes + piece.size());
    while (body.size() < kBodyBytes) {
        body += piece;
    }
    return body;
}

// The peak resident memory since the last reset, in bytes; the reset starts a new peak at
// what is in use now. -1 where the system keeps no such peak.
double PeakBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stod(line.substr(6)) * 1024;
        }
    }
    return -1;
}
double ResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6)) * 1024;
        }
    }
    return -1;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// What `work` adds to the peak, and how long it takes, in milliseconds.
template <class Work> std::pair<double, double> Measure(Work work) {
    // Memory freed before stays resident in the heap, where the work would reuse it unseen.
    malloc_trim(0);
    ResetPeak();
    const double before = ResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {std::max(0.0, PeakBytes() - before), took.count()};
}

void BM_DecodeHostileMessage(benchmark::State& state) {
    const std::string body = Hostile(int(state.range(0)));
    double peak = 0, ms = 0, referencePeak = 0, referenceMs = 0;
    for (auto _ : state) {
        const auto [rp, rms] = Measure([&] {
            std::string copy = body;
            benchmark::DoNotOptimize(std::count(copy.begin(), copy.end(), '\xE3'));
        });
        const auto [p, t] = Measure([&] {
            ColouredText decoded;
            DecodeColourCodes(body, decoded);
            MessageLayout layout;
            SplitMessageText(layout, decoded.m_text.data(), decoded.m_text.size());
            benchmark::DoNotOptimize(layout.m_lines.data());
        });
        referencePeak = std::max(referencePeak, rp);
        referenceMs += rms;
        peak = std::max(peak, p);
        ms += t;
    }
    const double n = double(state.iterations());
    state.counters["decode_ms"] = ms / n;
    state.counters["copy_ms"] = referenceMs / n;
    state.counters["time_ratio"] = ms / std::max(referenceMs, 1e-9);
    state.counters["decode_peak_MB"] = peak / (1 << 20);
    state.counters["copy_peak_MB"] = referencePeak / (1 << 20);
    state.counters["peak_ratio"] = peak / std::max(referencePeak, 1.0);
}
// 0: Ctrl-A high bytes; 1: ESC[255C; 2: a line of Ctrl-A blanks every 3 bytes; 3: ESC[H then
// Ctrl-A high bytes (ANSI art).
BENCHMARK(BM_DecodeHostileMessage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
