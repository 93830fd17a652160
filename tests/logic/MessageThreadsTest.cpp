/*
 * Checks the reading order that OrderMessageThreads gives a list of messages, with replies placed
 * below the message they answer. A key holds a Message-ID, the ID it replies to, a message number
 * and the position of its chain parent, or -1 for none. Fixed cases pin the exact order, and
 * random ones check that the result is a permutation of the input whatever the links say.
 */
#include "reading/MessageThreads.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace zor {
namespace {

// m_order holds positions in m_keys, not message numbers: {0, 3, 1, 2} in the first case reads
// <a>, <b>, <c>, <x>.
struct ThreadCase {
    const char* m_name;
    std::vector<ThreadKey> m_keys;
    std::vector<std::int32_t> m_order;
};

TEST(OrderMessageThreads, PutsEachReplyUnderTheMessageItNames) {
    // Threads stay in the input order of their first messages: in the case with <gone>, message 2
    // stays ahead of message 1. Replies found by ID are sorted by number, so 4 comes before 9 in
    // the first case. Chain replies keep their input order: in the case without IDs, number 3
    // stays before number 2 under the same parent.
    const ThreadCase cases[] = {
        {"replies by number under their parent, wherever they stood",
         {{"<a>", "", 1, -1}, {"<c>", "<a>", 9, -1}, {"<x>", "", 2, -1}, {"<b>", "<a>", 4, -1}},
         {0, 3, 1, 2}},
        {"a reply to a reply under its own parent",
         {{"<b>", "<a>", 2, -1}, {"<c>", "<b>", 3, -1}, {"<a>", "", 1, -1}},
         {2, 0, 1}},
        {"a parent the packet lacks: a thread of its own in place",
         {{"<b>", "<gone>", 2, -1}, {"<a>", "", 1, -1}, {"<c>", "<b>", 3, -1}},
         {0, 2, 1}},
        {"a repeated Message-ID: replies go under the first",
         {{"<a>", "", 1, -1}, {"<a>", "", 2, -1}, {"<r>", "<a>", 3, -1}},
         {0, 2, 1}},
        {"a message naming itself is no reply",
         {{"<a>", "<a>", 1, -1}, {"<b>", "", 2, -1}},
         {0, 1}},
        {"a cycle is cut at its first message",
         {{"<x>", "", 5, -1}, {"<a>", "<b>", 1, -1}, {"<b>", "<a>", 2, -1}},
         {0, 1, 2}},
        {"three in a cycle, entered from its middle",
         {{"<b>", "<a>", 2, -1}, {"<c>", "<b>", 3, -1}, {"<a>", "<c>", 1, -1}},
         {0, 1, 2}},
        {"no IDs: the chains stand as they are",
         {{"", "", 1, -1}, {"", "", 3, 0}, {"", "", 4, 1}, {"", "", 2, 0}, {"", "", 7, -1}},
         {0, 1, 2, 3, 4}},
        {"without In-Reply-To the chain parent holds, even under a moved message",
         {{"<a>", "", 1, -1}, {"<z>", "", 8, -1}, {"<b>", "<a>", 2, 1}, {"", "", 3, 2}},
         {0, 2, 3, 1}},
        {"In-Reply-To wins over the chain; chain replies first, then by number",
         {{"<a>", "", 1, -1}, {"<m>", "", 5, 0}, {"<n>", "<a>", 7, 1}, {"<o>", "<a>", 6, -1}},
         {0, 1, 3, 2}},
        {"an unknown In-Reply-To falls back to the chain",
         {{"<a>", "", 1, -1}, {"<b>", "<elsewhere>", 2, 0}, {"<z>", "", 0, -1}},
         {0, 1, 2}},
        {"a cycle through a chain and an In-Reply-To",
         {{"<a>", "<b>", 1, -1}, {"<b>", "", 2, 0}},
         {0, 1}},
    };
    for (const ThreadCase& c : cases) {
        EXPECT_EQ(OrderMessageThreads(c.m_keys), c.m_order) << c.m_name;
    }
}

// Random conferences with repeated IDs, cycles and dangling names: every message once.
TEST(OrderMessageThreads, KeepsEveryMessageOnceWhateverTheIds) {
    // The fixed seed gives the same 300 rounds on each run, so a failure can be repeated.
    std::mt19937 random(20);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + int(random() % 60);
        std::vector<std::string> ids(static_cast<std::size_t>(n));
        std::vector<std::string> names(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // IDs are drawn from n values for n messages, so repeats are common, and about one in
            // eight is empty.
            ids[std::size_t(i)] = random() % 8 == 0 ? "" : "<" + std::to_string(random() % n) + ">";
            // The range runs five past that of the IDs, so some names match no message.
            names[std::size_t(i)] =
                random() % 3 == 0 ? "" : "<" + std::to_string(random() % (n + 5)) + ">";
        }
        std::vector<ThreadKey> keys;
        for (int i = 0; i < n; ++i) {
            // A chain parent stands at an earlier position, so chains alone cannot form a cycle;
            // that takes a reply ID. Testing i > 0 first also keeps the modulo from dividing by
            // zero.
            const int chain = i > 0 && random() % 2 ? int(random() % unsigned(i)) : -1;
            keys.push_back(
                {ids[std::size_t(i)], names[std::size_t(i)], int(random() % 100), chain});
        }
        const std::vector<std::int32_t> order = OrderMessageThreads(keys);
        // With n entries, all in range and none twice, every position must occur exactly once.
        ASSERT_EQ(order.size(), std::size_t(n));
        std::vector<int> place(std::size_t(n), -1);
        // The range is checked before an entry is used as an index into place, where -1 marks a
        // position not met so far.
        for (std::size_t k = 0; k < order.size(); ++k) {
            ASSERT_GE(order[k], 0);
            ASSERT_LT(order[k], n);
            ASSERT_EQ(place[std::size_t(order[k])], -1) << "twice";
            place[std::size_t(order[k])] = int(k);
        }
    }
}

} // namespace
} // namespace zor
