/*
 * Checks the tests and clean-ups that setup input goes through: paths, numbers, text, quoting
 * styles, the home shorthand and the fields of a board. Larger sets of cases stand in tables of
 * input and expected answer that one loop runs, so a new rule usually needs just a new row. The
 * path and board checks look at real files and folders in a temporary home, while the number and
 * text conversions work on their arguments and, for the tilde, on HOME.
 */
#include "setup/SetupChecks.h"

#include "core/Boards.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using zor::PathKind;

namespace {

// Sets up one example of each thing a path can meet: a folder, a file, a folder without write
// permission, a program and a file that cannot be run. Tests build names by adding to Dir(), which
// ends in a slash.
class PathChecks : public ::testing::Test {
protected:
    // The streams are temporaries and close at once, so the files are complete before their modes
    // are changed. Mode 0500 lets the folder be entered and listed but takes no new file.
    void SetUp() override {
        fs::create_directory(m_home.Dir() + "qwk");
        std::ofstream(m_home.Dir() + "present.txt") << "x";
        fs::create_directory(m_home.Dir() + "locked");
        ::chmod((m_home.Dir() + "locked").c_str(), 0500);
        std::ofstream(m_home.Dir() + "tool") << "#!/bin/sh\n";
        ::chmod((m_home.Dir() + "tool").c_str(), 0755);
        std::ofstream(m_home.Dir() + "plain") << "not a program\n";
    }

    zor::test::TempHome m_home;
};

TEST_F(PathChecks, EachKindPassesWhatItNamesAndFailsTheRest) {
    const std::string home = m_home.Dir();
    struct Case {
        PathKind kind;
        std::string text;
        bool passes;
    };
    const Case cases[] = {
        // Every kind refuses an empty text.
        {PathKind::Program, "", false},
        {PathKind::Directory, "", false},
        {PathKind::FilePattern, "", false},
        {PathKind::WritableFile, "", false},
        // Programs: the first word only, as given or on PATH; no ".EXE" is made up.
        {PathKind::Program, "sh -c 'exit 1'", true},
        {PathKind::Program, home + "tool --with options", true},
        {PathKind::Program, home + "plain", false},
        {PathKind::Program, "no-such-program-here -x", false},
        {PathKind::Program, " sh", false},
        {PathKind::Directory, home + "qwk", true},
        {PathKind::Directory, home + "qwk/", true},
        {PathKind::Directory, home + "present.txt", false},
        {PathKind::Directory, home + "missing", false},
        // The file part of a pattern may be anything.
        {PathKind::FilePattern, home + "qwk/*.QW?", true},
        {PathKind::FilePattern, home + "qwk/", true},
        {PathKind::FilePattern, home + "missing/*.QW?", false},
        {PathKind::FilePattern, "*.QWK", true}, // the current directory
        {PathKind::WritableFile, home + "present.txt", true},
        {PathKind::WritableFile, home + "new.txt", true},
        {PathKind::WritableFile, home + "qwk", false},
        {PathKind::WritableFile, home + "missing/new.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zor::CheckPath(c.kind, c.text), c.passes)
            << "kind " << int(c.kind) << " '" << c.text << "'";
    }
}

// Whether a file can be written may only show by opening it, which can create it. A file made by
// the check has to go again, while one that was there before must stay.
TEST_F(PathChecks, TheFileTestLeavesNothingBehind) {
    ASSERT_TRUE(zor::CheckPath(PathKind::WritableFile, m_home.Dir() + "new.txt"));
    EXPECT_FALSE(fs::exists(m_home.Dir() + "new.txt"));
    EXPECT_TRUE(zor::CheckPath(PathKind::WritableFile, m_home.Dir() + "present.txt"));
    EXPECT_TRUE(fs::exists(m_home.Dir() + "present.txt"));
}

TEST_F(PathChecks, AFileInAFolderThatRefusesWritingFails) {
    // The mode of the locked folder does not hold root back, so the check would rightly pass and
    // the expectation fail.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes anywhere";
    }
    EXPECT_FALSE(zor::CheckPath(PathKind::WritableFile, m_home.Dir() + "locked/new.txt"));
}

TEST_F(PathChecks, RelativePathsAreTakenFromTheBase) {
    // The third argument is the folder that relative names start from. An absolute path ignores
    // it, which the last line shows with a base that should not matter.
    EXPECT_TRUE(zor::CheckPath(PathKind::Directory, "qwk", m_home.Path()));
    EXPECT_TRUE(zor::CheckPath(PathKind::Directory, "./", m_home.Path()));
    EXPECT_FALSE(zor::CheckPath(PathKind::Directory, "missing", m_home.Path()));
    EXPECT_TRUE(zor::CheckPath(PathKind::Directory, m_home.Dir() + "qwk", "/nowhere"));
}

// Text is read like a stored number, as far as its digits go, and then moved into the range. Empty
// text and "abc" count as 0 and so end at the low limit, while " 12x" gives 12. Both limits belong
// to the range.
TEST(SetupNumbers, AreClampedToTheirRange) {
    struct Case {
        const char* text;
        std::int32_t low, high, expected;
    };
    const Case cases[] = {
        {"0", 1, 24, 1},       {"30", 1, 24, 24},   {"8", 1, 24, 8},   {"10", 20, 120, 20},
        {"200", 20, 120, 120}, {"72", 20, 120, 72}, {"", 20, 120, 20}, {"abc", 1, 24, 1},
        {" 12x", 1, 24, 12},   {"-5", 1, 24, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zor::ClampedNumber(c.text, c.low, c.high), c.expected) << "'" << c.text << "'";
    }
}

// Leading blanks stay, so a text can still differ from what was meant by its first character; text
// made of blanks alone becomes empty.
TEST(SetupText, LosesOnlyTrailingBlanks) {
    EXPECT_EQ(zor::WithoutTrailingBlanks("  a b  "), "  a b");
    EXPECT_EQ(zor::WithoutTrailingBlanks("   "), "");
    EXPECT_EQ(zor::WithoutTrailingBlanks(""), "");
}

TEST(SetupQuoting, ShowsOnlyTheKnownStyles) {
    struct Case {
        std::int32_t stored, shown;
    };
    // Only the low part of the stored number selects the style: 0x301 shows 1 and 0x204 shows 4.
    // What is then outside 1 to 4 shows as 3, as 0 and 5 do.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 3}, {5, 3}, {0x301, 1}, {0x204, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(zor::ShownQuotingStyle(c.stored), c.shown) << c.stored;
    }
}

} // namespace

