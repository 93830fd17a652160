/*
 * Checks how a message header is turned into the texts and flags shown for it, and how the
 * position counter reads. The fixture installs fixed national settings, writes a small packet to
 * disk, opens it and selects its first conference; its tests then select a message, fetch the
 * current header and fill the fields from both. The packet carries a current position between
 * these calls, so selecting has to come before fetching. Two further tests build their packets
 * with BuildPacket instead, to control the number fields and to add a reply.
 */
#include "packet/HeaderFields.h"

#include "PacketTestSupport.h"
#include "platform/National.h"
#include "support/PacketBuilder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

using namespace zor;
using namespace zor::test;

namespace {

// One message to the user, one private and received, one with a broken block count.
class HeaderFieldsTest : public ::testing::Test {
protected:
    // The expected date text "02.01.2026, 10:30" rests on these settings, so they are fixed here
    // rather than taken from the machine the test runs on.
    void SetUp() override {
        m_national.dateOrder = 1;
        m_national.dateSeparator = ".";
        m_national.hours24 = true;
        m_national.timeSeparator = ":";
        SetNationalSettingsForTest(&m_national);
        m_home.Put("CONTROL.DAT", ControlText({{0, "Main"}}));
        // A block count includes the header itself: message 1 says "2" for its header and one text
        // block, while messages 2 and 3 say "1" and have no text. The tests expect '*' to read as
        // private but not received, and '-' as received but not private.
        m_home.Put("MESSAGES.DAT", FirstBlock() +
                                       RawHeader({.number = "1",
                                                  .to = "demo user",
                                                  .from = "Jane Doe",
                                                  .subject = "Greetings",
                                                  .blocks = "2"}) +
                                       TextBlock() +
                                       RawHeader({.status = '*', .number = "2", .blocks = "1"}) +
                                       RawHeader({.status = '-', .number = "3", .blocks = "1"}));
        ASSERT_EQ(m_home.Open(m_packet), 0);
        ASSERT_EQ(SelectConference(*m_packet, FirstPacketConference), 0);
    }
    // The installed pointer refers to a member of the fixture, so it is taken back before that
    // member is destroyed.
    void TearDown() override { SetNationalSettingsForTest(nullptr); }

    // Selects the message as a side effect, so later calls that work on the current message refer
    // to it. EXPECT is used because ASSERT needs a function that returns void.
    HeaderFields FieldsAt(std::int32_t position) {
        EXPECT_EQ(SelectMessage(*m_packet, position), 0);
        const MessageHeader* header = nullptr;
        EXPECT_EQ(GetCurrentHeader(*m_packet, header), 0);
        HeaderFields fields;
        EXPECT_EQ(FillHeaderFields(*m_packet, *header, fields), 0);
        return fields;
    }

