// The archive database on a real SQLite file: the query fields, hostile queries, pruning
// and a damaged file.
#include "archive/Archive.h"

#include "support/TempHome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace zor {
namespace {

ArchivedMessage Stored(const std::string& board, std::int32_t conference,
                       const std::string& conferenceName, const std::string& from,
                       const std::string& to, const std::string& subject,
                       const std::string& written, const std::string& text) {
    ArchivedMessage message;
    message.m_board = board;
    message.m_boardName = board + " Board";
    message.m_conference = conference;
    message.m_conferenceName = conferenceName;
    message.m_number = conference * 100 + std::int32_t(text.size());
    message.m_from = from;
    message.m_to = to;
    message.m_subject = subject;
    message.m_written = written;
    message.m_date = written.substr(5, 2) + "-" + written.substr(8, 2) + "-" + written.substr(2, 2);
    message.m_body = text;
    message.m_text = text;
    return message;
}

using Names = std::vector<std::string>;

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_archive.Open(Path()), ArchiveStatus::Ok);
        ArchiveAddResult result;
        ASSERT_EQ(m_archive.AddMessages(
                      {Stored("ONE", 1, "General", "Alice Smith", "All", "Weekend plans",
                              "2024-03-01 10:00", "we go hiking in the mountains"),
                       Stored("ONE", 2, "Programming", "Bob Jones", "Alice Smith", "Compiler bug",
                              "2024-03-05 12:00", "the compiler crashes on templates"),
                       Stored("TWO", 1, "Chat", "Carol", "Bob Jones", "Hiking gear",
                              "2024-04-10 09:30", "boots and a compass for hiking"),
                       Stored("TWO", 3, "Sysop", "Dave", "All", "Odd text", "2024-05-01 08:00",
                              "it's \"quoted\"; DROP TABLE messages; -- and 100% * done")},
                      result),
                  ArchiveStatus::Ok);
        ASSERT_EQ(result.m_added, 4);
    }

    std::string Path() const { return m_home.Dir() + "ZORMAIL.ARC"; }

    std::vector<std::string> Subjects(const std::string& query) {
        std::vector<ArchiveHit> hits;
        EXPECT_EQ(m_archive.Search(ParseArchiveQuery(query), 100, hits), ArchiveStatus::Ok)
            << query << ": " << m_archive.LastError();
        std::vector<std::string> subjects;
        for (const ArchiveHit& hit : hits) {
            std::string subject;
            for (const char c : hit.m_subject) {
                subject += c == HitStart || c == HitEnd ? std::string() : std::string(1, c);
            }
            subjects.push_back(subject);
        }
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }

    test::TempHome m_home;
    Archive m_archive;
};

