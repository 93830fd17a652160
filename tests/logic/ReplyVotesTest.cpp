/*
 * Tests how votes and new polls are kept among the replies, packed into the reply packet and read
 * back. The fixture writes a small packet with one text message and one poll, casts votes through
 * the packet functions and looks at the outcome from two sides: through the store's own readers,
 * and through a separate reader of message blocks and VOTING.DAT defined here, so that a mistake
 * shared by the program's writer and reader still shows. Votes need an open packet, and packing
 * comes before closing. Tests that open the packet a second time call SetUp first to put its files
 * back.
 */
#include "packet/ReplyVotes.h"

#include "PacketTestSupport.h"
#include "core/RecoveryFiles.h"
#include "packet/MessageFile.h"
#include "packet/ReplyStore.h"
#include "packet/VotingFile.h"

#include <bit>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <strings.h>

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::RawHeader;

constexpr int General = FirstPacketConference + 1; // conference 1

// Reads in binary, so line ends and bytes above 127 arrive unchanged. A file that cannot be opened
// gives an empty string, not an error.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A poll of three answers at block 3, as the board packs it.
std::string PollSection(const std::string& extra = "MaxVotes = 2\n") {
    // The section named by the offset has no keys, and the one after it holds the poll. The name
    // is the byte offset of the header in hex: 3 * 128 = 384 = 0x180, where SetUp places the 'V'
    // header. The extra lines come first among the poll's keys.
    return "[180]\n[poll:<3.general@bbs>]\n" + extra +
           "PollAnswer0 = vi\nPollAnswer1 = emacs\nPollAnswer2 = nano\n"
           "Subject: Editors\nSender: Sysop\nConference: 1\n\n";
}

// A vote the packet carries, on the message with that Message-ID.
std::string MessageVote(int block, const std::string& key, const std::string& sender) {
    char offset[16];
    // Block 4 gives 4 * 128 = 512, so the section is [200] and the vote's id is <v4>. Two calls
    // with the same block make two votes with one id, which the counting test relies on. Eight hex
    // digits, two brackets, the line feed and the closing zero need 12 bytes.
    std::snprintf(offset, sizeof offset, "[%x]\n", block * 128);
    return std::string(offset) + "[vote:<v" + std::to_string(block) + ">]\n" + key +
           " = true\nIn-Reply-To: <2.general@bbs>\nSender: " + sender + "\nConference: 1\n\n";
}

// A reply as the editor stores it.
std::string Reply(const std::string& text) {
    std::string record = RawHeader({.number = "1",
                                    .to = "Sysop",
                                    .from = "DEMO USER",
                                    .subject = "Re: Hello",
                                    .blocks = "2",
                                    .conference = 1});
    NormaliseHeader(record.data());
    // 0xE3 ends a line in a QWK message. Blanks fill the second block, so the record's length
    // agrees with the block count of 2 in its header. Text and line end together must fit one
    // block, or resize would cut them.
    record += text + '\xE3';
    record.resize(2 * BlockSize, ' ');
    return record;
}

// One section of VOTING.DAT as the board reads it: its name and keys, in file order.
struct Section {
    std::string m_name;
    std::map<std::string, std::string> m_keys; // lower-case key: the ini reader ignores case
};

// The sections stay in a vector because their order carries meaning: the vote for an offset is the
// section that comes next. Lines before the first section and lines without a separator are
// skipped.
std::vector<Section> ReadSections(const std::string& text) {
    std::vector<Section> sections;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a line feed runs to the end of the text; the next start is then size
        // + 1, which ends the loop.
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        // Splits at the first colon or equals sign, so later ones stay in the value: "In-Reply-To:
        // <2.general@bbs>" gives in-reply-to and <2.general@bbs>, "Upvote = true" gives upvote and
        // true.
        const std::size_t split = line.find_first_of(":=");
        if (split == std::string::npos || sections.empty()) {
            continue;
        }
        std::string key = line.substr(0, split);
        std::string value = line.substr(split + 1);
        // If the key is nothing but blanks, find_last_not_of gives npos, and npos + 1 wraps to 0,
        // so the whole key goes. In the same way a blank value is erased up to npos and ends up
        // empty.
        key.erase(key.find_last_not_of(' ') + 1);
        value.erase(0, value.find_first_not_of(' '));
        for (char& c : key) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        // emplace keeps the first of two equal keys in a section.
        sections.back().m_keys.emplace(key, value);
    }
    return sections;
}

