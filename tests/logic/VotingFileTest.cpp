/*
 * Feeds voting text to ParseVotingText, and whole packets to Open, and checks the polls that come
 * out. PollSection and VoteSection build sections as text; the ParseVotingText tests join them and
 * look at tallies, limits and damaged input without a packet. VotingPacketTest writes a
 * MESSAGES.DAT whose header records sit at the blocks that the sections name, so its tests can
 * follow a poll from its offset through the conference index to GetHeader, FindPoll and the
 * displayed lines.
 */
#include "packet/VotingFile.h"

#include "PacketTestSupport.h"
#include "packet/HeadersFile.h"
#include "reading/MessageLayout.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace zor {
namespace {

using test::RawHeader;
using test::RawHeaderFields;

// A poll of three answers as Synchronet writes it, at the header in block 3.
std::string PollSection(const std::string& extra = "MaxVotes = 2\n") {
    // Offsets are hexadecimal bytes: 0x180 is 384, or 3 blocks of 128. `extra` goes in ahead of
    // the section's own keys, so a test can add keys or leave MaxVotes out.
    return "[180]\n[poll:<3.general@bbs>]\nUtf8 = false\n" + extra +
           "Comment0 = Which editor?\nPollAnswer0 = vi\nPollAnswer1 = emacs\n"
           "PollAnswer2 = nano\nSubject: Editors\nSender: Sysop\nConference: 1\n\n";
}

std::string VoteSection(int block, const std::string& id, const std::string& votes,
                        const std::string& poll = "<3.general@bbs>") {
    char offset[16];
    std::snprintf(offset, sizeof offset, "[%x]\n", block * 128);
    return std::string(offset) + "[vote:" + id + "]\nVotes = " + votes + "\nIn-Reply-To: " + poll +
           "\nSender: Someone\nConference: 1\n\n";
}

struct TallyCase {
    const char* m_name;
    std::vector<std::string> m_votes; // Votes = values, one vote each
    std::vector<std::int32_t> m_counts;
    // Votes that counted, not answers picked: 0x3 and 0x6 pick four answers in two ballots.
    std::int32_t m_ballots;
};

TEST(ParseVotingText, TalliesTheVotesOfThePacket) {
    // Bit n of a mask picks answer n. 0x7 picks three answers where two are allowed, so the whole
    // vote is dropped; 0x9 picks answers 0 and 3, and the missing answer 3 is passed over while
    // answer 0 still counts. 0x10000 is bit 16, past the sixteen answer places.
    const TallyCase cases[] = {
        {"one vote each", {"0x1", "0x2", "0x4", "0x1"}, {2, 1, 1}, 4},
        {"several answers in one vote", {"0x3", "0x6"}, {1, 2, 1}, 2},
        {"more answers than MaxVotes: not counted", {"0x7", "0x1"}, {1, 0, 0}, 1},
        {"an answer the poll lacks counts for nothing", {"0x8", "0x9"}, {1, 0, 0}, 1},
        {"no mask, or no number", {"0x0", "zz", "0x10000", ""}, {0, 0, 0}, 0},
        {"without 0x", {"4"}, {0, 0, 1}, 1},
    };
    for (const TallyCase& c : cases) {
        std::string text = PollSection();
        for (std::size_t i = 0; i < c.m_votes.size(); ++i) {
            text += VoteSection(int(10 + i), "<v" + std::to_string(i) + ">", c.m_votes[i]);
        }
        const std::vector<Poll> polls = ParseVotingText(text);
        ASSERT_EQ(polls.size(), 1u) << c.m_name;
        std::vector<std::int32_t> counts;
        for (const PollAnswer& answer : polls[0].m_answers) {
            // A poll has a fixed number of answer places; the blank ones are skipped so that three
            // counts remain to compare.
            if (!answer.m_text.empty()) {
                counts.push_back(answer.m_votes);
            }
        }
        EXPECT_EQ(counts, c.m_counts) << c.m_name;
        EXPECT_EQ(polls[0].m_ballots, c.m_ballots) << c.m_name;
    }
}

TEST(ParseVotingText, CountsNoVoteTwiceAndNoneForAnUnknownPoll) {
    // The second <v1> repeats an id and <v2> answers another poll, so only the first vote is left.
    // The close section finds its poll through In-Reply-To, and the repeated poll section must not
    // replace "vi" as answer 0.
    const std::string text = PollSection("") + VoteSection(10, "<v1>", "0x7") +
                             VoteSection(11, "<v1>", "0x1") +
                             VoteSection(12, "<v2>", "0x1", "<other@bbs>") +
                             "[close:<c1>]\nIn-Reply-To: <3.general@bbs>\n" +
                             "[poll:<3.general@bbs>]\nPollAnswer0 = a repeat\n";
    const std::vector<Poll> polls = ParseVotingText(text);
    ASSERT_EQ(polls.size(), 1u);
    const Poll& poll = polls[0];
    EXPECT_EQ(poll.m_block, 3);
    EXPECT_EQ(poll.m_answers[0].m_text, "vi");
    EXPECT_EQ(poll.m_comments, std::vector<std::string>{"Which editor?"});
    // Without MaxVotes a vote may pick every answer.
    EXPECT_EQ(poll.m_ballots, 1);
    EXPECT_EQ(poll.m_answers[2].m_votes, 1);
    EXPECT_TRUE(poll.m_closed);
}

TEST(ParseVotingText, DamagedTextIsIgnoredWhereItIsWrong) {
    const std::string huge(100000, 'x');
    // No offset line comes before <p>, so it has no block. The offset after it is wider than 32
    // bits and the long line that follows never closes its bracket, yet the vote behind them must
    // still count. The last string is given its length because it starts with a zero byte, where
    // it would otherwise end.
    const std::string text = "PollAnswer0 = before any section\n[poll:]\nPollAnswer0 = no id\n"
                             "[poll:<p>]\r\nPollAnswer99 = out of range\r\nPollAnswer-1 = x\r\n"
                             "PollAnswer0 = " +
                             huge +
                             "\r\nMaxVotes = 99999999999\r\n"
                             "[ffffffffff]\n[" +
                             huge + "\n[vote:<v>]\nVotes = 0x1\nIn-Reply-To: <p>\n" +
                             std::string("\0\xff\x01", 3);
    const std::vector<Poll> polls = ParseVotingText(text);
    ASSERT_EQ(polls.size(), 1u);
    EXPECT_EQ(polls[0].m_id, "<p>");
    EXPECT_EQ(polls[0].m_block, -1);
    EXPECT_LE(polls[0].m_answers[0].m_text.size(), 256u);
    EXPECT_EQ(polls[0].m_maxVotes, 0);
    EXPECT_EQ(polls[0].m_ballots, 1);
    // A file of nothing but polls keeps a bounded number.
    std::string many;
    for (int i = 0; i < 5000; ++i) {
        many += "[poll:<" + std::to_string(i) + ">]\n";
    }
    EXPECT_EQ(ParseVotingText(many).size(), 4096u);
    // Random bytes end somewhere, and every poll keeps its sixteen answer places.
    std::mt19937 random(20);
    for (int round = 0; round < 200; ++round) {
        std::string noise;
        for (int i = 0; i < 400; ++i) {
            // Single characters drawn from the parser's own keywords hit brackets and separators
            // often. The minus 1 leaves out the literal's closing zero byte, and the fixed seed
            // repeats the same noise on each run.
            const char pieces[] = "[]:=\n\r 0x1poll:vote:close:PollAnswer3MaxVotesIn-Reply-To<p>";
            noise += pieces[random() % (sizeof pieces - 1)];
        }
        for (const Poll& poll : ParseVotingText(noise)) {
            EXPECT_EQ(poll.m_answers.size(), std::size_t(MaxPollAnswers));
        }
    }
}

// A packet of one message, a poll record and two votes, as Synchronet packs them.
class VotingPacketTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home.Put("CONTROL.DAT", test::ControlText({{0, "Mail"}, {1, "General"}}));
        const auto record = [](const std::string& number, const std::string& subject) {
            return RawHeader({.status = 'V',
                              .number = number,
                              .subject = subject,
                              .blocks = "1",
                              .conference = 1});
        };
        // Block 0 is the first block, 1 the header of "Hello", 2 its text, and 3 to 5 the V
        // records. The offsets in the voting sections depend on this order.
        m_home.Put("MESSAGES.DAT", test::FirstBlock() +
                                       RawHeader({.number = "2", .conference = 1}) +
                                       test::TextBlock("Hello") + record("3", "Editors") +
                                       record("4", "Editors") + record("5", "Editors"));
    }

    test::PacketHome m_home;
};