TEST_F(ArchiveTest, QueriesMatchWordsPhrasesPrefixesAndFields) {
    const struct {
        const char* query;
        Names found;
    } cases[] = {
        {"hiking", {"Hiking gear", "Weekend plans"}},
        {"hiking boots", {"Hiking gear"}},
        {"\"hiking in the\"", {"Weekend plans"}},
        {"\"in hiking\"", {}},
        {"compil*", {"Compiler bug"}},
        {"temp* crash*", {"Compiler bug"}},
        {"from:alice", {"Weekend plans"}},
        {"to:alice", {"Compiler bug"}},
        {"to:\"bob jones\"", {"Hiking gear"}},
        {"subject:hiking", {"Hiking gear"}},
        {"board:two", {"Hiking gear", "Odd text"}},
        {"board:\"ONE Board\" hiking", {"Weekend plans"}},
        {"conference:2", {"Compiler bug"}},
        {"conference:gener", {"Weekend plans"}},
        {"board:two conference:1", {"Hiking gear"}},
        {"after:2024-03-05", {"Hiking gear", "Odd text"}},
        {"before:2024-03-05", {"Weekend plans"}},
        {"after:03-01-24 before:04-10-2024", {"Compiler bug"}},
        {"before:someday hiking", {}},
        {"FROM:Carol Hiking", {"Hiking gear"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Subjects(c.query), c.found) << c.query;
    }
}

TEST_F(ArchiveTest, HostileQueriesFindTheirTextAndChangeNothing) {
    const struct {
        const char* query;
        Names found;
    } cases[] = {
        {"\"DROP TABLE messages\"", {"Odd text"}},
        {"'; DROP TABLE messages; --", {"Odd text"}},
        {"quoted\"", {"Odd text"}},
        {"\"\"quoted\"\"", {"Odd text"}},
        {"it's", {"Odd text"}},
        {"100%", {"Odd text"}},
        {"* ; \" ' --", {}},
        {"NEAR(hiking boots) OR compiler", {}},
        {"sender:alice", {}},
        {"board:'' OR 1=1 --", {}},
        {"conference:%", {}},
        {"subject:\"x\" OR \"y\"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Subjects(c.query), c.found) << c.query;
    }
    EXPECT_EQ(m_archive.MessageCount(), 4);
    EXPECT_EQ(Subjects("hiking"), (Names{"Hiking gear", "Weekend plans"}));
}

TEST_F(ArchiveTest, MatchesAreMarkedAndRankedBestFirst) {
    std::vector<ArchiveHit> hits;
    ASSERT_EQ(m_archive.Search(ParseArchiveQuery("hiking"), 10, hits), ArchiveStatus::Ok);
    ASSERT_EQ(hits.size(), 2u);
    // The subject counts as much as the text: the message with the word in both ranks first.
    EXPECT_EQ(hits[0].m_subject, "\x01Hiking\x02 gear");
    EXPECT_NE(hits[0].m_snippet.find("\x01hiking\x02"), std::string::npos);
    EXPECT_EQ(hits[0].m_board, "TWO");
    EXPECT_EQ(hits[0].m_conferenceName, "Chat");
    EXPECT_EQ(hits[0].m_written, "2024-04-10 09:30");
}

TEST_F(ArchiveTest, RanksAsFts5Bm25DoesWhenEveryMatchIsRanked) {
    std::vector<ArchivedMessage> more;
    for (int i = 0; i < 40; ++i) {
        std::string text;
        for (int w = 0; w < 5 + i % 13; ++w) {
            text += w % (1 + i % 4) == 0 ? "trail " : "forest ";
        }
        more.push_back(Stored("SEVEN", 1, "Walks", "Gil", "All",
                              i % 5 == 0 ? "trail notes" : "notes", "2024-09-01 10:00", text));
    }
    ArchiveAddResult result;
    ASSERT_EQ(m_archive.AddMessages(more, result), ArchiveStatus::Ok);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // (FTS5 counts the rows of a phrase of one column in every column; here in its own.)
    for (const char* query : {"trail", "trail forest", "\"forest trail\"", "trail* forest"}) {
        std::vector<ArchiveHit> hits;
        ASSERT_EQ(m_archive.Search(ParseArchiveQuery(query), 100, hits), ArchiveStatus::Ok);
        sqlite3_stmt* rank = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT rowid FROM message_text WHERE message_text MATCH ?1 "
                                     "ORDER BY bm25(message_text), rowid DESC",
                                     -1, &rank, nullptr),
                  SQLITE_OK);
        const std::string match = ParseArchiveQuery(query).m_match;
        sqlite3_bind_text(rank, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::int64_t> expected, got;
        while (sqlite3_step(rank) == SQLITE_ROW) {
            expected.push_back(sqlite3_column_int64(rank, 0));
        }
        sqlite3_finalize(rank);
        for (const ArchiveHit& hit : hits) {
            got.push_back(hit.m_id);
        }
        EXPECT_FALSE(expected.empty()) << query;
        EXPECT_EQ(got, expected) << query;
    }
    sqlite3_close(db);
}

TEST_F(ArchiveTest, TwoReadersAddingAtOnceBothLandWhole) {
    const auto add = [this](const std::string& board, ArchiveStatus& status) {
        std::vector<ArchivedMessage> messages;
        for (int i = 0; i < 300; ++i) {
            messages.push_back(Stored(
                board, 1, "General", "Frank", "All", "Concurrent " + std::to_string(i),
                "2024-08-01 10:00", "parallel text " + std::to_string(i) + std::string(400, 'y')));
        }
        Archive archive;
        ArchiveAddResult result;
        status = archive.Open(Path());
        if (status == ArchiveStatus::Ok) {
            status = archive.AddMessages(messages, result);
        }
    };
    ArchiveStatus first = ArchiveStatus::Failed, second = ArchiveStatus::Failed;
    std::thread a(add, "FIVE", std::ref(first));
    std::thread b(add, "SIX", std::ref(second));
    // A search meanwhile sees the archive as one add or the other left it, never half.
    std::vector<ArchiveHit> hits;
    EXPECT_EQ(m_archive.Search(ParseArchiveQuery("parallel"), 1000, hits), ArchiveStatus::Ok);
    EXPECT_EQ(hits.size() % 300, 0u);
    a.join();
    b.join();
    EXPECT_EQ(first, ArchiveStatus::Ok);
    EXPECT_EQ(second, ArchiveStatus::Ok);
    EXPECT_EQ(m_archive.MessageCount(), 604);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

TEST_F(ArchiveTest, PruningRemovesOnlyMessagesArchivedLongAgo) {
    const std::int64_t now = std::int64_t(std::time(nullptr));
    ASSERT_EQ(m_archive.Prune(0, now + 100 * 86400), ArchiveStatus::Ok);
    EXPECT_EQ(m_archive.MessageCount(), 4);
    ASSERT_EQ(m_archive.Prune(30, now), ArchiveStatus::Ok);
    EXPECT_EQ(m_archive.MessageCount(), 4);
    ASSERT_EQ(m_archive.Prune(30, now + 31 * 86400), ArchiveStatus::Ok);
    EXPECT_EQ(m_archive.MessageCount(), 0);
    EXPECT_TRUE(Subjects("hiking").empty());
}

TEST_F(ArchiveTest, ACutShortDatabaseIsReportedAndRebuiltOnRequest) {
    // Enough messages for the file to have many pages.
    std::vector<ArchivedMessage> more;
    for (int i = 0; i < 400; ++i) {
        more.push_back(Stored("THREE", 1, "Bulk", "Eve", "All", "Bulk " + std::to_string(i),
                              "2024-06-01 10:00",
                              "filler text number " + std::to_string(i) + std::string(600, 'x')));
    }
    ArchiveAddResult result;
    ASSERT_EQ(m_archive.AddMessages(more, result), ArchiveStatus::Ok);
    m_archive.Close(); // the last connection checkpoints the log into the file
    ASSERT_FALSE(std::filesystem::exists(Path() + "-wal"));
    const auto size = std::filesystem::file_size(Path());
    std::filesystem::resize_file(Path(), size / 2 + 100);

    EXPECT_EQ(m_archive.Open(Path()), ArchiveStatus::Damaged);
    EXPECT_FALSE(m_archive.IsOpen());
    const std::int64_t kept = Archive::Rebuild(Path());
    EXPECT_GE(kept, 0);
    EXPECT_TRUE(std::filesystem::exists(Path() + ".damaged"));
    ASSERT_EQ(m_archive.Open(Path()), ArchiveStatus::Ok);
    EXPECT_EQ(m_archive.MessageCount(), kept);
    ArchiveAddResult again;
    ASSERT_EQ(m_archive.AddMessages({Stored("ONE", 1, "General", "Zed", "All", "After",
                                            "2024-07-01 10:00", "rebuilt works")},
                                    again),
              ArchiveStatus::Ok);
    EXPECT_EQ(Subjects("rebuilt"), Names{"After"});
}

TEST_F(ArchiveTest, AFileThatIsNoDatabaseIsReportedAsDamaged) {
    m_archive.Close();
    std::filesystem::remove(Path() + "-wal");
    std::filesystem::remove(Path() + "-shm");
    { std::ofstream(Path(), std::ios::binary | std::ios::trunc) << std::string(8192, 'Z'); }
    EXPECT_EQ(m_archive.Open(Path()), ArchiveStatus::Damaged);
    EXPECT_EQ(Archive::Rebuild(Path()), 0);
    EXPECT_EQ(m_archive.Open(Path()), ArchiveStatus::Ok);
}

} // namespace
} // namespace zor