// What the board makes of a REP: each message header in turn, a vote header ('V', one
// block) with the section that follows the empty one named by its offset.
struct BoardRecord {
    char m_status = 0;
    long m_conference = 0; // the number field, which the board reads as the conference
    std::string m_subject;
    Section m_section; // votes and polls only
    // Stays false when no section bears the offset's name, as well as when that section has keys
    // of its own.
    bool m_emptyOffsetSection = false;
};

std::vector<BoardRecord> ReadAsTheBoard(const std::string& msg, const std::string& voting) {
    const std::vector<Section> sections = ReadSections(voting);
    std::vector<BoardRecord> records;
    // The first block is no message header and is passed over. The condition asks for a whole
    // block, so a shorter rest at the end is left alone.
    for (std::size_t at = BlockSize; at + BlockSize <= msg.size();) {
        const std::string block = msg.substr(at, BlockSize);
        // The count stands in six characters from byte 116 and includes the header itself: 2 means
        // a header and one block of text.
        const int blocks = std::atoi(block.substr(116, 6).c_str());
        // atol skips leading blanks and stops at the first character that is no digit, so the
        // number field needs no cutting out.
        BoardRecord record{block[0], std::atol(block.c_str() + 1), block.substr(71, 25), {}, false};
        if (block[0] == 'V' && blocks == 1) {
            char name[32];
            std::snprintf(name, sizeof name, "%zx", at);
            // Ends one short of the last section, because a match at i is answered by section i +
            // 1. A header at byte 384 looks for the name 180.
            for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
                if (strcasecmp(sections[i].m_name.c_str(), name) == 0) {
                    record.m_section = sections[i + 1];
                    record.m_emptyOffsetSection = sections[i].m_keys.empty();
                }
            }
        }
        records.push_back(record);
        // Moves on by at least one block, so a header whose count is 0 or unreadable cannot keep
        // the loop in place.
        at += std::size_t(std::max(blocks, 1)) * BlockSize;
    }
    return records;
}

// Writes a packet to disk whose conference 1 holds a text message and a poll. Opening is left to
// the test, so that it can replace HEADERS.DAT or VOTING.DAT beforehand. Positions count from 0:
// Message(0) is the text message and Message(1) the poll.
class ReplyVotesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home.Put("CONTROL.DAT", test::ControlText({{0, "Mail"}, {1, "General"}}));
        // The section names in HEADERS.DAT and VOTING.DAT follow from this order: the first block
        // at 0, the message header at 0x80, its text at 0x100 and the poll's header at 0x180. A
        // block added or taken out here shifts what comes after it, and those names must change
        // too.
        m_home.Put("MESSAGES.DAT", test::FirstBlock() +
                                       RawHeader({.number = "2", .conference = 1}) +
                                       test::TextBlock("Hello") +
                                       RawHeader({.status = 'V',
                                                  .number = "3",
                                                  .subject = "Editors",
                                                  .blocks = "1",
                                                  .conference = 1}));
        m_home.Put("HEADERS.DAT", "[80]\nMessage-ID: <2.general@bbs>\n[180]\n"
                                  "Message-ID: <3.general@bbs>\n");
        m_home.Put("VOTING.DAT", PollSection());
    }

    void Open() { ASSERT_EQ(m_home.Open(m_packet), 0); }
    // EXPECT is used because ASSERT returns without a value and so compiles only in a void
    // function.
    const MessageHeader& Message(std::int32_t position) {
        const MessageHeader* header = nullptr;
        EXPECT_EQ(GetHeader(*m_packet, General, position, header), 0);
        return *header;
    }
    // Needs an open packet whose VOTING.DAT holds the poll, since the result of FindPoll is
    // dereferenced directly.
    const Poll& ThePoll() { return *FindPoll(*m_packet, Message(1)); }

    // Walks the replies conference in stored order. An ordinary reply is in the list as well, with
    // the kind None, so an index here is also the position that KillStored takes.
    std::vector<StoredVote> StoredVotes() {
        std::vector<StoredVote> votes;
        const auto count = std::int32_t(m_packet->m_conferences[RepliesConference].m_index.size());
        for (std::int32_t i = 0; i < count; ++i) {
            const MessageHeader* header = nullptr;
            EXPECT_EQ(GetHeader(*m_packet, RepliesConference, i, header), 0);
            votes.push_back(StoredVoteOf(*m_packet, *header));
        }
        return votes;
    }
    // KillReply acts on the selected message, so the conference and then the message have to be
    // selected first.
    void KillStored(std::int32_t position) {
        ASSERT_EQ(SelectConference(*m_packet, RepliesConference), 0);
        ASSERT_EQ(SelectMessage(*m_packet, position), 0);
        ASSERT_EQ(KillReply(*m_packet), 0);
    }
    std::vector<Text> Shown() const {
        std::vector<Text> shown;
        for (const MessageBoxRequest& request : m_home.Messages()) {
            shown.push_back(request.id);
        }
        return shown;
    }
    fs::path Rep() const { return fs::path(GetReplyDirectory(*m_packet)) / "TESTBBS.REP"; }

    // A reply, a vote in the poll killed and cast again, an up-vote and a new poll.
    void StoreTheSet() {
        // The tests depend on the order this leaves. First come the reply at 0, the poll vote at 1
        // and the up-vote at 2. Killing 1 moves the up-vote to 1, and the second poll vote and the
        // new poll then take 2 and 3.
        const std::string reply = Reply("first");
        ASSERT_EQ(AddReply(*m_packet, std::span<const char>(reply.data(), reply.size())), 0);
        ASSERT_EQ(VoteInPoll(*m_packet, ThePoll(), 0x2), 0);
        ASSERT_EQ(VoteOnMessage(*m_packet, Message(0), true), 0);
        // Read before the kill, because afterwards position 1 belongs to the up-vote.
        m_killedId = StoredVotes()[1].m_id;
        KillStored(1);
        // 0x5 sets bits 0 and 2, the answers vi and nano: two picks, as many as the poll's
        // MaxVotes permits.
        ASSERT_EQ(VoteInPoll(*m_packet, ThePoll(), 0x5), 0);
        // The 2 and the 1 after the answers reach VOTING.DAT as MaxVotes and Results.
        ASSERT_EQ(
            PostPoll(*m_packet, {"Tabs or spaces?", {"tabs", "spaces", "both"}, 2, 1, General}), 0);
    }

    test::PacketHome m_home;
    // Declared after m_home and therefore destroyed before it.
    std::unique_ptr<Packet> m_packet;
    std::string m_killedId;
};

