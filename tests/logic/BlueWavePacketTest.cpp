/*
 * Opens whole Blue Wave packets and checks the Packet that comes out, along with the messages
 * shown to the user on the way. A test builds the four files in memory, may damage them, stores
 * them with Put and then calls Open, which fills m_packet; Header can be used only after that.
 * Damage inside the files is recorded in the packet, which still opens, while an INF file that is
 * too short or a reply packet makes Open fail with a message.
 */
#include "packet/BlueWavePacket.h"

#include "BlueWaveTestSupport.h"
#include "PacketTestSupport.h"
#include "packet/HeadersFile.h"
#include "packet/MessageFile.h"
#include "packet/QwkText.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

using test::BuildBlueWave;
using test::BwTestFiles;
using test::SampleAreas;

// The areas follow in INF order after two conferences that stand for no area, so area 0 is
// conference 2 and the sample packet has 2 + 3 = 5 conferences.
constexpr int General = 2, Empty = 3, Netmail = 4;

class BlueWavePacketTest : public ::testing::Test {
protected:
    void Put(const BwTestFiles& files, const std::string& id = "WAVETEST") {
        m_home.Put(id + ".INF", files.inf);
        m_home.Put(id + ".MIX", files.mix);
        m_home.Put(id + ".FTI", files.fti);
        m_home.Put(id + ".DAT", files.dat);
    }
    int Open() { return m_home.Open(m_packet, "/tmp/WAVETEST.SU0"); }
    // A failed lookup fails the test but still returns a blank header that can be read; it is
    // static so that the reference stays valid after the return. The packet must be open, as
    // m_packet is dereferenced unchecked.
    const MessageHeader& Header(int conference, std::int32_t position) {
        const MessageHeader* header = nullptr;
        EXPECT_EQ(GetHeader(std::as_const(*m_packet), conference, position, header), 0);
        static const MessageHeader none{};
        return header != nullptr ? *header : none;
    }

    // Declared before the packet, so it is destroyed after it.
    test::PacketHome m_home;
    std::unique_ptr<Packet> m_packet;
};

TEST_F(BlueWavePacketTest, AreasBecomeConferencesAndNetmailIsMarked) {
    Put(BuildBlueWave(SampleAreas()));
    ASSERT_EQ(Open(), 0);
    EXPECT_TRUE(m_home.Messages().empty());
    ASSERT_EQ(m_packet->m_conferences.size(), 5u);
    EXPECT_EQ(m_packet->m_conferences[General].m_name, "General chat [GENERAL]");
    EXPECT_EQ(m_packet->m_conferences[Empty].m_name, "Nothing here [EMPTY]");
    EXPECT_EQ(m_packet->m_conferences[Netmail].m_name, "Netmail [NETMAIL, netmail]");
    EXPECT_TRUE(m_packet->m_conferences[General].m_subscribed);
    EXPECT_FALSE(m_packet->m_conferences[Empty].m_subscribed);
    EXPECT_EQ(m_packet->m_conferences[General].m_index.size(), 2u);
    EXPECT_TRUE(m_packet->m_conferences[Empty].m_index.empty());
    EXPECT_EQ(m_packet->m_conferences[Netmail].m_index.size(), 1u);
    // This is 2 + 0 + 1: the entries of the Personal conference refer to messages already counted
    // in their own areas.
    EXPECT_EQ(m_packet->m_messageCount, 3);
    EXPECT_EQ(m_packet->m_bbs.m_bbsName, "Wave Test BBS");
    EXPECT_EQ(m_packet->m_bbs.m_bbsId, "WAVETEST");
    EXPECT_EQ(m_packet->m_bbs.m_userName, "Demo User");
    EXPECT_EQ(m_packet->m_bbs.m_welcomeFile, "WELCOME.BW");
    EXPECT_EQ(m_packet->m_bbs.m_newsFile, "NEWS.BW");
    EXPECT_EQ(m_packet->m_bbs.m_goodbyeFile, "");
    EXPECT_EQ(m_packet->m_toReader.m_alias, "Demo"); // offered as a From
    EXPECT_TRUE(AreaOfConference(*m_packet, Netmail)->IsNetmail());
    EXPECT_EQ(AreaOfConference(*m_packet, PersonalConference), nullptr);
    ASSERT_EQ(m_packet->m_blueWave.m_origins.size(), 1u);
    EXPECT_EQ(m_packet->m_blueWave.m_origins[0].m_node, 56);
}

