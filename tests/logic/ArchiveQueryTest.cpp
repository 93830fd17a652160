// The query language as it reaches the full-text index.
#include "archive/ArchiveQuery.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

TEST(ArchiveQueryTest, EveryTermIsAQuotedStringOfTheIndex) {
    const struct {
        const char* text;
        const char* match;
    } cases[] = {
        {"hello world", "\"hello\" \"world\""},
        {"\"two words\" pre*", "\"two words\" \"pre\"*"},
        {"\"pre fix\"*", "\"pre fix\"*"},
        {"say\"hi", "\"say\"\"hi\""},
        {"from:alice to:\"Bob J\" subject:x*",
         "sender : \"alice\" recipient : \"Bob J\" subject : \"x\"*"},
        {"re:topic", "\"re:topic\""},
        {"OR AND NOT NEAR(", "\"OR\" \"AND\" \"NOT\" \"NEAR(\""},
        {"; -- *", ""},
        {"\"unclosed phrase", "\"unclosed phrase\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseArchiveQuery(c.text).m_match, c.match) << c.text;
    }
}

TEST(ArchiveQueryTest, FiltersAndDates) {
    const ArchiveQuery query =
        ParseArchiveQuery("board:ONE conference:\"Net Talk\" before:12-31-99 after:2001-02-03");
    EXPECT_EQ(query.m_boards, std::vector<std::string>{"ONE"});
    EXPECT_EQ(query.m_conferences, std::vector<std::string>{"Net Talk"});
    EXPECT_EQ(query.m_before, "1999-12-31");
    EXPECT_EQ(query.m_after, "2001-02-03");
    EXPECT_FALSE(query.m_bad);
    EXPECT_TRUE(query.m_match.empty());
    EXPECT_TRUE(ParseArchiveQuery("after:13-01-24").m_bad);
    EXPECT_EQ(ArchiveQueryDate("01-02-69"), "2069-01-02");
    EXPECT_EQ(ArchiveQueryDate("01-02-70"), "1970-01-02");
    EXPECT_TRUE(ParseArchiveQuery("  ").Empty());
}

} // namespace
} // namespace zor