TEST_F(ReplyVotesTest, PackedVotesAreReadByTheBoardAtTheirOffsets) {
    Open();
    StoreTheSet();
    // The kill has to reach the recovery file by itself, before anything is packed.
    EXPECT_EQ(Slurp(RecoveryFilePath("TESTBBS")).find(m_killedId), std::string::npos);
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);
    const std::string msg = test::UnzippedMember(Rep(), "TESTBBS.MSG");
    const std::string voting = test::UnzippedMember(Rep(), "VOTING.DAT");
    ASSERT_FALSE(msg.empty());
    EXPECT_EQ(voting.find(m_killedId), std::string::npos) << "a killed vote is not sent";

    const std::vector<BoardRecord> records = ReadAsTheBoard(msg, voting);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].m_status, ' ') << "the reply first, as stored";
    std::set<std::string> ids;
    // What follows the reply: the up-vote, the second poll vote and the new poll.
    const std::string kinds[] = {"vote:", "vote:", "poll:"};
    for (std::size_t i = 1; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const BoardRecord& record = records[i];
        EXPECT_EQ(record.m_status, 'V');
        EXPECT_TRUE(record.m_emptyOffsetSection);
        EXPECT_EQ(record.m_section.m_name.substr(0, 5), kinds[i - 1]);
        const std::string id = record.m_section.m_name.substr(5);
        EXPECT_TRUE(id.starts_with("<") && id.ends_with("@TESTBBS>")) << id;
        ids.insert(id);
        const auto& keys = record.m_section.m_keys;
        EXPECT_EQ(keys.at("sender"), "DEMO USER");
        // The conference stands both in the message header and in the section, and the two must
        // agree.
        EXPECT_EQ(std::atol(keys.at("conference").c_str()), record.m_conference);
        EXPECT_EQ(record.m_conference, 1);
        // The time changes from run to run, so its length is checked and not its value.
        EXPECT_EQ(keys.at("whenwritten").size(), 19u) << keys.at("whenwritten");
    }
    EXPECT_EQ(ids.size(), 3u) << "every Message-ID its own";
    const auto& upvote = records[1].m_section.m_keys;
    EXPECT_EQ(upvote.at("in-reply-to"), "<2.general@bbs>");
    EXPECT_EQ(upvote.at("upvote"), "true");
    const auto& vote = records[2].m_section.m_keys;
    EXPECT_EQ(vote.at("in-reply-to"), "<3.general@bbs>");
    // Base 16 takes the digits with or without a leading 0x. The mask 0x5 has two bits set, which
    // is within the limit of 2.
    const unsigned long mask = std::strtoul(vote.at("votes").c_str(), nullptr, 16);
    EXPECT_EQ(mask, 0x5u);
    EXPECT_LE(std::popcount(mask), ThePoll().m_maxVotes);
    const auto& poll = records[3].m_section.m_keys;
    EXPECT_EQ(poll.at("subject"), "Tabs or spaces?");
    EXPECT_EQ(poll.at("pollanswer0"), "tabs");
    EXPECT_EQ(poll.at("pollanswer2"), "both");
    EXPECT_EQ(poll.at("maxvotes"), "2");
    EXPECT_EQ(poll.at("results"), "1");
    EXPECT_EQ(Shown(), std::vector<Text>{});
}

