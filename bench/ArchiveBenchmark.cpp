// The message archive. Adding the generated 100,000-message packet (about 70 MB of
// MESSAGES.DAT, with a HEADERS.DAT of a section per message) takes at most 2 s, measured
// beside loading the same packet (BM_ArchiveLoadReference) in the same run: the counter
// AddToLoad gives the ratio. Search as you type over an archive of 1,000,000 messages takes
// under 50 ms a query, for each query of BM_ArchiveSearch (words as a user types them, a
// common word, a phrase, a field).
#include "PacketGenerator.h"
#include "archive/Archive.h"
#include "find/ArchiveMessages.h"
#include "packet/HeadersFile.h"
#include "packet/Packet.h"
#include "support/BenchPackets.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using zor::bench::Clock;

// Load is given this count to check against, and BM_ArchiveAddPacket compares it with the number
// added, so changing it here keeps the generator and both checks in step.
constexpr std::int32_t AddMessages = 100000;
constexpr std::int64_t SearchMessages = 1000000;

// The static's initialiser runs on the first call only; later calls return the same path without
// generating again. The folder is cleared first, so files of an earlier run cannot mix with the
// new packet.
const std::string& GeneratedDir() {
    static const std::string dir = [] {
        const std::string path = (zor::bench::BenchRoot() / "archive-packet").string();
        fs::remove_all(path);
        zor::bench::PacketShape shape;
        shape.messages = AddMessages;
        shape.conferences = 50;
        shape.longBodyEvery = 100;
        shape.headersFile = true;
        zor::bench::GeneratePacket(path, shape);
        return path;
    }();
    return dir;
}

// The unpacked packet has to load before the headers file is read into it; a negative result from
// that read counts as failure, zero does not.
bool Load(zor::Packet& packet) {
    return zor::bench::LoadUnpackedPacket(GeneratedDir(), packet, AddMessages) &&
           zor::ReadHeadersFileIn(packet, GeneratedDir()) >= 0;
}

// Carries the load time of the last pass from BM_ArchiveLoadReference to BM_ArchiveAddPacket. It
// stays 0 when a filter leaves the reference out.
double g_loadSeconds = 0;

void BM_ArchiveLoadReference(benchmark::State& state) {
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        zor::Packet packet;
        if (!Load(packet)) {
            state.SkipWithError("packet did not load");
        }
        // Taken before the packet goes out of scope, so freeing it is not counted. Each pass
        // overwrites the value, so generating the packet, which falls into the first pass, is not
        // in the figure kept after three.
        g_loadSeconds = zor::bench::Seconds(start);
        benchmark::DoNotOptimize(packet.m_messages.data());
    }
}

void BM_ArchiveAddPacket(benchmark::State& state) {
    zor::Packet packet;
    if (!Load(packet)) {
        state.SkipWithError("packet did not load");
        return;
    }
    const std::string path = (zor::bench::BenchRoot() / "archive-add.arc").string();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass has to start from an empty archive, so the side files go with the main one.
        // Removing a file that does not exist is no error.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(path + suffix);
        }
        zor::Archive archive;
        if (archive.Open(path) != zor::ArchiveStatus::Ok) {
            state.SkipWithError("archive did not open");
            return;
        }
        const std::atomic<bool> stop{false};
        zor::ArchiveAddResult result;
        state.ResumeTiming();
        // A clock of its own, as in the reference, gives the seconds of a single pass, so the two
        // figures can be divided.
        const Clock::time_point start = Clock::now();
        // As the reader adds a packet: from a copy, so that the packet may close meanwhile.
        const zor::ArchiveSource source = zor::OwnedArchiveSource(zor::TakeArchiveSource(packet));
        if (zor::ArchivePacket(archive, source, stop, result) != zor::ArchiveStatus::Ok ||
            result.m_added != AddMessages) {
            state.SkipWithError("the add failed");
        }
        seconds = zor::bench::Seconds(start);
    }
    state.counters["AddSeconds"] = seconds;
    state.counters["LoadSeconds"] = g_loadSeconds;
    // Without a reference time the ratio is reported as 0 instead of dividing by zero.
    state.counters["AddToLoad"] = g_loadSeconds > 0 ? seconds / g_loadSeconds : 0;
}

