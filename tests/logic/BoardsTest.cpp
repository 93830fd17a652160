/*
 * Saves boards to a settings file and loads them again, and checks the values worked out for
 * fields a board leaves empty. The settings are shared state: the fixture opens them on an INI
 * file in a temporary home before each of its tests and closes them afterwards. Tests that need
 * the file itself call Reopen between saving and loading. The test of the default remote names
 * works on a Board alone and opens no settings.
 */
#include "core/Boards.h"

#include "core/Settings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

class BoardsTest : public ::testing::Test {
protected:
    void SetUp() override { zor::OpenSettings(m_ini); }
    void TearDown() override { zor::CloseSettings(); }
    // Closing and opening again makes the next load depend on what reached the file, not on values
    // still held in memory.
    void Reopen() const {
        zor::CloseSettings();
        zor::OpenSettings(m_ini);
    }

    // Has to be declared before m_ini, whose initialiser uses it: members are initialised in the
    // order of their declaration.
    zor::test::TempHome m_home;
    const std::string m_ini = m_home.Dir() + "ZORMAIL.INI";
};

zor::Board Vert() {
    zor::Board board;
    board.name = "Vertrauen";
    board.bbsId = "VERT";
    board.protocol = zor::BoardProtocol::Https;
    board.host = "vert.synchro.net";
    board.port = 8443;
    board.user = "sysop";
    board.remotePacket = "VERT.QWK";
    board.packetFolder = "/mail";
    board.certificate = "AB:CD";
    return board;
}

TEST_F(BoardsTest, BoardsComeBackFromTheFileAsSaved) {
    zor::Board dove;
    dove.name = "Dove-Net Hub";
    dove.bbsId = "DOVE";
    dove.host = "dove.example";
    const std::vector<zor::Board> saved{Vert(), dove};
    ASSERT_TRUE(zor::SaveBoards(saved));
    Reopen();

    const auto loaded = zor::LoadBoards();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].name, "Vertrauen");
    EXPECT_EQ(loaded[0].protocol, zor::BoardProtocol::Https);
    EXPECT_EQ(loaded[0].port, 8443);
    EXPECT_EQ(loaded[0].user, "sysop");
    EXPECT_EQ(loaded[0].remotePacket, "VERT.QWK");
    EXPECT_EQ(loaded[0].certificate, "AB:CD");
    // The second board was saved without a protocol or port, so these are the defaults. The packet
    // names come from its BBS id in lower case.
    EXPECT_EQ(loaded[1].protocol, zor::BoardProtocol::ExplicitFtps);
    EXPECT_EQ(zor::PortOf(loaded[1]), 21);
    EXPECT_EQ(zor::RemotePacketOf(loaded[1]), "dove.qwk");
    EXPECT_EQ(zor::RemoteReplyOf(loaded[1]), "dove.rep");
}

TEST(BoardDefaultsTest, EmptyRemoteNamesFollowTheProtocol) {
    struct Case {
        zor::BoardProtocol protocol;
        const char* packet;
        const char* reply;
    };
    // Over HTTPS one script name serves both directions and the BBS id plays no part in it.
    for (const Case& c : {Case{zor::BoardProtocol::ExplicitFtps, "dove.qwk", "dove.rep"},
                          Case{zor::BoardProtocol::Ftp, "dove.qwk", "dove.rep"},
                          Case{zor::BoardProtocol::Https, "qwk.ssjs", "qwk.ssjs"}}) {
        zor::Board board;
        board.bbsId = "DOVE";
        board.protocol = c.protocol;
        EXPECT_EQ(zor::RemotePacketOf(board), c.packet) << int(c.protocol);
        EXPECT_EQ(zor::RemoteReplyOf(board), c.reply) << int(c.protocol);
        // Names given by the board win under every protocol in the table.
        board.remotePacket = "bbs/get.ssjs";
        board.remoteReply = "bbs/put.ssjs";
        EXPECT_EQ(zor::RemotePacketOf(board), "bbs/get.ssjs") << int(c.protocol);
        EXPECT_EQ(zor::RemoteReplyOf(board), "bbs/put.ssjs") << int(c.protocol);
    }
}

TEST_F(BoardsTest, ARemovedBoardStaysRemovedWhenTheCountGrowsAgain) {
    const std::vector<zor::Board> two{Vert(), Vert()};
    ASSERT_TRUE(zor::SaveBoards(two));
    ASSERT_TRUE(zor::SaveBoards(std::span(two).first(1)));
    // Raising the count by hand would bring the second board back if saving the shorter list had
    // left its entries in the file.
    ASSERT_TRUE(zor::Store(zor::Key::BoardCount, 2));
    EXPECT_EQ(zor::LoadBoards().size(), 1u);
}

TEST_F(BoardsTest, FindBoardTakesTheNameBeforeTheBbsIdWithoutCase) {
    zor::Board other = Vert();
    other.name = "vert";
    other.bbsId = "OTHER";
    const std::vector<zor::Board> boards{Vert(), other};
    // "VERT" fits the BBS id of the first board and the name of the second. The second is found,
    // so all names are tried before any id, whatever the order of the list.
    EXPECT_EQ(zor::FindBoard(boards, "VERT"), &boards[1]);
    EXPECT_EQ(zor::FindBoard(boards, "other"), &boards[1]);
    EXPECT_EQ(zor::FindBoard(boards, "vertrauen"), &boards[0]);
    EXPECT_EQ(zor::FindBoard(boards, "nowhere"), nullptr);
}

TEST_F(BoardsTest, PacketsLandInTheFolderOfThePacketSettingUnlessTheBoardNamesOne) {
    zor::Board board = Vert();
    EXPECT_EQ(zor::PacketFolderOf(board), "/mail/");
    board.packetFolder.clear();
    // The setting may hold a file pattern; only its folder part is used.
    ASSERT_TRUE(zor::Write(zor::Key::QwkMailPath, "/srv/qwk/*.QWK"));
    EXPECT_EQ(zor::PacketFolderOf(board), "/srv/qwk/");
    ASSERT_TRUE(zor::Write(zor::Key::QwkMailPath, m_home.Path()));
    EXPECT_EQ(zor::PacketFolderOf(board), m_home.Dir());
}

} // namespace