TEST_F(ReplyVotesTest, VotesComeBackFromTheReplyPacketAndTheRecoveryFile) {
    Open();
    StoreTheSet();
    // The votes and the recovery file are copied before packing and closing, as the state that has
    // to come back.
    const std::vector<StoredVote> stored = StoredVotes();
    const std::string recovery = Slurp(RecoveryFilePath("TESTBBS"));
    const fs::path rep = Rep();
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);
    ASSERT_EQ(ClosePacket(m_packet), 0);

    // A failed ASSERT in here leaves the lambda and not the test.
    const auto same = [&stored](const std::vector<StoredVote>& votes) {
        ASSERT_EQ(votes.size(), stored.size());
        for (std::size_t i = 0; i < votes.size(); ++i) {
            EXPECT_EQ(votes[i].m_kind, stored[i].m_kind) << i;
            EXPECT_EQ(votes[i].m_id, stored[i].m_id) << i;
            EXPECT_EQ(votes[i].m_mask, stored[i].m_mask) << i;
        }
    };
    SetUp(); // the packet again, as it was
    Open();
    // The reply packet written above is still in the reply directory, and opening the packet takes
    // the votes from it without a further call.
    same(StoredVotes());
    EXPECT_EQ(OwnPollVote(*m_packet, ThePoll()), 0x5u);
    EXPECT_NE(ShownPollText(*m_packet, ThePoll()).find("You voted: vi, nano"), std::string::npos);
    // VOTING.DAT holds no vote on this message, so both totals are 0; the user's own stored vote
    // is named apart from them.
    EXPECT_EQ(MessageVotesText(*m_packet, Message(0)), "votes +0 -0, yours +");

    // A recovery file holds them as the store does.
    ASSERT_EQ(ClosePacket(m_packet), 0);
    // With the reply packet still there, opening would bring the votes back from it and the
    // recovery file would prove nothing.
    fs::remove(rep);
    SetUp();
    Open();
    const fs::path file = m_home.WorkDir() / "KEPT.MSG";
    test::WriteFile(file, recovery);
    ASSERT_EQ(LoadReplyFile(*m_packet, file.string()), 0);
    same(StoredVotes());
}

// The board could not read a vote whose section the reply packet lacks: nor does the take-over,
// and the replies after it are taken all the same.
TEST_F(ReplyVotesTest, AVoteWhoseSectionIsMissingIsLeftOutOnTakeOver) {
    Open();
    StoreTheSet();
    const fs::path rep = Rep();
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);
    ASSERT_EQ(ClosePacket(m_packet), 0);
    std::string voting = test::UnzippedMember(rep, "VOTING.DAT");
    const std::size_t upvote = voting.find("Upvote");
    ASSERT_NE(upvote, std::string::npos);
    // Searches back from the key to the head of its section, then forward to the next bracket. The
    // empty section with the offset stays, so the up-vote's header is still in the packet but no
    // longer leads to a vote.
    const std::size_t section = voting.rfind("[vote:", upvote);
    voting.erase(section, voting.find("[", upvote) - section); // the up-vote's section
    // zip -j drops the directories from the stored name, so the file itself must be called
    // VOTING.DAT to take the place of that member.
    const fs::path edited = fs::path(m_home.WorkDir()).parent_path() / "VOTING.DAT";
    test::WriteFile(edited, voting);
    ASSERT_EQ(std::system(("zip -q -j '" + rep.string() + "' '" + edited.string() + "'").c_str()),
              0);

    SetUp();
    Open();
    std::vector<VoteKind> kinds;
    for (const StoredVote& vote : StoredVotes()) {
        kinds.push_back(vote.m_kind);
    }
    // None is the ordinary reply. The up-vote between it and the poll vote is gone, and what came
    // after it is still there.
    EXPECT_EQ(kinds,
              (std::vector<VoteKind>{VoteKind::None, VoteKind::PollVote, VoteKind::NewPoll}));
}

