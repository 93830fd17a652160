// The compose path's logic: the initial header fields, the checks before a save, and the
// reply record built and stored from the fields and the text.
#include "compose/Compose.h"
#include "core/RawSettings.h"
#include "logic/ComposeTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zor::test {
namespace {

using testing::ElementsAre;

constexpr int MainBoard = 2; // index of the first packet conference

// Main Board (number 7): a thread "Lunch" at positions 0 to 2, then another subject.
std::unique_ptr<Packet> ThreadPacket() {
    std::vector<TestMessage> messages(4);
    const struct {
        const char *subject, *from, *to;
    } rows[] = {{"Lunch", "BOB", "ALL"},
                {"RE: Lunch", "ALICE", "BOB"},
                {"Lunch", "Al", "CAROL"},
                {"Other", "DAVE", "EVE"}};
    // The messages are numbered from 100, so the one at position 1 is number 101.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        messages[i] = {rows[i].subject, std::to_string(100 + i), rows[i].from, rows[i].to};
    }
    auto packet = BuildPacket({{7, "Main Board", messages}, {8, "Tech", {}}});
    packet->m_bbs.m_userName = "ANNE-MARIE SMITH";
    packet->m_bbs.m_bbsId = "TESTBBS";
    // The index holds block numbers, so each is multiplied by the block size to reach the header's
    // bytes. The conference number written there is 7, the packet's own number, while MainBoard is
    // the position 2 in the list of conferences.
    for (std::int32_t block : packet->m_conferences[MainBoard].m_index) {
        reinterpret_cast<MessageHeader*>(&packet->m_messages[std::size_t(block) * BlockSize])
            ->SetConferenceNumber(7);
    }
    // The current message is ALICE's answer to BOB, which the reply tests count on.
    packet->m_currentConference = MainBoard;
    packet->m_currentPosition = 1;
    return packet;
}

// Uses EXPECT because the fatal ASSERT macros work only in functions that return void. A failed
// lookup is reported, and the pointer stays null if none was set.
const MessageHeader* Current(Packet& packet) {
    MessageHeader* header = nullptr;
    EXPECT_EQ(GetCurrentHeader(packet, header), 0);
    return header;
}

using ComposeFieldsTest = ComposeTest;

TEST_F(ComposeFieldsTest, ReplyTakesTheAnsweredAuthorSubjectAndConference) {
    auto packet = ThreadPacket();
    // The last argument is 0 for a new message or a reply and 1 for editing a stored reply.
    const ComposeRequest request =
        MakeComposeRequest(*packet, nullptr, Current(*packet), "Reply To Message", 0);
    const HeaderFieldValues values = ComputeHeaderFields(*packet, request, true);
    ASSERT_TRUE(values.filled);
    EXPECT_EQ(values.to, "ALICE");
    EXPECT_EQ(values.from, "Anne-marie Smith");
    EXPECT_EQ(values.subject, "RE: Lunch");
    // This is the position in the list, not the conference number 7.
    EXPECT_EQ(values.conference, MainBoard);
    EXPECT_EQ(values.conferenceName, "Main Board");
    ASSERT_EQ(values.conferences.size(), 2u)
        << "the personal and replies conferences are not offered";
    EXPECT_EQ(values.conferences[0].name, "Main Board");
    EXPECT_EQ(values.conferences[1].index, MainBoard + 1);
}

TEST_F(ComposeFieldsTest, ToListHoldsTheThreadsNamesOnlyUnderASubjectOrder) {
    auto packet = ThreadPacket();
    // The last argument of ComputeHeaderFields tells whether messages are ordered by subject.
    // Authors and addressees of the thread are both gathered, sorted and listed once: BOB wrote
    // one message and received another.
    const ComposeRequest request = MakeComposeRequest(*packet, nullptr, Current(*packet), "", 0);
    // "Al" and "ALL" are left out: "All" begins with them; DAVE is outside the thread.
    EXPECT_THAT(ComputeHeaderFields(*packet, request, true).toList,
                ElementsAre("ALICE", "All", "BOB", "CAROL"));
    EXPECT_THAT(ComputeHeaderFields(*packet, request, false).toList, ElementsAre("All"));
}