TEST_F(BlueWavePacketTest, MessagesKeepTheirLongFieldsNumbersLinksAndTexts) {
    Put(BuildBlueWave(SampleAreas()));
    ASSERT_EQ(Open(), 0);
    const MessageHeader& first = Header(General, 0);
    EXPECT_STREQ(first.m_number, "101");
    EXPECT_STREQ(first.m_date, "01-01-26");
    EXPECT_STREQ(first.m_time, "21:05");
    // The fixed header has no room for the whole name and subject, so they are looked up beside
    // it. The subject is still cut, at 71 characters.
    const LongHeader* fields = FindLongHeader(*m_packet, first);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->m_from, "Christopher Alexander Longname-Smit");
    EXPECT_EQ(fields->m_subject, SampleAreas()[0].messages[0].subject.substr(0, 71));
    const MessageHeader& answer = Header(General, 1);
    EXPECT_STREQ(answer.m_number, "102");
    EXPECT_STREQ(answer.m_reference, "101");
    // Each CR LF of the DAT file has become the single byte 0xE3, and the blanks that fill the
    // last block are taken off before comparing.
    EXPECT_EQ(WithoutBlockFill(GetMessageText(*m_packet, answer)), "First line\xE3Second line\xE3");
    EXPECT_EQ(Header(Netmail, 0).m_status, '*'); // private
}

TEST_F(BlueWavePacketTest, PersonalHoldsMessagesToTheLoginAndTheAliasName) {
    Put(BuildBlueWave(SampleAreas()));
    ASSERT_EQ(Open(), 0);
    const Conference& personal = m_packet->m_conferences[PersonalConference];
    // Of the two messages in General only 102 is to the user; the order follows the areas, so the
    // netmail comes second.
    ASSERT_EQ(personal.m_index.size(), 2u);
    EXPECT_STREQ(Header(PersonalConference, 0).m_number, "102"); // to the alias
    EXPECT_STREQ(Header(PersonalConference, 1).m_number, "7");   // to the login name
}

TEST_F(BlueWavePacketTest, DamagedPacketOpensWithWhatItHoldsAndSaysWhatItLost) {
    BwTestFiles files = BuildBlueWave(SampleAreas());
    // The 20 bytes left hold one of the three texts, and the 3 stray bytes below count as one cut
    // MIX record, which makes {1, 0, 2, 0}. All 3 headers are still there, and the loss is kept in
    // m_damage without a message box.
    files.dat.resize(20);
    files.mix += "cut";
    Put(files);
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(m_packet->m_messageCount, 3);
    EXPECT_EQ(m_packet->m_blueWave.m_damage, (BwDamage{1, 0, 2, 0}));
    EXPECT_NE(BwDamageText(m_packet->m_blueWave.m_damage).find("DAT file"), std::string::npos);
    EXPECT_TRUE(m_home.Messages().empty());
}

TEST_F(BlueWavePacketTest, AreasTheInfFileDoesNotListAreLeftOut) {
    std::vector<test::BwTestArea> areas = SampleAreas();
    BwTestFiles files = BuildBlueWave(areas);
    areas.pop_back();
    // Only the INF file is built from the shorter list. The other three files still hold the
    // netmail, so one MIX entry names an area nobody knows and 3 - 1 = 2 messages remain.
    files.inf = BuildBlueWave(areas).inf;
    Put(files);
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(m_packet->m_messageCount, 2);
    EXPECT_EQ(m_packet->m_blueWave.m_damage.m_unknownAreas, 1);
}

TEST_F(BlueWavePacketTest, InfTooShortIsRefusedInPlainWords) {
    BwTestFiles files = BuildBlueWave(SampleAreas());
    files.inf.resize(100);
    Put(files);
    EXPECT_NE(Open(), 0);
    EXPECT_EQ(m_packet, nullptr);
    ASSERT_EQ(m_home.Messages().size(), 1u);
    EXPECT_EQ(m_home.Messages()[0].id, Text::BlueWaveInfDamaged);
    EXPECT_NE(m_home.Messages()[0].text.find("WAVETEST.INF"), std::string::npos);
}

TEST_F(BlueWavePacketTest, ReplyPacketIsRefusedAsNoMail) {
    // No INF file is stored here, just the file that replies travel in.
    m_home.Put("WAVETEST.UPL", std::string(256, '\0'));
    EXPECT_NE(Open(), 0);
    ASSERT_EQ(m_home.Messages().size(), 1u);
    EXPECT_EQ(m_home.Messages()[0].id, Text::BlueWaveReplyPacket);
}

} // namespace
} // namespace zor
