// Sorting a large conference by each order, and threading one long subject run.
#include "packet/HeadersFile.h"
#include "reading/MessageOrder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>

namespace {

using zor::BlockSize;
using zor::MessageHeader;
using zor::Packet;

// Into a zero-filled field, so the copy stays terminated.
template <std::size_t N, typename... Args>
void Print(char (&field)[N], const char* format, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

// A packet whose conference 2 holds `count` one-block messages, filled by `fill`
// (header, position), its index in random order.
template <typename Fill> Packet MakePacket(int count, Fill fill) {
    Packet packet;
    packet.m_conferences.resize(3);
    packet.m_messages.assign(std::size_t(count + 1) * BlockSize, 0);
    packet.m_headerBlocks.assign(std::size_t(count + 1), true);
    packet.m_headerBlocks[0] = false;
    packet.m_messageCount = count;
    packet.m_blockCount = count + 1;
    std::vector<std::int32_t>& index = packet.m_conferences[2].m_index;
    for (int i = 0; i < count; ++i) {
        auto& header =
            *reinterpret_cast<MessageHeader*>(&packet.m_messages[std::size_t(i + 1) * BlockSize]);
        header.m_status = ' ';
        Print(header.m_blocks, "1");
        header.m_active = 0xE1;
        fill(header, i);
        index.push_back(i + 1);
    }
    std::shuffle(index.begin(), index.end(), std::mt19937(7));
    return packet;
}

// Mixed mail: 5000 subjects (some behind "RE: "), 500 names in two letter cases, dates over
// three years, replies to earlier messages.
Packet MixedPacket(int count) {
    std::mt19937 random(1994);
    auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    return MakePacket(count, [&](MessageHeader& h, int i) {
        Print(h.m_number, "%d", i + 1);
        Print(h.m_reference, "%d", i > 0 && pick(3) != 0 ? 1 + pick(i) : 0);
        Print(h.m_subject, "%sTopic %04d of the day", pick(2) ? "RE: " : "", pick(5000));
        Print(h.m_from, pick(2) ? "User %03d" : "USER %03d", pick(500));
        Print(h.m_to, pick(2) ? "User %03d" : "ALL", pick(500));
        Print(h.m_date, "%02d-%02d-%02d", 1 + pick(12), 1 + pick(28), 92 + pick(3));
        Print(h.m_time, "%02d:%02d", pick(24), pick(60));
    });
}

// One subject: every message answers an earlier one (a few start new threads), or, deep,
// each answers the one before it.
Packet ThreadPacket(int count, bool deep) {
    std::mt19937 random(422);
    return MakePacket(count, [&](MessageHeader& h, int i) {
        const int parent =
            deep ? i : (i == 0 || random() % 30 == 0 ? 0 : 1 + int(random() % unsigned(i)));
        Print(h.m_number, "%d", i + 1);
        Print(h.m_reference, "%d", parent);
        Print(h.m_subject, "%s", i % 2 ? "RE: One long thread" : "One long thread");
    });
}

void Sort(benchmark::State& state, Packet packet, int order) {
    const std::vector<std::int32_t> unsorted = packet.m_conferences[2].m_index;
    for (auto _ : state) {
        state.PauseTiming();
        packet.m_conferences[2].m_index = unsorted;
        state.ResumeTiming();
        zor::SortMessages(packet, order, nullptr);
        benchmark::DoNotOptimize(packet.m_conferences[2].m_index.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(unsorted.size()));
}

void SortMixed(benchmark::State& state) {
    Sort(state, MixedPacket(100000), int(state.range(0)));
}
BENCHMARK(SortMixed)
    ->DenseRange(zor::OrderFrom, zor::OrderSubjectChain)
    ->Unit(benchmark::kMillisecond);

void ThreadOneRun(benchmark::State& state) {
    Sort(state, ThreadPacket(20000, state.range(0) != 0), zor::OrderSubjectChain);
}
BENCHMARK(ThreadOneRun)->ArgName("deep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Threads as today's boards send them: every message has a Message-ID, two in three name
// an earlier one by In-Reply-To, the reply's subject mostly its parent's, sometimes a new one;
// the reference agrees with In-Reply-To in half of them. Deep: each answers the one before.
Packet IdThreadPacket(int count, bool deep) {
    std::mt19937 random(2026);
    std::vector<int> parents(std::size_t(count), 0);
    std::vector<int> topics(std::size_t(count), 0);
    Packet packet = MakePacket(count, [&](MessageHeader& h, int i) {
        int parent = deep ? i : (i > 0 && random() % 3 != 0 ? 1 + int(random() % unsigned(i)) : 0);
        parents[std::size_t(i)] = parent;
        topics[std::size_t(i)] = parent != 0 && random() % 8 != 0 ? topics[std::size_t(parent - 1)]
                                                                  : int(random() % 5000);
        Print(h.m_number, "%d", i + 1);
        Print(h.m_reference, "%d", random() % 2 ? parent : 0);
        Print(h.m_subject, "%sTopic %04d", parent != 0 ? "Re: " : "", topics[std::size_t(i)]);
    });
    std::string headers;
    char line[160];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "[%x]\nMessage-ID: <%d.sub@bbs>\n", (i + 1) * 128, i + 1);
        headers += line;
        if (parents[std::size_t(i)] != 0) {
            std::snprintf(line, sizeof line, "In-Reply-To: <%d.sub@bbs>\n",
                          parents[std::size_t(i)]);
            headers += line;
        }
        headers += "\n";
    }
    zor::LoadHeadersText(packet, headers);
    return packet;
}

// The Message-ID threads against the reference chains, both timed in each iteration:
// "ratio" is the threads' time over the chains'.
void ThreadsAgainstChains(benchmark::State& state) {
    Packet packet = IdThreadPacket(100000, state.range(0) != 0);
    const std::vector<std::int32_t> unsorted = packet.m_conferences[2].m_index;
    using Clock = std::chrono::steady_clock;
    Clock::duration chains{};
    Clock::duration threads{};
    for (auto _ : state) {
        for (const int order : {zor::OrderSubjectChain, zor::OrderThread}) {
            packet.m_conferences[2].m_index = unsorted;
            const Clock::time_point start = Clock::now();
            zor::SortMessages(packet, order, nullptr);
            benchmark::DoNotOptimize(packet.m_conferences[2].m_index.data());
            (order == zor::OrderThread ? threads : chains) += Clock::now() - start;
        }
    }
    const double n = double(state.iterations());
    state.counters["chains_ms"] = std::chrono::duration<double, std::milli>(chains).count() / n;
    state.counters["threads_ms"] = std::chrono::duration<double, std::milli>(threads).count() / n;
    state.counters["ratio"] = double(threads.count()) / double(chains.count());
}
BENCHMARK(ThreadsAgainstChains)->ArgName("deep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