TEST_F(ComposeFieldsTest, PrivateIsPreCheckedForPrivateMessagesOnly) {
    auto packet = ThreadPacket();
    for (const auto& [status, isPrivate] :
         {std::pair{'+', true}, {'*', true}, {'-', false}, {' ', false}}) {
        ComposeRequest request = MakeComposeRequest(*packet, nullptr, Current(*packet), "", 0);
        // Set once the request is complete, so it is ComputeHeaderFields that has to read the
        // status.
        request.message->m_status = status;
        EXPECT_EQ(ComputeHeaderFields(*packet, request, false).isPrivate, isPrivate) << status;
    }
}

// The same message as in the reply test, but with the edit argument set: its To and From stay as
// they are instead of the author becoming the addressee.
TEST_F(ComposeFieldsTest, EditKeepsTheRepliesOwnNames) {
    auto packet = ThreadPacket();
    const ComposeRequest request = MakeComposeRequest(*packet, nullptr, Current(*packet), "", 1);
    const HeaderFieldValues values = ComputeHeaderFields(*packet, request, false);
    EXPECT_EQ(values.to, "BOB");
    EXPECT_EQ(values.from, "ALICE");
}

// Written in the personal or replies conference, a new message goes to the conference of the
// current message, else to the packet's first; never to the personal or replies conference.
TEST_F(ComposeFieldsTest, NewMessageOutsideAConferenceOfItsOwnProposesARealOne) {
    constexpr int Tech = MainBoard + 1;
    const struct {
        const char* name;
        int conference;
        std::int32_t position;
        std::uint16_t messageConference;
        int proposed;
    } cases[] = {
        {"personal, a message of Tech", PersonalConference, 0, 8, Tech},
        {"personal, no current message", PersonalConference, -1, 8, MainBoard},
        {"personal, a message of no listed conference", PersonalConference, 0, 99, MainBoard},
        {"replies, a reply to Tech", RepliesConference, 0, 8, Tech},
        {"no current conference", -1, -1, 8, MainBoard},
    };
    for (const auto& c : cases) {
        // Each case changes headers and indexes, so it starts from a packet of its own.
        auto packet = ThreadPacket();
        // The personal conference lists the last Main Board message; the store holds a reply.
        const std::int32_t block = packet->m_conferences[MainBoard].m_index[3];
        packet->m_conferences[PersonalConference].m_index = {block};
        // The number decides the outcome: 8 belongs to Tech, which is proposed, while 99 is in no
        // conference of the packet and leads back to Main Board.
        reinterpret_cast<MessageHeader*>(&packet->m_messages[std::size_t(block) * BlockSize])
            ->SetConferenceNumber(c.messageConference);
        // A reply store of a single block, just a header with no text; the index entry 0 below
        // points at it.
        packet->m_replies.assign(BlockSize, '\0');
        auto& reply = *reinterpret_cast<MessageHeader*>(packet->m_replies.data());
        WriteHeader(reply, {});
        // Set after WriteHeader, so that filling in the header cannot undo it.
        reply.SetConferenceNumber(c.messageConference);
        packet->m_conferences[RepliesConference].m_index = {0};
        packet->m_currentConference = static_cast<std::int16_t>(c.conference);
        packet->m_currentPosition = c.position;

        const HeaderFieldValues values = ComputeHeaderFields(
            *packet, MakeComposeRequest(*packet, nullptr, nullptr, "", 0), true);
        EXPECT_EQ(values.conference, c.proposed) << c.name;
        EXPECT_EQ(values.conferenceName, packet->m_conferences[std::size_t(c.proposed)].m_name)
            << c.name;
        // Without a message to answer there is no thread to take names from, even with the subject
        // order on.
        EXPECT_THAT(values.toList, ElementsAre("All")) << c.name;
    }
}

// A single lower-case letter leaves the whole name untouched. Only a blank starts a new word, so
// the letter after the hyphen becomes small, and double blanks are kept.
TEST(UserName, UpperCaseNamesAreWordCased) {
    const std::pair<const char*, const char*> cases[] = {
        {"ANNE-MARIE SMITH", "Anne-marie Smith"},
        {"JOHN  SMITH", "John  Smith"},
        {"Anne SMITH", "Anne SMITH"},
        {"", ""},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(FormatUserName(name), shown) << name;
    }
}

