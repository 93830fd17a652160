/*
 * Compares the order that OrderReferenceChains gives a run of messages with that of PlainChains, a
 * slow method simple enough to check by reading. Both get the same run, sorted by reference
 * number, and must agree in their return value and in every index. Random runs supply repeated
 * numbers, missing parents and loops, and built chains supply depth.
 */
#include "reading/ReferenceChains.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <vector>

namespace zor {
namespace {

// The threaded order against the plain list-insertion method.

int PlainChains(const std::vector<ChainKey>& run, std::vector<std::int32_t>& result) {
    const std::size_t m = run.size();
    std::vector<bool> placed(m, false);
    std::vector<std::int32_t> list;
    for (std::size_t i = 0; i < m; ++i) {
        // A root is an entry with block 0 or one whose reference matches the number of no other
        // entry. Skipping `j == i` makes a message that refers only to itself a root.
        bool root = run[i].m_block == 0;
        if (!root) {
            root = true;
            for (std::size_t j = 0; j < m; ++j) {
                if (j != i && run[j].m_number == run[i].m_reference) {
                    root = false;
                }
            }
        }
        if (root) {
            list.push_back(std::int32_t(i));
        }
    }
    // The plain order 0, 1, 2 and so on is filled in first, so it is what remains when there is no
    // root, as with two messages that refer to each other.
    result.resize(m);
    std::iota(result.begin(), result.end(), 0);
    if (list.empty()) {
        return -1;
    }
    std::stable_sort(list.begin(), list.end(), [&run](std::int32_t a, std::int32_t b) {
        return run[std::size_t(a)].m_number < run[std::size_t(b)].m_number;
    });
    for (const std::int32_t x : list) {
        placed[std::size_t(x)] = true;
    }
    // An entry goes directly behind the first listed entry that bears its reference number, so a
    // later reply lands before an earlier one: with 1 and 2 both answering 0, the list grows from
    // {0} to {0, 1} and then {0, 2, 1}. A pass that places nothing ends the loop, since what is
    // left hangs on a loop of references.
    for (bool progress = true; progress && list.size() < m;) {
        progress = false;
        for (std::size_t i = 0; i < m; ++i) {
            if (placed[i]) {
                continue;
            }
            for (std::size_t k = 0; k < list.size(); ++k) {
                if (run[std::size_t(list[k])].m_number == run[i].m_reference) {
                    list.insert(list.begin() + std::ptrdiff_t(k) + 1, std::int32_t(i));
                    placed[i] = true;
                    progress = true;
                    break;
                }
            }
        }
    }
    // Entries never reached from a root are appended in run order, so the result holds every index
    // exactly once.
    for (std::size_t i = 0; i < m; ++i) {
        if (!placed[i]) {
            list.push_back(std::int32_t(i));
        }
    }
    result = list;
    return 0;
}

// A run in reference order (ties in random order): repeated and missing numbers, references
// to nothing, to missing numbers, to itself, and now and then block 0.
std::vector<ChainKey> RandomRun(std::mt19937& random, int m) {
    std::uniform_int_distribution<int> percent(0, 99);
    // About half of the runs number their messages 1 to m without repeats. The others draw from 1
    // to m / 2 + 1, which makes repeats frequent.
    const bool unique = percent(random) < 50;
    std::vector<int> numbers(static_cast<std::size_t>(m));
    std::iota(numbers.begin(), numbers.end(), 1);
    std::shuffle(numbers.begin(), numbers.end(), random);
    std::vector<ChainKey> run;
    for (int i = 0; i < m; ++i) {
        const int number = unique ? numbers[std::size_t(i)]
                                  : std::uniform_int_distribution<int>(1, m / 2 + 1)(random);
        run.push_back({i + 1, number, 0});
    }
    for (ChainKey& key : run) {
        const int p = percent(random);
        if (p < 15) {
            key.m_reference = 0;
        } else if (p < 25) {
            // Here p is 15 to 24, so the reference is at least m + 16, above the highest number m
            // that a message can have.
            key.m_reference = m + 1 + p; // missing
        } else if (p < 30) {
            key.m_reference = key.m_number;
        } else {
            key.m_reference =
                run[std::size_t(std::uniform_int_distribution<int>(0, m - 1)(random))].m_number;
        }
    }
    if (percent(random) < 25) {
        run[std::size_t(std::uniform_int_distribution<int>(0, m - 1)(random))].m_block = 0;
    }
    // The stable sort keeps the shuffled order among equal references, which is what makes the
    // ties random.
    std::shuffle(run.begin(), run.end(), random);
    std::stable_sort(run.begin(), run.end(), [](const ChainKey& a, const ChainKey& b) {
        return a.m_reference < b.m_reference;
    });
    return run;
}

void ExpectSameChains(const std::vector<ChainKey>& run) {
    std::vector<std::int32_t> fast;
    std::vector<std::int32_t> plain;
    const int fastResult = OrderReferenceChains(run, fast);
    const int plainResult = PlainChains(run, plain);
    ASSERT_EQ(fastResult, plainResult);
    ASSERT_EQ(fast, plain) << "run of " << run.size();
}

TEST(OrderReferenceChains, MatchesListInsertionOnRandomRuns) {
    std::mt19937 random(4711);
    for (int i = 0; i < 4000; ++i) {
        // The lengths go from 1 to 16 in turn, 250 runs of each.
        ExpectSameChains(RandomRun(random, 1 + i % 16));
        // An ASSERT inside the helper leaves only the helper. Without this check one fault could
        // be reported thousands of times.
        if (HasFatalFailure()) {
            return;
        }
    }
    for (const int m : {200, 500, 800, 1200}) {
        ExpectSameChains(RandomRun(random, m));
    }
}

TEST(OrderReferenceChains, MatchesListInsertionOnDeepThreads) {
    // Chains whose replies come before their parents in reference order need one pass
    // per level; with repeated numbers the first candidate in the list wins.
    for (const bool repeated : {false, true}) {
        std::vector<ChainKey> run;
        const int m = 300;
        for (int i = 0; i < m; ++i) {
            // Without repeats the numbers fall from 300 to 1 and each message answers the next
            // higher one, so sorting by reference puts the deepest reply right behind the root.
            // With repeats i = 1 and i = 2 both get number 150 and answer 151, the root.
            const int number = repeated ? (m - i) / 2 + 1 : m - i;
            run.push_back({i + 1, number, i == 0 ? 0 : number + 1});
        }
        std::stable_sort(run.begin(), run.end(), [](const ChainKey& a, const ChainKey& b) {
            return a.m_reference < b.m_reference;
        });
        ExpectSameChains(run);
    }
}

} // namespace
} // namespace zor
