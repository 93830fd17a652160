// zormail --search on the user's archive: what it prints and the exit codes.
#include "find/ArchiveCommand.h"

#include "archive/Archive.h"
#include "support/TempHome.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace zor {
namespace {

class ArchiveCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        Archive archive;
        ASSERT_EQ(archive.Open(Archive::DefaultPath()), ArchiveStatus::Ok);
        ArchiveAddResult result;
        std::vector<ArchivedMessage> messages(2);
        for (std::size_t i = 0; i < messages.size(); ++i) {
            ArchivedMessage& m = messages[i];
            m.m_board = i == 0 ? "ONE" : "TWO";
            m.m_conference = 3;
            m.m_conferenceName = "Net\tTalk";
            m.m_number = 1;
            m.m_written = "2024-03-01 10:00";
            m.m_from = "Alice";
            m.m_subject = "Gr\xC3\xBC\xC3\x9F"
                          "e";
            m.m_text = "the harbour lights";
        }
        ASSERT_EQ(archive.AddMessages(messages, result), ArchiveStatus::Ok);
    }

    int Run(const std::vector<std::string>& args) {
        m_out.str({});
        m_err.str({});
        return RunSearchCommand(args, m_out, m_err);
    }

    test::TempHome m_home;
    std::ostringstream m_out, m_err;
};

TEST_F(ArchiveCommandTest, PrintsALineForEachMatch) {
    EXPECT_EQ(Run({"--search", "harbour", "--board", "two"}), 0);
    EXPECT_EQ(m_out.str(), "TWO\tNet Talk\t2024-03-01 10:00\tAlice\tGr\xC3\xBC\xC3\x9F"
                           "e\n");
    EXPECT_EQ(Run({"-ix.ini", "--search", "light*"}), 0);
    const std::string lines = m_out.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
    EXPECT_EQ(Run({"--search", "nothing"}), 1);
    EXPECT_TRUE(m_out.str().empty());
}

TEST_F(ArchiveCommandTest, RefusesBadArgumentsAndSaysWhatIsWrongWithTheArchive) {
    EXPECT_EQ(Run({"--search"}), 2);
    EXPECT_EQ(Run({"--search", "x", "--bodies"}), 2);
    EXPECT_EQ(Run({"--search", "before:tomorrow"}), 2);
    EXPECT_NE(m_err.str().find("usage: zormail --search"), std::string::npos);
    {
        std::ofstream(Archive::DefaultPath(), std::ios::binary | std::ios::trunc)
            << std::string(4096, 'Z');
    }
    std::filesystem::remove(Archive::DefaultPath() + "-wal");
    EXPECT_EQ(Run({"--search", "harbour"}), 3);
    EXPECT_NE(m_err.str().find("damaged"), std::string::npos);
    std::filesystem::remove(Archive::DefaultPath());
    EXPECT_EQ(Run({"--search", "harbour"}), 1);
    EXPECT_NE(m_err.str().find("no message archive yet"), std::string::npos);
}

} // namespace
} // namespace zor
