/*
 * Checks how StepMessage walks messages and conferences, and what status and title texts a packet
 * gives. The fixture parses the conference list and then loads a messages image into one Packet,
 * and the stepping tests select a conference and a message before they step. The outcome is read
 * from the step's result together with the packet's current conference and position.
 */
#include "reading/Navigation.h"

#include "PacketTestSupport.h"
#include "packet/MessageFile.h"

#include <gtest/gtest.h>

using namespace zor;
using namespace zor::test;

namespace {

// Conferences Main (2 messages), Seven (none) and Big (1 message), all from the headers.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so no test runs on a
        // half-loaded packet.
        ASSERT_EQ(
            ParseControlText(m_packet, ControlText({{0, "Main"}, {7, "Seven"}, {300, "Big"}})), 0);
        ASSERT_EQ(
            LoadMessageImage(m_packet, true,
                             Bytes(FirstBlock() + RawHeader({.number = "1", .blocks = "1"}) +
                                   RawHeader({.number = "2", .blocks = "1"}) +
                                   RawHeader({.number = "3", .blocks = "1", .conference = 300}))),
            0);
    }
    int Current() const { return m_packet.m_currentConference; }
    std::int32_t Position() const { return m_packet.m_currentPosition; }

    // Declared before the packet and therefore destroyed after it.
    PacketHome m_home;
    Packet m_packet;
};

// These are indexes into the packet's conference list, not conference numbers: Big is number 300
// but sits at index 4.
constexpr int Main = 2, Big = 4;

TEST_F(NavigationTest, NextWalksTheConferenceThenJumpsOverEmptyConferences) {
    ASSERT_EQ(SelectConference(m_packet, Main), 0);
    ASSERT_EQ(SelectMessage(m_packet, 0), 0);
    EXPECT_EQ(StepMessage(m_packet, +1, true), StepResult::Moved);
    EXPECT_EQ(Position(), 1);
    EXPECT_EQ(StepMessage(m_packet, +1, true), StepResult::ConferenceChanged);
    EXPECT_EQ(Current(), Big) << "Seven has no messages";
    EXPECT_EQ(Position(), -1) << "a conference not read yet has no current message";
    // The jump before used up a whole step without choosing a message, so this one goes from -1 to
    // 0.
    EXPECT_EQ(StepMessage(m_packet, +1, true), StepResult::Moved);
    EXPECT_EQ(Position(), 0);
    // The last message of the last conference: nowhere to jump.
    EXPECT_EQ(StepMessage(m_packet, +1, true), StepResult::EndReached);
    EXPECT_EQ(Current(), Big);
}

TEST_F(NavigationTest, PreviousJumpsToTheLastMessageOfTheConferenceBefore) {
    ASSERT_EQ(SelectConference(m_packet, Big), 0);
    ASSERT_EQ(SelectMessage(m_packet, 0), 0);
    EXPECT_EQ(StepMessage(m_packet, -1, true), StepResult::ConferenceChanged);
    EXPECT_EQ(Current(), Main);
    // A jump backwards does choose a message, the last one, although Main was not visited before
    // in this test.
    EXPECT_EQ(Position(), 1);
}

TEST_F(NavigationTest, WithoutJumpingTheEndOfAConferenceStaysPut) {
    ASSERT_EQ(SelectConference(m_packet, Main), 0);
    ASSERT_EQ(SelectMessage(m_packet, 1), 0);
    EXPECT_EQ(StepMessage(m_packet, +1, false), StepResult::EndReached);
    EXPECT_EQ(Current(), Main);
    EXPECT_EQ(Position(), 1);
    ASSERT_EQ(SelectMessage(m_packet, 0), 0);
    EXPECT_EQ(StepMessage(m_packet, -1, false), StepResult::EndReached);
}

TEST_F(NavigationTest, StatusAndTitleNameThePacketOnlyWhileOneIsOpen) {
    EXPECT_EQ(PacketStatusText(nullptr), "No packet loaded.");
    EXPECT_EQ(PacketStatusText(&m_packet), "Test BBS Town.  [01-02-2026, 10:30:00]");
    // Without a packet the path is ignored, even when one is passed.
    EXPECT_EQ(WindowTitle(nullptr, "/p/A.QWK"), "ZOR Mail/2");
    EXPECT_EQ(WindowTitle(&m_packet, "/p/A.QWK"), "ZOR Mail/2 - /p/A.QWK");
}

TEST_F(NavigationTest, StatusSaysWhatWasRepairedInControlDat) {
    // The repair text has no full stop of its own; the status adds it.
    m_packet.m_controlReport.repairs = {"line 11 is not a number and is read as 0"};
    EXPECT_EQ(PacketStatusText(&m_packet), "Test BBS Town.  [01-02-2026, 10:30:00]  CONTROL.DAT "
                                           "was repaired: line 11 is not a number and is read as "
                                           "0.");
}

TEST_F(NavigationTest, StatusSaysHowManyMessagesADamagedMessagesFileLost) {
    const std::string head = "Test BBS Town.  [01-02-2026, 10:30:00]";
    // The number counts messages missing altogether, and the flag says that the last one present
    // is cut short. Each has its own wording, and so has the combination of both.
    const std::pair<MessagesDamage, std::string> cases[] = {
        {{0, false}, head},
        {{14, false},
         head + "  MESSAGES.DAT is damaged: it ends before 14 messages that the "
                "index files name, and they are missing."},
        {{0, true},
         head + "  MESSAGES.DAT is damaged: it ends inside the last message, which "
                "is cut short; any messages after it are missing."},
        {{14, true},
         head + "  MESSAGES.DAT is damaged: it ends inside a message, which is cut "
                "short, and 14 messages after it that the index files name are "
                "missing."},
    };
    for (const auto& [damage, expected] : cases) {
        m_packet.m_damage = damage;
        EXPECT_EQ(PacketStatusText(&m_packet), expected);
    }
}

} // namespace