    NationalSettings m_national;
    PacketHome m_home;
    // Declared after m_home and therefore destroyed before it, while the packet's folder still
    // exists.
    std::unique_ptr<Packet> m_packet;
};

TEST_F(HeaderFieldsTest, FillsTheFieldsAndFlagsOfAMessage) {
    const HeaderFields first = FieldsAt(0);
    EXPECT_EQ(first.m_to, "demo user");
    EXPECT_TRUE(first.m_toYou); // letter case does not matter
    EXPECT_FALSE(first.m_private);
    EXPECT_EQ(first.m_from, "Jane Doe");
    EXPECT_EQ(first.m_subject, "Greetings");
    EXPECT_EQ(first.m_date, "02.01.2026, 10:30");
    EXPECT_EQ(first.m_number, "1");
    EXPECT_EQ(first.m_reference, "0");
    EXPECT_EQ(first.m_received, "No");
    EXPECT_EQ(first.m_conference, "Main");

    const HeaderFields second = FieldsAt(1);
    EXPECT_FALSE(second.m_toYou);
    EXPECT_TRUE(second.m_private);
    EXPECT_EQ(second.m_received, "No");

    const HeaderFields third = FieldsAt(2);
    EXPECT_FALSE(third.m_private);
    EXPECT_EQ(third.m_received, "Yes");
}

// Filling the fields does not mark the message itself. The first call leaves message 0 selected,
// MarkRead with -1, -1 then marks that message, and the next fill reports it.
TEST_F(HeaderFieldsTest, ReadFlagIsTheMarkBeforeThisShowing) {
    EXPECT_FALSE(FieldsAt(0).m_read);
    ASSERT_EQ(MarkRead(*m_packet, -1, -1, 1), 0);
    EXPECT_TRUE(FieldsAt(0).m_read);
}

TEST_F(HeaderFieldsTest, HeaderWithoutBlocksOrWithNegativeNumberIsNotShown) {
    MessageHeader* header = nullptr;
    ASSERT_EQ(SelectMessage(*m_packet, 0), 0);
    ASSERT_EQ(GetCurrentHeader(*m_packet, header), 0);
    HeaderFields fields;
    // A marker value: it must survive every refused fill below, which shows that a failure leaves
    // the caller's fields alone.
    fields.m_to = "previous";
    for (const char* blocks : {"", "0", "-3"}) {
        // The count is changed in a copy, so the packet's own header stays valid for the next
        // round.
        MessageHeader copy = *header;
        std::snprintf(copy.m_blocks, sizeof copy.m_blocks, "%s", blocks);
        EXPECT_EQ(FillHeaderFields(*m_packet, copy, fields), -1) << blocks;
    }
    MessageHeader negative = *header;
    std::snprintf(negative.m_number, sizeof negative.m_number, "-5");
    EXPECT_EQ(FillHeaderFields(*m_packet, negative, fields), -1);
    EXPECT_EQ(fields.m_to, "previous");
}

// Boards that right-justify the numbers: the header box shows them without the blanks.
TEST(HeaderFields, NumberAndReferenceShowWithoutLeadingBlanks) {
    // Three blanks and four digits; the reference below has five blanks and three digits. Both
    // must lose just the blanks.
    auto packet = BuildPacket({{7, "General", {TestMessage{.number = "   4711"}}}});
    ASSERT_EQ(SelectConference(*packet, FirstPacketConference), 0);
    ASSERT_EQ(SelectMessage(*packet, 0), 0);
    const MessageHeader* current = nullptr;
    ASSERT_EQ(GetCurrentHeader(*packet, current), 0);
    MessageHeader header = *current;
    std::snprintf(header.m_reference, sizeof header.m_reference, "     815");
    HeaderFields fields;
    ASSERT_EQ(FillHeaderFields(*packet, header, fields), 0);
    EXPECT_EQ(fields.m_number, "4711");
    EXPECT_EQ(fields.m_reference, "815");
}

// A reply's number field holds the number of its conference, not a message number.
TEST(ReplyHeaderFields, ShowNoNumber) {
    // The reply is addressed to conference 7 through its number field. It must show an empty
    // number, while the packet message, filled into the same object afterwards, shows "1".
    auto packet = BuildPacket({{7, "General", NumberedMessages(1)}}, {{.number = "7"}});
    HeaderFields fields;
    const MessageHeader* header = nullptr;
    for (const auto& [conference, number] :
         {std::pair{RepliesConference, ""}, std::pair{FirstPacketConference, "1"}}) {
        ASSERT_EQ(SelectConference(*packet, conference), 0);
        ASSERT_EQ(SelectMessage(*packet, 0), 0);
        ASSERT_EQ(GetCurrentHeader(*packet, header), 0);
        ASSERT_EQ(FillHeaderFields(*packet, *header, fields), 0);
        EXPECT_EQ(fields.m_number, number) << conference;
    }
}

// Positions count from 0 and the text from 1, so position 1 of three messages reads "Message 2 of
// 3". A null packet and position -1 both give "No Message".
TEST_F(HeaderFieldsTest, CounterShowsThePositionInTheConference) {
    EXPECT_EQ(MessageCounterText(nullptr), "No Message");
    ASSERT_EQ(SelectMessage(*m_packet, 1), 0);
    EXPECT_EQ(MessageCounterText(m_packet.get()), "Message 2 of 3");
    m_packet->m_currentPosition = -1;
    EXPECT_EQ(MessageCounterText(m_packet.get()), "No Message");
}

} // namespace