TEST(SetupText, ATildeAtTheStartIsTheHomeFolder) {
    // HOME is set to a fixed text, so the results do not depend on who runs the test. The folder
    // need not exist, because only text is replaced.
    const zor::test::ScopedEnvironment home("HOME", "/home/sysop");
    const struct {
        // The tilde counts only as the first character and only when a slash or the end follows
        // it. The rest of the text is kept as it is, including the trailing slash of "~/".
        const char* text;
        const char* expanded;
    } cases[] = {
        {"~/Downloads/*.QW?", "/home/sysop/Downloads/*.QW?"},
        {"~", "/home/sysop"},
        {"~/", "/home/sysop/"},
        {"~sysop/x", "~sysop/x"}, // another user's home is not looked up
        {"a/~/b", "a/~/b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zor::ExpandHome(c.text), c.expanded) << c.text;
    }
}

namespace {

// A board that passes every check, so that a case which changes one field shows the answer for
// that field alone. The folder passed in must exist, or the folder check would fail in cases that
// expect no problem.
zor::Board GoodBoard(const std::string& folder) {
    zor::Board board;
    board.name = "Vertrauen";
    board.bbsId = "VERT";
    board.host = "vert.synchro.net";
    board.user = "sysop";
    board.packetFolder = folder;
    return board;
}

TEST(BoardChecks, EachFieldRefusesWhatCannotReachTheServerOrTheDisk) {
    // Has to live through the loop below, since the packet folder of each board is this one.
    const zor::test::TempHome home;
    using zor::BoardField;
    using zor::Text;
    struct Case {
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*change)(zor::Board&);
        // nullopt means that the board is accepted; otherwise both the message and the field it
        // points to must match.
        std::optional<std::pair<Text, BoardField>> problem;
    };
    // Names are compared without regard to case, so "OTHER board" clashes with "Other Board"
    // below. A board id of nine characters is too long. An empty packet folder is accepted, but
    // one that is named must exist.
    const Case cases[] = {
        {[](zor::Board&) {}, std::nullopt},
        {[](zor::Board& b) {
             b.remotePacket = "VERT.QWK";
             b.remoteReply = "vert.rep";
         },
         std::nullopt},
        {[](zor::Board& b) { b.host = "[::1]"; }, std::nullopt},
        {[](zor::Board& b) { b.packetFolder.clear(); }, std::nullopt},
        {[](zor::Board& b) { b.name.clear(); },
         std::pair{Text::BoardNameMissing, BoardField::Name}},
        {[](zor::Board& b) { b.name = "OTHER board"; },
         std::pair{Text::BoardNameTaken, BoardField::Name}},
        {[](zor::Board& b) { b.bbsId.clear(); },
         std::pair{Text::BoardBbsIdUnfit, BoardField::BbsId}},
        {[](zor::Board& b) { b.bbsId = "../VERT"; },
         std::pair{Text::BoardBbsIdUnfit, BoardField::BbsId}},
        {[](zor::Board& b) { b.bbsId = "NINECHARS"; },
         std::pair{Text::BoardBbsIdUnfit, BoardField::BbsId}},
        {[](zor::Board& b) { b.host.clear(); }, std::pair{Text::BoardHostUnfit, BoardField::Host}},
        {[](zor::Board& b) { b.host = "ftp://vert.synchro.net"; },
         std::pair{Text::BoardHostUnfit, BoardField::Host}},
        {[](zor::Board& b) { b.host = "me@vert.synchro.net"; },
         std::pair{Text::BoardHostUnfit, BoardField::Host}},
        {[](zor::Board& b) { b.host = "vert synchro"; },
         std::pair{Text::BoardHostUnfit, BoardField::Host}},
        // A line break would end the USER command and start another on the control connection.
        {[](zor::Board& b) { b.user = "sysop\r\nDELE vert.qwk"; },
         std::pair{Text::BoardFieldHasControls, BoardField::User}},
        {[](zor::Board& b) { b.remoteReply = "vert.rep\n"; },
         std::pair{Text::BoardFieldHasControls, BoardField::RemoteReply}},
        {[](zor::Board& b) { b.name = "Vert\t"; },
         std::pair{Text::BoardFieldHasControls, BoardField::Name}},
        {[](zor::Board& b) { b.remotePacket = "../etc/vert.qwk"; },
         std::pair{Text::BoardRemoteNameUnfit, BoardField::RemotePacket}},
        {[](zor::Board& b) { b.remotePacket = ".."; },
         std::pair{Text::BoardRemoteNameUnfit, BoardField::RemotePacket}},
        {[](zor::Board& b) { b.remoteReply = "qwk\\vert.rep"; },
         std::pair{Text::BoardRemoteNameUnfit, BoardField::RemoteReply}},
        {[](zor::Board& b) { b.packetFolder += "missing"; },
         std::pair{Text::BoardFolderUnfit, BoardField::PacketFolder}},
        // A web board serves its packets at a path, as Synchronet's qwk.ssjs; FTP ones not.
        {[](zor::Board& b) {
             b.protocol = zor::BoardProtocol::Https;
             b.remotePacket = "bbs/qwk.ssjs";
             b.remoteReply = "/qwk.ssjs";
         },
         std::nullopt},
        {[](zor::Board& b) { b.remotePacket = "bbs/qwk.ssjs"; },
         std::pair{Text::BoardRemoteNameUnfit, BoardField::RemotePacket}},
        {[](zor::Board& b) {
             // Slashes are allowed for a web board, but a ".." part is still refused, as it would
             // climb out of the path.
             b.protocol = zor::BoardProtocol::Https;
             b.remotePacket = "bbs/../../etc/passwd";
         },
         std::pair{Text::BoardRemoteNameUnfit, BoardField::RemotePacket}},
        {[](zor::Board& b) {
             // The host comes from its own field, so a remote name that is a complete address is
             // refused.
             b.protocol = zor::BoardProtocol::Https;
             b.remotePacket = "https://elsewhere.example/qwk.ssjs";
         },
         std::pair{Text::BoardRemoteNameUnfit, BoardField::RemotePacket}},
        {[](zor::Board& b) {
             // One leading slash is fine, as above, but two begin a host name in a relative web
             // address, and the request would go to another server.
             b.protocol = zor::BoardProtocol::Https;
             b.remoteReply = "//elsewhere.example/qwk.ssjs";
         },
         std::pair{Text::BoardRemoteNameUnfit, BoardField::RemoteReply}},
        {[](zor::Board& b) {
             // A backslash is refused for web boards as it is for FTP ones.
             b.protocol = zor::BoardProtocol::Https;
             b.remoteReply = "bbs\\qwk.ssjs";
         },
         std::pair{Text::BoardRemoteNameUnfit, BoardField::RemoteReply}},
    };
    const std::vector<std::string> others{"Other Board"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Made anew for each case, so that no change carries over into the next one.
        zor::Board board = GoodBoard(home.Dir());
        cases[i].change(board);
        const auto problem = zor::CheckBoard(board, others);
        // An ASSERT, because the lines below read the expected problem and must not do so when the
        // case has none.
        ASSERT_EQ(problem.has_value(), cases[i].problem.has_value()) << "case " << i;
        if (problem) {
            EXPECT_EQ(problem->text, cases[i].problem->first) << "case " << i;
            EXPECT_EQ(problem->field, cases[i].problem->second) << "case " << i;
        }
    }
}

} // namespace