// The fields are checked in the order From, To, Subject, conference, and only the first gap is
// reported. No value means that all are filled in. The personal and replies conferences count as
// missing, since a reply cannot be sent to them.
TEST(HeaderFieldCheck, FirstMissingFieldNamesItsMessage) {
    EXPECT_EQ(CheckHeaderFields("", "", "", -1), Text::FromFieldMissing);
    EXPECT_EQ(CheckHeaderFields("Me", "", "", -1), Text::ToFieldMissing);
    EXPECT_EQ(CheckHeaderFields("Me", "You", "", -1), Text::SubjectFieldMissing);
    for (const int conference : {-1, PersonalConference, RepliesConference}) {
        EXPECT_EQ(CheckHeaderFields("Me", "You", "Hi", conference), Text::ConferenceMissing)
            << conference;
    }
    EXPECT_EQ(CheckHeaderFields("Me", "You", "Hi", MainBoard), std::nullopt);
}

// Stores replies through BuildReplyBlock and reads them back from the replies conference of the
// same packet. Each test starts with a fresh ThreadPacket, whose replies conference is empty.
class ReplyBlockTest : public ComposeTest {
protected:
    void SetUp() override {
        SetToggles(Toggle::SaveWindowSettings); // no formatting, no taglines
        m_packet = ThreadPacket();
    }
    // The environment belongs to the whole process, so a value set by one test would change the
    // fill in later ones.
    void TearDown() override { ::unsetenv("ZORNULLPAD"); }

    bool Store(const std::string& text, const ComposeRequest& request, bool isPrivate = false) {
        ReplyFields fields{"Me", "You", "Hi", "", isPrivate, MainBoard};
        return BuildReplyBlock(*m_packet, fields, request, text);
    }
    ComposeRequest NewMessage() { return MakeComposeRequest(*m_packet, nullptr, nullptr, "", 0); }
    // The lookup is only expected to succeed and the pointer is followed regardless, so the
    // position must exist.
    const MessageHeader& Reply(std::int32_t position) {
        const MessageHeader* header = nullptr;
        EXPECT_EQ(GetHeader(*m_packet, RepliesConference, position, header), 0);
        return *header;
    }
    // The block count includes the header, hence the minus one: 3 blocks give 256 bytes of text
    // with the fill. The explicit length keeps NUL bytes in the result.
    std::string ReplyText(std::int32_t position) {
        const MessageHeader& header = Reply(position);
        return std::string(header.Body(), std::size_t(header.BlockCount() - 1) * BlockSize);
    }
    std::int32_t ReplyCount() {
        std::int32_t count = 0;
        GetMessageCount(*m_packet, RepliesConference, count);
        return count;
    }

    std::unique_ptr<Packet> m_packet;
};

TEST_F(ReplyBlockTest, TextOfOneWholeBlockIsFollowedByABlockOfFill) {
    ASSERT_TRUE(Store(std::string(128, 'x'), NewMessage(), true));
    const MessageHeader& header = Reply(0);
    // One block for the header, one for the text and one of fill, although the text ends exactly
    // at the block's edge.
    EXPECT_EQ(header.BlockCount(), 3);
    EXPECT_EQ(ReplyText(0), std::string(128, 'x') + std::string(128, ' '));
    EXPECT_EQ(header.m_status, '*');
    // In a reply the number field carries the conference number as text: position 2 in the list is
    // conference 7.
    EXPECT_STREQ(header.m_number, "7");
    EXPECT_EQ(header.ConferenceNumber(), 7);
    EXPECT_STREQ(header.m_to, "You");
    EXPECT_STREQ(header.m_from, "Me");
    EXPECT_STREQ(header.m_subject, "Hi");
    EXPECT_STREQ(header.m_reference, "");
    // Only the lengths are checked, because the values come from the clock.
    EXPECT_EQ(std::strlen(header.m_date), 8u);
    EXPECT_EQ(std::strlen(header.m_time), 5u);
}

TEST_F(ReplyBlockTest, NullPadFillsWithNulBytes) {
    ::setenv("ZORNULLPAD", "", 1);
    // An empty value is enough to switch the fill. The 5 characters and 123 NUL bytes make up one
    // block of 128.
    ASSERT_TRUE(Store("short", NewMessage()));
    EXPECT_EQ(ReplyText(0), "short" + std::string(123, '\0'));
}

