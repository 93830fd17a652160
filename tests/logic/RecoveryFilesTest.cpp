#include "core/RecoveryFiles.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace zor;

namespace {

// A reply of `blocks` blocks whose bytes all are `mark` but its block count `count`.
std::string Reply(char mark, int blocks = 1, int counted = -1) {
    std::string reply(std::size_t(blocks) * 128, mark);
    const std::string count = std::to_string(counted < 0 ? blocks : counted);
    reply.replace(ReplyBlockCountOffset, ReplyBlockCountWidth,
                  count + std::string(ReplyBlockCountWidth - count.size(), ' '));
    return reply;
}

std::string File(const std::string& replies) {
    return ReplyFileFirstBlock("BBS") + replies;
}

std::string Merge(const std::string& into, const std::string& from) {
    const std::vector<char> merged = MergeReplyFiles(into, from, "BBS");
    return {merged.begin(), merged.end()};
}

struct MergeCase {
    const char* name;
    std::string into, from, merged;
};

TEST(RecoveryFilesTest, MergeAddsOnlyTheRepliesNotHeldAlready) {
    const std::string a = Reply('a', 2), b = Reply('b'), c = Reply('c', 3);
    const MergeCase cases[] = {
        {"into nothing", "", File(a + b), File(a + b)},
        {"new replies go last", File(a), File(b + c), File(a + b + c)},
        // A rerun after a crash between the merge and the removal of its source.
        {"a rerun adds nothing", File(a + b), File(b), File(a + b)},
        // The kept file meets the recovery file that a crash left after taking it over.
        {"crossing moves", File(b), File(a + b), File(b + a)},
        {"twins stay twins", File(a), File(a + a), File(a + a)},
        // A block count of no blocks ends what a reader can take.
        {"damaged tails are left out", File(a + std::string(128, '\0')), File(b + Reply('x', 1, 0)),
         File(a + b)},
        {"a cut reply is taken as far as it goes", File(a), File(c.substr(0, 256)),
         File(a + c.substr(0, 256))},
    };
    for (const MergeCase& c : cases) {
        EXPECT_EQ(Merge(c.into, c.from), c.merged) << c.name;
    }
}

TEST(BbsIdTest, RefusesIdsThatAreNoPlainFileName) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"VISION3", true}, {"MY BBS", true},   {"a-b_c", true},  {"", false},
        {".", false},      {"..", false},      {"../X", false},  {"A..B", false},
        {"a/b", false},    {"a\\b", false},    {"\x01X", false}, {std::string("A\0B", 3), false},
        {"X\x7F", false},  {"TAB\tID", false}, {"reply", false}, {"REPLYS", true},
    };
    for (const auto& [id, usable] : cases) {
        EXPECT_EQ(IsUsableBbsId(id), usable) << PrintableBbsId(id);
    }
}

} // namespace
