/*
 * Saves a packet's conference list to a .BBS file in the program directory, opens that file as a
 * packet without messages, and packs replies written in it. The fixture builds a small packet on
 * disk and opens it; message boxes go to a recorder, so tests can check which ones appeared and in
 * what order. Saving returns 0 on success, -1 when the user declines to overwrite and -2 when the
 * file cannot be written or the BBS id is refused. Closing a packet is what runs the packer, so
 * its result is read after ClosePacket.
 */
#include "packet/PacketConfiguration.h"

#include "PacketTestSupport.h"
#include "core/RawSettings.h"
#include "packet/ReplyStore.h"
#include "support/PacketBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zor;
using namespace zor::test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps only the ids, so that tests compare which boxes were shown without depending on their
// wording.
std::vector<Text> Texts(const std::vector<MessageBoxRequest>& shown) {
    std::vector<Text> numbers;
    for (const MessageBoxRequest& request : shown) {
        numbers.push_back(request.id);
    }
    return numbers;
}

// A new message of two blocks to conference 20, as the editor hands it in.
std::string NewMessage() {
    MessageHeader header{};
    header.m_status = ' ';
    PutText(header.m_number, "20");
    PutText(header.m_date, "12-22-26");
    PutText(header.m_time, "10:00");
    PutText(header.m_to, "ALL");
    PutText(header.m_from, "DEMO USER");
    PutText(header.m_subject, "Hello again");
    PutText(header.m_reference, "0");
    PutText(header.m_blocks, "2");
    header.m_active = 0xE1;
    header.SetConferenceNumber(20);
    std::string body = "New message\xE3";
    // Padding with spaces fills the text to one whole block. With the header block this makes the
    // two blocks stated in m_blocks.
    body.resize(BlockSize, ' ');
    // The header is copied as raw bytes with an explicit length, so zero bytes in it do not end
    // the string.
    return std::string(reinterpret_cast<const char*>(&header), BlockSize) + body;
}

class PacketConfigurationTest : public testing::Test {
protected:
    void SetUp() override {
        m_home.Put("CONTROL.DAT", ControlText({{10, "Main Board"}, {20, "Chat"}, {30, "Files"}}));
        m_home.Put("MESSAGES.DAT", FirstBlock() + RawHeader({.conference = 10}) + TextBlock());
        ASSERT_EQ(m_home.Open(m_packet), 0);
    }

    // A packer that copies the reply file and adds its name, so the packet holds its bytes.
    std::string UseCopyingPacker() const {
        // The script gets the archive as its first argument and the reply file as its second.
        // Appending the second argument lets a test check the name it was called with.
        const fs::path script = GetProgramDir() + "copy-packer";
        WriteFile(script, "#!/bin/sh\ncp \"$2\" \"$1\" && printf %s \"$2\" >> \"$1\"\n");
        fs::permissions(script, fs::perms::owner_all);
        WriteStringOption("Zipper", script.string());
        return GetReplyDirectory(Packet{}) + "TESTBBS.REP";
    }

    PacketHome m_home;
    std::unique_ptr<Packet> m_packet;
};

TEST_F(PacketConfigurationTest, SavedFileHoldsTheControlLinesAndReadsBackWithoutMessages) {
    // A pending request is set before saving to prove that it does not come back with the file.
    ASSERT_EQ(RequestAdd(*m_packet, 3), 0);
    ASSERT_EQ(SavePacketConfiguration(*m_packet), 0);
    const std::string path = GetProgramDir() + "TESTBBS.BBS";
    EXPECT_EQ(PacketConfigurationPath("TESTBBS"), path);
    // The 2 before the conferences is their count less one: 10, 20 and 30 are three.
    EXPECT_EQ(Slurp(path), "Test BBS\nTown\n555-1234\nSysop\n0,TESTBBS\n01-02-2026,10:30:00\n"
                           "DEMO USER\n\n0\n0\n2\n10\nMain Board\n20\nChat\n30\nFiles\n"
                           "HELLO\nNEWS\nGOODBYE\n");

    std::unique_ptr<Packet> opened;
    ASSERT_EQ(ReadPacketConfiguration(nullptr, path, opened), 0);
    EXPECT_EQ(opened->m_bbs.m_bbsName, "Test BBS");
    EXPECT_EQ(opened->m_bbs.m_bbsId, "TESTBBS");
    EXPECT_EQ(opened->m_bbs.m_userName, "DEMO USER");
    ASSERT_EQ(opened->m_conferences.size(), m_packet->m_conferences.size());
    for (std::size_t i = 0; i < opened->m_conferences.size(); ++i) {
        EXPECT_EQ(opened->m_conferences[i].m_number, m_packet->m_conferences[i].m_number);
        EXPECT_EQ(opened->m_conferences[i].m_name, m_packet->m_conferences[i].m_name);
        EXPECT_TRUE(opened->m_conferences[i].m_index.empty());
        EXPECT_EQ(opened->m_conferences[i].m_flags, 0) << "requests are not stored";
    }
    EXPECT_EQ(opened->m_messageCount, 0);
    EXPECT_EQ(opened->m_currentConference, -1);
    EXPECT_EQ(opened->m_currentPosition, -1);
    EXPECT_TRUE(opened->m_path.empty());
    EXPECT_FALSE(opened->m_resumed);
    EXPECT_FALSE(fs::exists(m_home.WorkDir() / "CONTROL.DAT")) << "the work directory was cleaned";
    EXPECT_THAT(Texts(m_home.Messages()), IsEmpty());
}