// A vocabulary of made-up words in a Zipf-like spread, as real text has one.
class Words {
public:
    Words() {
        const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti",  "vo", "ze", "bi",
                                   "da", "fe", "go", "hu", "ja", "pe", "qui", "ro", "su", "wa"};
        // Word i is i written in base 20, lowest digit first, one syllable a digit: 25 gives
        // digits 5 and 1, so "salo". The do loop gives word 0 its one syllable, "ka".
        for (int i = 0; i < 20000; ++i) {
            std::string word;
            int n = i;
            do {
                word += syllables[n % 20];
                n /= 20;
            } while (n > 0);
            m_words.push_back(word);
        }
    }
    const std::string& Pick(std::mt19937& random) {
        // Rank r comes with a chance of about 1/r.
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        // The power lies between 1 and the vocabulary size, so subtracting 1 cannot wrap below
        // zero. With 20,000 words, u = 0.5 gives 141 - 1 = rank 140, and rank 0 comes up for about
        // 7% of the draws.
        const auto rank = std::size_t(std::pow(double(m_words.size()), u)) - 1;
        return m_words[std::min(rank, m_words.size() - 1)];
    }
    const std::string& At(std::size_t rank) const { return m_words[rank]; }

private:
    std::vector<std::string> m_words;
};

const std::string& SearchArchive() {
    static const std::string path = [] {
        const std::string file = (zor::bench::BenchRoot() / "archive-search.arc").string();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(file + suffix);
        }
        zor::Archive archive;
        archive.Open(file);
        Words words;
        // The fixed seed repeats the same draws in each run, so the hit counts stay comparable.
        std::mt19937 random(7);
        std::int64_t n = 0;
        const std::atomic<bool> stop{false};
        zor::ArchiveAddResult result;
        // The callback fills one message a call and returns false once SearchMessages have been
        // supplied.
        archive.Add(
            [&](zor::ArchivedMessage& message) {
                if (n == SearchMessages) {
                    return false;
                }
                ++n;
                message.m_board = "BOARD" + std::to_string(n % 7);
                message.m_boardName = message.m_board;
                message.m_conference = std::int32_t(n % 40);
                message.m_conferenceName = "Conference " + std::to_string(n % 40);
                message.m_number = std::int32_t(n);
                message.m_from = words.Pick(random) + " " + words.Pick(random);
                message.m_to = words.Pick(random) + " " + words.Pick(random);
                message.m_subject =
                    words.Pick(random) + " " + words.Pick(random) + " " + words.Pick(random);
                message.m_written = "2024-01-01 10:00";
                // The text is built by appending, so whatever the message held before must go
                // first.
                message.m_text.clear();
                for (int w = 0; w < 60; ++w) {
                    message.m_text += words.Pick(random);
                    // A line ends after words 12, 24, 36, 48 and 60, which makes five lines of
                    // twelve words.
                    message.m_text += w % 12 == 11 ? '\n' : ' ';
                }
                message.m_body = message.m_text;
                return true;
            },
            stop, result);
        return file;
    }();
    return path;
}

void BM_ArchiveSearch(benchmark::State& state) {
    static const char* queries[] = {
        "k", "ka", "kal", "kalo", "ka lo", "\"ka lo\"", "from:mi", "misa* board:BOARD3", "zeruka"};
    // The queries follow from the vocabulary: "ka" is its most frequent word, "kalo" is word 20
    // and "misa" word 102. "zeruka" is no word itself, as only word 0 ends in a zero digit, but it
    // begins words 8088 and 16088.
    const char* query = queries[state.range(0)];
    zor::Archive archive;
    // The first call builds the whole archive, which must happen before the timed loop.
    if (archive.Open(SearchArchive()) != zor::ArchiveStatus::Ok) {
        state.SkipWithError("archive did not open");
        return;
    }
    std::vector<zor::ArchiveHit> hits;
    for (auto _ : state) {
        // Parsing is repeated in each pass, so the time covers a query from its typed form to its
        // hits.
        if (archive.Search(zor::ParseArchiveQuery(query), 200, hits) != zor::ArchiveStatus::Ok) {
            state.SkipWithError("search failed");
        }
        benchmark::DoNotOptimize(hits.data());
    }
    state.SetLabel(query);
    state.counters["Hits"] = double(hits.size());
}

} // namespace

// Registered before BM_ArchiveAddPacket because benchmarks run in order of registration by
// default, and the add reads the time this one leaves behind.
BENCHMARK(BM_ArchiveLoadReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArchiveAddPacket)->Unit(benchmark::kMillisecond)->Iterations(3);
// Both ends are included, so 0 to 8 must match the nine entries of the query table.
BENCHMARK(BM_ArchiveSearch)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