TEST_F(ReplyVotesTest, AStoredVoteShowsWhatItPicked) {
    Open();
    StoreTheSet();
    ASSERT_EQ(VoteOnMessage(*m_packet, Message(0), false), 0); // takes the up-vote's place
    std::vector<std::string> shown;
    for (std::int32_t i = 0; i < m_packet->m_replyCount; ++i) {
        const MessageHeader* header = nullptr;
        ASSERT_EQ(GetHeader(*m_packet, RepliesConference, i, header), 0);
        shown.push_back(StoredVoteSummary(*m_packet, *header));
    }
    const std::string end(1, QwkLineEnd);
    // The down-vote removes the up-vote from position 1 and is itself added at the end, so the
    // poll vote and the new poll each move up by one. An ordinary reply has an empty summary.
    EXPECT_EQ(shown, (std::vector<std::string>{"", end + "You voted: vi, nano" + end,
                                               end + "  1. tabs" + end + "  2. spaces" + end +
                                                   "  3. both" + end +
                                                   "A vote may pick up to 2 answers." + end,
                                               end + "You voted: down" + end}));
}

TEST_F(ReplyVotesTest, AVoteReplacesTheOneStoredForTheSameMessage) {
    Open();
    ASSERT_EQ(VoteInPoll(*m_packet, ThePoll(), 0x1), 0);
    ASSERT_EQ(VoteOnMessage(*m_packet, Message(0), true), 0);
    // Takes the place of the vote at 0 but is stored at the end, which leaves the up-vote at
    // position 0 for the next step.
    ASSERT_EQ(VoteInPoll(*m_packet, ThePoll(), 0x2), 0);
    const MessageHeader* upvote = nullptr;
    ASSERT_EQ(GetHeader(*m_packet, RepliesConference, 0, upvote), 0);
    // The header passed here belongs to the stored vote and not to the message. The new vote must
    // still answer <2.general@bbs>, as the last check shows.
    ASSERT_EQ(VoteOnMessage(*m_packet, *upvote, false), 0) << "the stored up-vote, edited";
    const std::vector<StoredVote> votes = StoredVotes();
    ASSERT_EQ(votes.size(), 2u);
    EXPECT_EQ(votes[0].m_kind, VoteKind::PollVote);
    EXPECT_EQ(votes[0].m_mask, 0x2u);
    EXPECT_EQ(votes[1].m_kind, VoteKind::DownVote);
    EXPECT_EQ(votes[1].m_replyTo, "<2.general@bbs>");
}

TEST_F(ReplyVotesTest, RefusedVotesStoreNothingAndSayWhy) {
    // Mask 0x7 picks three answers where two are permitted. The vote already counted comes from
    // "demo user" while the user is DEMO USER, so names are matched without regard to case; it
    // also picked another answer, 0x1 against 0x2, and still blocks the new vote. The mask has no
    // use in the row that votes on a message.
    const struct {
        const char* m_name;
        std::string m_voting;
        bool m_onPoll;
        std::uint32_t m_mask;
        Text m_said;
    } cases[] = {
        {"closed", PollSection() + "[close:<c>]\nIn-Reply-To: <3.general@bbs>\n", true, 1,
         Text::VotePollClosed},
        {"no answer", PollSection(), true, 0, Text::VoteNoAnswer},
        {"more than MaxVotes", PollSection(), true, 0x7, Text::VoteTooManyAnswers},
        {"counted in the packet",
         PollSection() + "[200]\n[vote:<x>]\nVotes = 0x1\nIn-Reply-To: <3.general@bbs>\n"
                         "Sender: demo user\n",
         true, 0x2, Text::VotedAlready},
        {"message voted on in the packet", PollSection() + MessageVote(4, "Downvote", "Demo User"),
         false, 0, Text::VotedAlready},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_home.Put("VOTING.DAT", c.m_voting);
        Open();
        // Messages pile up over the cases, so the check is for exactly one more.
        const std::size_t before = m_home.Messages().size();
        EXPECT_EQ(c.m_onPoll ? VoteInPoll(*m_packet, ThePoll(), c.m_mask)
                             : VoteOnMessage(*m_packet, Message(0), true),
                  -1);
        ASSERT_EQ(m_home.Messages().size(), before + 1);
        EXPECT_EQ(m_home.Messages().back().id, c.m_said);
        EXPECT_EQ(m_packet->m_replyCount, 0);
        m_packet.reset();
    }
}