TEST_F(VotingPacketTest, APollBecomesAMessageWithItsTallyAndVotesStayHidden) {
    m_home.Put("voting.dat",
               PollSection() + VoteSection(4, "<v1>", "0x1") + VoteSection(5, "<v2>", "0x3"));
    std::unique_ptr<Packet> packet;
    ASSERT_EQ(m_home.Open(packet), 0);
    const Conference& general = packet->m_conferences[FirstPacketConference + 1];
    // The index holds header block numbers: message 1 and poll 3 stay, while the vote records in 4
    // and 5 are left out and not counted.
    EXPECT_EQ(general.m_index, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(packet->m_messageCount, 2);
    const MessageHeader* poll = nullptr;
    ASSERT_EQ(GetHeader(*packet, FirstPacketConference + 1, 1, poll), 0);
    EXPECT_STREQ(poll->m_subject, "Editors");
    EXPECT_EQ(poll->m_status, ' ') << "a public message";
    ASSERT_NE(FindPoll(*packet, *poll), nullptr);
    const MessageHeader* plain = nullptr;
    ASSERT_EQ(GetHeader(*packet, FirstPacketConference + 1, 0, plain), 0);
    EXPECT_EQ(FindPoll(*packet, *plain), nullptr);
    // The display shows the tally under the (empty) text.
    MessageLayout layout;
    const std::string_view text = GetMessageText(*packet, *poll);
    LayoutMessageText(layout, nullptr, nullptr, text.data(), text.size(), false,
                      FindPoll(*packet, *poll)->m_shown);
    std::vector<std::string> lines;
    for (const DisplayLine& line : layout.m_lines) {
        lines.emplace_back(line.m_start, line.m_length);
    }
    // 0x1 and 0x3 both pick vi and only 0x3 picks emacs, which gives 2 and 1 from two votes.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"", "Which editor?", "Votes in this packet: 2",
                                        "     2   1. vi", "     1   2. emacs", "     0   3. nano",
                                        "A vote may pick up to 2 answers."}));
}