TEST_F(PacketConfigurationTest, SavingAgainAsksBeforeOverwriting) {
    const std::string path = PacketConfigurationPath("TESTBBS");
    WriteFile(path, "old");
    // The file already exists, so the question comes up, and declining leaves its old content
    // alone.
    EXPECT_EQ(SavePacketConfiguration(*m_packet), -1) << "No is the recorder's answer";
    EXPECT_EQ(Slurp(path), "old");
    ASSERT_THAT(Texts(m_home.Messages()), ElementsAre(Text::OverwriteConfiguration));
    EXPECT_NE(m_home.Messages()[0].text.find("'Test BBS'"), std::string::npos);
}

TEST_F(PacketConfigurationTest, UnwritableFileSaysWhereAndKeepsNothingHalfWritten) {
    // A folder in its place cannot be replaced by the file, whoever runs the test.
    fs::create_directory(PacketConfigurationPath("TESTBBS"));
    // This recorder answers Yes, which gets past the question and on to the failing write.
    MessageRecorder yes(MBID_YES);
    EXPECT_EQ(SavePacketConfiguration(*m_packet), -2);
    EXPECT_THAT(Texts(yes.Requests()),
                ElementsAre(Text::OverwriteConfiguration, Text::ConfigurationWriteFailed));
    EXPECT_NE(yes.Requests()[1].text.find("TESTBBS.BBS"), std::string::npos);
    // A failed replacement must not leave its temporary file behind.
    EXPECT_FALSE(fs::exists(PacketConfigurationPath("TESTBBS") + ".new"));
}

TEST_F(PacketConfigurationTest, BbsIdThatLeavesTheProgramDirectoryIsRefused) {
    m_packet->m_bbs.m_bbsId = "../EVIL";
    EXPECT_EQ(SavePacketConfiguration(*m_packet), -2);
    EXPECT_THAT(Texts(m_home.Messages()), ElementsAre(Text::BbsIdUnfitForConfiguration));
    // The program directory ends in a slash, so the first parent_path only drops that slash and
    // the second goes up one level, where ../EVIL would land.
    EXPECT_FALSE(fs::exists(fs::path(GetProgramDir()).parent_path().parent_path() / "EVIL.BBS"));
}

TEST_F(PacketConfigurationTest, MissingOrDamagedFileShowsTheControlFileMessages) {
    const std::string damaged = GetProgramDir() + "DAMAGED.BBS";
    WriteFile(damaged, "Test BBS\nTown\n");
    for (const auto& [path, message] :
         {std::pair{GetProgramDir() + "MISSING.BBS", Text::ControlFileMissing},
          std::pair{damaged, Text::ControlFileDamaged}}) {
        std::unique_ptr<Packet> opened;
        EXPECT_NE(ReadPacketConfiguration(nullptr, path, opened), 0) << path;
        EXPECT_EQ(opened, nullptr);
        // The recorder collects the boxes of both rounds, so only the last one belongs to this
        // path.
        EXPECT_EQ(Texts(m_home.Messages()).back(), message) << path;
    }
}

TEST_F(PacketConfigurationTest, ClosedConfigurationPacksTheNewMessageAndTheControlMessages) {
    ASSERT_EQ(SavePacketConfiguration(*m_packet), 0);
    ASSERT_EQ(ClosePacket(m_packet), 0);
    const std::string rep = UseCopyingPacker();

    std::unique_ptr<Packet> opened;
    ASSERT_EQ(ReadPacketConfiguration(nullptr, PacketConfigurationPath("TESTBBS"), opened), 0);
    // 3 and 4 are list indexes; they stand for conferences 20 and 30, as the ADD texts below show.
    ASSERT_EQ(RequestAdd(*opened, 3), 0);
    ASSERT_EQ(RequestAdd(*opened, 4), 0);
    const std::string message = NewMessage();
    ASSERT_EQ(AddReply(*opened, {message.data(), message.size()}), 0);
    ASSERT_EQ(ClosePacket(opened), 0);

    std::string packed = Slurp(rep);
    // The packer appended the name it was given. It is checked and cut off, leaving just the reply
    // file's blocks.
    ASSERT_TRUE(packed.ends_with("TESTBBS.MSG"));
    packed.resize(packed.size() - std::string("TESTBBS.MSG").size());
    // The first block, the new message (2 blocks), two control messages (2 blocks each).
    ASSERT_EQ(packed.size(), 7 * BlockSize);
    EXPECT_EQ(packed.substr(BlockSize + 71, 11), "Hello again");
    // Block 0 is the first block and blocks 1 and 2 hold the new message, so the control messages
    // have their headers at 3 and 5 and their texts at 4 and 6. Within a header the addressee
    // starts at byte 21 and the subject at byte 71.
    for (const std::size_t at : {3 * BlockSize, 5 * BlockSize}) {
        EXPECT_EQ(packed.substr(at + 21, 5), "QMAIL");
        EXPECT_EQ(packed.substr(at + 71, 6), "CONFIG");
    }
    EXPECT_EQ(packed.substr(4 * BlockSize, 6), "ADD 20");
    EXPECT_EQ(packed.substr(6 * BlockSize, 6), "ADD 30");
}

} // namespace