TEST_F(ReplyBlockTest, EmptyTextOrNoConferenceOfThePacketStoresNothing) {
    EXPECT_FALSE(Store("", NewMessage()));
    // None, unknown, and the personal (65535) and replies (65534) conferences.
    for (const int conference : {-1, 99, PersonalConference, RepliesConference}) {
        ReplyFields fields{"Me", "You", "Hi", "", false, conference};
        EXPECT_FALSE(BuildReplyBlock(*m_packet, fields, NewMessage(), "text")) << conference;
    }
    // The refused attempts must not leave a partial record behind either.
    EXPECT_EQ(ReplyCount(), 0);
}

TEST_F(ReplyBlockTest, ReplyRefersToTheAnsweredMessage) {
    ASSERT_TRUE(Store("text", MakeComposeRequest(*m_packet, nullptr, Current(*m_packet), "", 0)));
    // The answered message is the one at position 1, number 101.
    EXPECT_STREQ(Reply(0).m_reference, "101");
}

TEST_F(ReplyBlockTest, UpperCaseOptionFoldsCodePage437LettersToo) {
    WriteIntOption("Quoting", 1 | 0x100);
    // Jos\x82 (e-acute), M\x81ller (u-diaeresis), \x83 (a-circumflex, no capital here).
    ReplyFields fields{"Jos\x82",
                       "M\x81ller",
                       "Gr\x83"
                       "ce \xE5",
                       "",
                       false,
                       MainBoard};
    ASSERT_TRUE(BuildReplyBlock(*m_packet, fields, NewMessage(), "body \x82"));
    EXPECT_STREQ(Reply(0).m_from, "JOS\x90");
    EXPECT_STREQ(Reply(0).m_to, "M\x9ALLER");
    EXPECT_STREQ(Reply(0).m_subject, "GR\x83"
                                     "CE \xE4");
    // Only the header fields are folded; the body keeps its small letters.
    EXPECT_EQ(ReplyText(0).substr(0, 6), "body \x82");
}

TEST_F(ReplyBlockTest, EditReplacesExactlyTheEditedReplyOnceTheNewOneIsStored) {
    for (const char* text : {"first", "second", "third"}) {
        ASSERT_TRUE(Store(text, NewMessage()));
    }
    // A reference that no other reply has, to show later that the edited record takes it over from
    // the old one.
    PutText(const_cast<MessageHeader&>(Reply(1)).m_reference, "55");
    const ComposeRequest edit = MakeComposeRequest(*m_packet, nullptr, &Reply(1), "", 1);
    // The reader stands on the third reply; the edited one is found by its contents.
    ASSERT_EQ(SelectConference(*m_packet, RepliesConference), 0);
    ASSERT_EQ(SelectMessage(*m_packet, 2), 0);

    // A failed save must leave the old reply in place, so it may be removed only after the new one
    // is stored.
    EXPECT_FALSE(Store("", edit));
    ASSERT_EQ(ReplyCount(), 3);
    EXPECT_EQ(ReplyText(1).substr(0, 6), "second");

    ASSERT_TRUE(Store("edited", edit));
    ASSERT_EQ(ReplyCount(), 3);
    EXPECT_EQ(ReplyText(0).substr(0, 5), "first");
    // The new reply is added at the end and the old one taken out of the middle, so "third" moves
    // up to position 1. The reader's position goes from 2 to 1 with it.
    EXPECT_EQ(ReplyText(1).substr(0, 5), "third");
    EXPECT_EQ(ReplyText(2).substr(0, 6), "edited");
    EXPECT_STREQ(Reply(2).m_reference, "55");
    EXPECT_EQ(m_packet->m_currentPosition, 1) << "still on the third reply";
}

// Auto-format wraps a line longer than the width but keeps every line end the user typed.
TEST_F(ReplyBlockTest, AutoFormatWrapsALongLineAndKeepsTheLinesTypedAfterIt) {
    SetToggles(Toggle::SaveWindowSettings | Toggle::AutoFormatReplies);
    WriteIntOption("Reply Line Length", 10);
    // With a width of 10 the first line breaks after "aaaa bbbb", which is 9 characters. "dd" and
    // "ee" would fit on one line together but stay apart, and the empty line survives as two E3 in
    // a row.
    ASSERT_TRUE(Store("aaaa bbbb cccc\ndd\nee\n\nff", NewMessage()));
    EXPECT_EQ(ReplyText(0).substr(0, 24), "aaaa bbbb\xE3"
                                          "cccc\xE3"
                                          "dd\xE3"
                                          "ee\xE3\xE3"
                                          "ff");
}

} // namespace
} // namespace zor::test