// The record's subject field holds 25 characters; VOTING.DAT gives the whole subject.
TEST_F(VotingPacketTest, APollShowsTheWholeSubjectOfVotingDat) {
    const struct {
        const char* m_name;
        std::string m_keys;
        // Code page 437 text: the two UTF-8 bytes C3 A9 come out as the single byte 82.
        std::string m_shown;
    } cases[] = {
        {"code page 437", "Subject: Editors, and which of them we use most\n",
         "Editors, and which of them we use most"},
        {"UTF-8", "Utf8 = true\nSubject: Editors \xC3\xA9t\xC3\xA9 and which of them we use\n",
         "Editors \x82t\x82 and which of them we use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_name);
        // The section now holds two Subject lines, the long one ahead of the "Subject: Editors"
        // that PollSection adds, and the first is the one expected.
        m_home.Put("voting.dat", PollSection(c.m_keys));
        std::unique_ptr<Packet> packet;
        ASSERT_EQ(m_home.Open(packet), 0);
        const MessageHeader* poll = nullptr;
        ASSERT_EQ(GetHeader(*packet, FirstPacketConference + 1, 1, poll), 0);
        EXPECT_EQ(GetLongFields(*packet, *poll).m_subject, c.m_shown);
        const MessageHeader* plain = nullptr;
        ASSERT_EQ(GetHeader(*packet, FirstPacketConference + 1, 0, plain), 0);
        EXPECT_EQ(GetLongFields(*packet, *plain).m_subject, FieldText(plain->m_subject));
    }
}

// The offsets are 0x100, 0x80 and 0x3180 bytes, which divided by 128 give blocks 2, 1 and 99.
TEST_F(VotingPacketTest, AnOffsetThatNamesNoRecordShowsNothing) {
    // Block 2 is the text of Text::ProgramMark, block 1 a message already, block 99 beyond the end.
    m_home.Put("VOTING.DAT", "[100]\n[poll:<a>]\nPollAnswer0 = x\n[80]\n[poll:<b>]\n"
                             "PollAnswer0 = y\n[3180]\n[poll:<c>]\nPollAnswer0 = z\n");
    std::unique_ptr<Packet> packet;
    ASSERT_EQ(m_home.Open(packet), 0);
    // Records 3 to 5 have status V but no poll names them, so they stay out of the index.
    EXPECT_EQ(packet->m_conferences[FirstPacketConference + 1].m_index,
              (std::vector<std::int32_t>{1}));
    ASSERT_EQ(packet->m_polls.size(), 1u);
    EXPECT_EQ(packet->m_polls[0].m_id, "<b>"); // a message of the packet may be a poll
    EXPECT_EQ(std::string(GetMessageText(*packet, *reinterpret_cast<const MessageHeader*>(
                                                      packet->m_messages.data() + 128))
                              .substr(0, 5)),
              "Hello");
}

} // namespace
} // namespace zor