TEST_F(ReplyVotesTest, AMessageWithoutMessageIdCannotBeVotedOn) {
    // Without the section [80] the text message has no id that a vote could refer to, while the
    // poll keeps its own.
    m_home.Put("HEADERS.DAT", "[180]\nMessage-ID: <3.general@bbs>\n");
    Open();
    EXPECT_EQ(VoteOnMessage(*m_packet, Message(0), false), -1);
    EXPECT_EQ(Shown(), std::vector<Text>{Text::VoteNoMessageId});
    EXPECT_EQ(MessageVotesText(*m_packet, Message(0)), "");
}

TEST_F(ReplyVotesTest, TheHeaderCountsTheUpAndDownVotesOfThePacket) {
    // Four votes but three ids, since both votes of block 6 are <v6>. A and B up and C down make
    // +2 -1; counting D as well would give +3.
    m_home.Put("VOTING.DAT", PollSection() + MessageVote(4, "Upvote", "A") +
                                 MessageVote(5, "Upvote", "B") + MessageVote(6, "Downvote", "C") +
                                 MessageVote(6, "Upvote", "D")); // an id repeated counts once
    Open();
    EXPECT_EQ(MessageVotesText(*m_packet, Message(0)), "votes +2 -1");
    ASSERT_EQ(VoteOnMessage(*m_packet, Message(0), false), 0);
    // The user's vote is named after the totals and leaves them as they were.
    EXPECT_EQ(MessageVotesText(*m_packet, Message(0)), "votes +2 -1, yours -");
    // A vote in the poll is no down-vote of the poll's message.
    ASSERT_EQ(VoteInPoll(*m_packet, ThePoll(), 0x1), 0);
    EXPECT_EQ(MessageVotesText(*m_packet, Message(1)), "");
}

TEST_F(ReplyVotesTest, APollNeedsAQuestionAndTwoAnswers) {
    Open();
    // Each row after the first breaks one rule: a question of blanks, a second answer of blanks,
    // seventeen answers, and the replies conference as the place to post.
    const struct {
        NewPoll m_poll;
        std::optional<Text> m_reason;
    } cases[] = {
        {{"Q?", {"a", "b"}, 1, 0, General}, std::nullopt},
        {{" ", {"a", "b"}, 1, 0, General}, Text::PollNeedsAnswers},
        {{"Q?", {"a", "  "}, 1, 0, General}, Text::PollNeedsAnswers},
        {{"Q?", std::vector<std::string>(17, "x"), 1, 0, General}, Text::PollNeedsAnswers},
        {{"Q?", {"a", "b"}, 1, 0, RepliesConference}, Text::ConferenceMissing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckNewPoll(c.m_poll), c.m_reason) << c.m_poll.m_question;
    }
}

// Polls are offered only where the board reads them back: a packet with long headers, polls
// or votes; a plain QWK packet takes none.
TEST_F(ReplyVotesTest, PollsAreOfferedWhereTheBoardSentHeadersOrVotes) {
    const struct {
        const char* m_case;
        bool m_headers, m_voting, m_takes;
    } cases[] = {
        {"both", true, true, true},
        {"long headers only", true, false, true},
        {"votes only", false, true, true},
        {"plain QWK", false, false, false},
    };
    for (const auto& c : cases) {
        // SetUp and the case before have left these files here. Removing a file that is absent is
        // no error.
        std::filesystem::remove(m_home.WorkDir() / "HEADERS.DAT");
        std::filesystem::remove(m_home.WorkDir() / "VOTING.DAT");
        if (c.m_headers) {
            m_home.Put("HEADERS.DAT", "[80]\nMessage-ID: <2.general@bbs>\n");
        }
        if (c.m_voting) {
            m_home.Put("VOTING.DAT", PollSection());
        }
        Open();
        EXPECT_EQ(PacketTakesPolls(*m_packet), c.m_takes) << c.m_case;
        m_packet.reset();
    }
}

} // namespace
} // namespace zor
