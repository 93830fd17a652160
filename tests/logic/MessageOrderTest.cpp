/*
 * Checks the sort orders, the resort that carries positions along, and the moves to the edge of a
 * subject run or to a reply. Tests give their messages as Msg rows; MakePacket writes these as
 * header blocks into the image of a Packet and lists the block numbers in a conference's index. A
 * sort rearranges that index, so results are read back through it, as message numbers from Numbers
 * or as block numbers compared before and after. The moves start from the current message, which
 * SelectedPacket sets. Small tables pin exact orders, and random packets are checked against sort
 * keys that this code computes separately.
 */
#include "reading/MessageOrder.h"

#include "core/StatusText.h"
#include "core/UserMessages.h"
#include "packet/HeadersFile.h"
#include "platform/RecordingMessages.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zor {
namespace {

// One message for the in-test packet builder.
struct Msg {
    // Not explicit, so a table can write a message as {"T", 40, 20}. What a row leaves out becomes
    // 0 or empty, and FillHeader turns both into an empty header field.
    Msg(std::string subject, int number = 0, int reference = 0, std::string from = {},
        std::string to = {}, std::string date = {}, std::string time = {})
        : m_subject(std::move(subject)), m_number(number), m_reference(reference),
          m_from(std::move(from)), m_to(std::move(to)), m_date(std::move(date)),
          m_time(std::move(time)) {}
    std::string m_subject;
    int m_number;
    int m_reference;
    std::string m_from;
    std::string m_to;
    std::string m_date;
    std::string m_time;
};

// Copies at most N - 1 bytes into a cleared field, so the text always ends in a zero byte and can
// be read with atoi or as a C string; longer text is cut. N comes from the array itself, which is
// why a pointer cannot be passed.
template <std::size_t N> void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

void FillHeader(MessageHeader& header, const Msg& msg) {
    std::memset(&header, 0, sizeof header);
    header.m_status = ' ';
    // A number of 0 is written as an empty field and not as "0". Numbers still reads it back as 0,
    // because atoi gives 0 for empty text.
    Put(header.m_number, msg.m_number ? std::to_string(msg.m_number) : "");
    Put(header.m_reference, msg.m_reference ? std::to_string(msg.m_reference) : "");
    Put(header.m_subject, msg.m_subject);
    Put(header.m_from, msg.m_from);
    Put(header.m_to, msg.m_to);
    Put(header.m_date, msg.m_date);
    Put(header.m_time, msg.m_time);
    // The messages have no text, so one block is the whole message and the next header can follow
    // directly.
    Put(header.m_blocks, "1");
    header.m_active = 0xE1;
}

// A packet with the personal, replies and one ordinary conference; `msgs` go into
// `conference` in their order (the replies conference uses reply-store blocks from 0, the
// others message-image blocks from 1).
Packet MakePacket(const std::vector<Msg>& msgs, int conference = FirstPacketConference) {
    Packet packet;
    // The positions in this list matter: personal at 0, replies at 1 and the ordinary conference
    // at 2, which the tests reach both as FirstPacketConference and as plain 2.
    packet.m_conferences.resize(3);
    packet.m_conferences[0].m_number = Conference::PersonalNumber;
    packet.m_conferences[1].m_number = Conference::RepliesNumber;
    packet.m_conferences[2].m_number = 7;
    const bool replies = conference == RepliesConference;
    MessageImage& image = replies ? packet.m_replies : packet.m_messages;
    const std::size_t first = replies ? 0 : 1;
    // A message takes one block, so block number times BlockSize is the offset of its header. In
    // the message image this leaves block 0 free, and three messages need four blocks.
    image.assign((first + msgs.size()) * BlockSize, 0);
    for (std::size_t i = 0; i < msgs.size(); ++i) {
        FillHeader(*reinterpret_cast<MessageHeader*>(&image[(first + i) * BlockSize]), msgs[i]);
        // The index holds block numbers and not places in `msgs`: the first message is entry 1 in
        // an ordinary conference and entry 0 in the replies.
        packet.m_conferences[std::size_t(conference)].m_index.push_back(std::int32_t(first + i));
    }
    if (replies) {
        packet.m_replyCount = std::int32_t(msgs.size());
        packet.m_replyBlockCount = std::int32_t(msgs.size());
    } else {
        packet.m_messageCount = std::int32_t(msgs.size());
        packet.m_blockCount = std::int32_t(msgs.size() + 1);
        // One flag for each block, set where a header starts. Block 0 is part of the image and of
        // the block count but holds no message, so its flag is cleared again.
        packet.m_headerBlocks.assign(msgs.size() + 1, true);
        packet.m_headerBlocks[0] = false;
    }
    return packet;
}

// The position counts entries of the conference's index, so after a sort the same position can
// give another message.
const MessageHeader& Header(const Packet& packet, int conference, std::int32_t position) {
    const MessageHeader* header = nullptr;
    EXPECT_EQ(GetHeader(packet, conference, position, header), 0);
    return *header;
}

// Turns the order of the index into message numbers, which makes a sorted conference comparable
// with a plain list. A message without a number appears as 0.
std::vector<int> Numbers(const Packet& packet, int conference = FirstPacketConference) {
    std::vector<int> numbers;
    const auto& index = packet.m_conferences[std::size_t(conference)].m_index;
    for (std::size_t i = 0; i < index.size(); ++i) {
        numbers.push_back(std::atoi(Header(packet, conference, std::int32_t(i)).m_number));
    }
    return numbers;
}

// SelectMessage takes a position alone and applies it to the current conference, so the conference
// has to be selected first.
Packet SelectedPacket(const std::vector<Msg>& msgs, std::int32_t position) {
    Packet packet = MakePacket(msgs);
    EXPECT_EQ(SelectConference(packet, FirstPacketConference), 0);
    EXPECT_EQ(SelectMessage(packet, position), 0);
    return packet;
}

// Five messages whose keys all disagree about the order.
std::vector<Msg> MixedFixture() {
    // Without prefix and case the subjects form two runs, apple with 1, 2 and 5 and zebra with 3
    // and 4. Names and subjects mix upper and lower case, so a comparison that minds case would
    // give other orders. Message 2 refers to 9, which is not in the list.
    return {
        {"Zebra", 3, 0, "carol", "Bob", "12-31-93", "10:00"},
        {"RE: apple", 5, 1, "Alice", "dave", "01-01-94", "09:00"},
        {"Apple", 1, 0, "bob", "Alice", "01-01-94", "08:00"},
        {"re:Zebra", 4, 3, "Dave", "carol", "06-15-93", "12:00"},
        {"(R)APPLE", 2, 9, "eve", "Eve", "01-01-94", "07:30"},
    };
}

struct OrderCase {
    int m_order;
    std::vector<int> m_numbers;
};

TEST(SortMessages, EveryOrderGivesItsKeyOrder) {
    // Subject orders first group the runs and then sort inside each. By date the apples come as 2,
    // 1, 5, for 07:30, 08:00 and 09:00 on the same day, and 4 from June stands before 3 from
    // December. By reference they come as 1, 5, 2, for references 0, 1 and 9.
    const OrderCase cases[] = {
        {OrderFrom, {5, 1, 3, 4, 2}}, // Alice bob carol Dave eve
        {OrderTo, {1, 3, 4, 5, 2}},   // Alice Bob carol dave Eve
        {OrderDate, {2, 1, 5, 4, 3}}, // 01-01-94 by time, then 06-15-93, then 12-31-93
        {OrderNumber, {1, 2, 3, 4, 5}},       {OrderSubjectNumber, {1, 2, 5, 3, 4}},
        {OrderSubjectDate, {2, 1, 5, 4, 3}},  {OrderSubjectReference, {1, 5, 2, 3, 4}},
        {OrderSubjectChain, {1, 5, 2, 3, 4}}, // 5 answers 1; 2's parent is missing: a root
    };
    for (const OrderCase& c : cases) {
        Packet packet = MakePacket(MixedFixture());
        EXPECT_EQ(SortMessages(packet, c.m_order, nullptr), 0);
        EXPECT_EQ(Numbers(packet), c.m_numbers) << "order " << c.m_order;
    }
    // By subject alone the order inside a run is not fixed.
    Packet packet = MakePacket(MixedFixture());
    SortMessages(packet, OrderSubject, nullptr);
    const std::vector<int> numbers = Numbers(packet);
    const std::vector<int> apple = {1, 2, 5};
    const std::vector<int> zebra = {3, 4};
    EXPECT_TRUE(std::is_permutation(numbers.begin(), numbers.begin() + 3, apple.begin()));
    EXPECT_TRUE(std::is_permutation(numbers.begin() + 3, numbers.end(), zebra.begin()));
}

// Dates compare as text from the left, so the month weighs most: 01-01-94 comes before 12-31-93
// although it is later. On equal dates the time decides, which puts 3 at 00:01 before 2 at 23:59.
TEST(SortMessages, DateOrderIsMonthThenDayThenYear) {
    Packet packet = MakePacket({{"a", 1, 0, "", "", "12-31-93", "00:00"},
                                {"a", 2, 0, "", "", "01-01-94", "23:59"},
                                {"a", 3, 0, "", "", "01-01-94", "00:01"}});
    SortMessages(packet, OrderDate, nullptr);
    EXPECT_EQ(Numbers(packet), (std::vector<int>{3, 2, 1}));
}

TEST(SortMessages, ReplyPrefixesInAnyCaseJoinTheSubjectRun) {
    Packet packet = MakePacket({{"RE: Hello", 4},
                                {"Other", 1},
                                {"re:HELLO", 3},
                                {"(r)hello", 2},
                                {"Hello", 5},
                                {"RE: Other", 0}});
    // The hello run is 2, 3, 4, 5 under four spellings, followed by the other run. The message
    // with an empty number field counts as 0 and leads its run before 1.
    SortMessages(packet, OrderSubjectNumber, nullptr);
    EXPECT_EQ(Numbers(packet), (std::vector<int>{2, 3, 4, 5, 0, 1}));
}

TEST(SortMessages, ChainsPutEachReplyDirectlyUnderItsParent) {
    // 30 and 20 answer 10, 40 answers 20, 60 answers 40; 50's parent is not here. The reply
    // attached last (20) stands first under 10.
    Packet packet = MakePacket(
        {{"T", 40, 20}, {"T", 30, 10}, {"T", 10, 0}, {"T", 20, 10}, {"T", 50, 99}, {"T", 60, 40}});
    SortMessages(packet, OrderSubjectChain, nullptr);
    // A branch is finished before its neighbour starts: 20 brings 40, and 40 brings 60, before 30
    // follows as the second reply to 10. 50 refers to a missing message and stands as a root of
    // its own at the end.
    EXPECT_EQ(Numbers(packet), (std::vector<int>{10, 20, 40, 60, 30, 50}));
}

// The hook is a plain function without an object of its own, so what it hears is kept in globals.
// A test has to reset them before it relies on them.
int g_toneHertz = 0;
int g_toneMilliseconds = 0;
void RecordTone(int hertz, int milliseconds) {
    g_toneHertz = hertz;
    g_toneMilliseconds = milliseconds;
}

// A chain starts at a message without a parent in its run, and here there is none. The run then
// keeps its order by reference: 2 refers to 1, 3 to 2 and 1 to 3, which gives 2, 3, 1. "Else"
// sorts before "Loop" and puts 9 in front. A tone of 440 hertz for one second reports the case.
TEST(SortMessages, RunWithoutRootSoundsAndKeepsReferenceOrder) {
    SetToneHook(RecordTone);
    g_toneHertz = 0;
    // 1 -> 3 -> 2 -> 1: every message answers another one of the run.
    Packet packet = MakePacket({{"Loop", 1, 3}, {"Loop", 2, 1}, {"Loop", 3, 2}, {"Else", 9}});
    SortMessages(packet, OrderSubjectChain, nullptr);
    // The hook is global and is removed right after the sort, so that later tests do not record
    // into these variables.
    SetToneHook(nullptr);
    EXPECT_EQ(Numbers(packet), (std::vector<int>{9, 2, 3, 1}));
    EXPECT_EQ(g_toneHertz, 440);
    EXPECT_EQ(g_toneMilliseconds, 1000);
}

// Needs the replies conference, since only there does MakePacket put a message into block 0;
// elsewhere the first message is in block 1. 3 refers to 5 and follows directly under it.
TEST(SortMessages, FirstReplyInReplyStoreIsAlwaysARoot) {
    // Block 0 of the reply store answers 2, which stands in the run, yet stays a root.
    Packet packet = MakePacket({{"S", 5, 2}, {"S", 2, 0}, {"S", 3, 5}}, RepliesConference);
    SortMessages(packet, OrderSubjectChain, nullptr);
    EXPECT_EQ(Numbers(packet, RepliesConference), (std::vector<int>{2, 5, 3}));
}

TEST(SortMessages, ReportsSortingToTheMainWindow) {
    RecordingMessages messages;
    std::string text;
    // The status text comes with the first message parameter and is taken out while the message is
    // being handled. The string outside the lambda keeps it for the check after the sort.
    messages.SetResponder([&text](const RecordedMessage& m) {
        if (m.msg == UM_STATUSTEXT) {
            text = TakeStatusText(m.mp1).m_utf8;
        }
        return MsgParam(0);
    });
    Packet packet = MakePacket(MixedFixture());
    SortMessages(packet, OrderNumber, RecordingMessages::FakeWindow(1));
    EXPECT_EQ(text, "Sorting...");
}

// An unknown order returns -1 and leaves the index as it was, so the numbers still read as in the
// fixture. The later cases use known orders on lists with little or nothing to sort.
TEST(SortMessages, LeavesAloneWhatItCannotOrder) {
    // Unknown orders sort nothing.
    for (const int order : {0, 413, 423}) {
        Packet packet = MakePacket(MixedFixture());
        EXPECT_EQ(SortMessages(packet, order, nullptr), -1);
        EXPECT_EQ(Numbers(packet), (std::vector<int>{3, 5, 1, 4, 2}));
    }
    // A single message, and the position numbers of the packet.
    for (const int order : SortOrders) {
        Packet packet = MakePacket({{"Only", 7, 3}});
        packet.m_currentConference = FirstPacketConference;
        packet.m_currentPosition = 0;
        SortMessages(packet, order, nullptr);
        EXPECT_EQ(Numbers(packet), std::vector<int>{7});
        EXPECT_EQ(packet.m_currentPosition, 0);
    }
    // An entry that addresses no header stays in the list.
    Packet packet = MakePacket(MixedFixture());
    // Block 1000 lies far beyond the six blocks of this image, so no key can be read for the
    // entry. The sort must neither drop it nor read past the image.
    packet.m_conferences[2].m_index.push_back(1000);
    SortMessages(packet, OrderSubjectChain, nullptr);
    auto index = packet.m_conferences[2].m_index;
    // Where the odd entry ends up is left open, so the index is put in block order before the
    // comparison, which then checks only that nothing was lost or doubled.
    std::sort(index.begin(), index.end());
    EXPECT_EQ(index, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 1000}));
}

// HEADERS.DAT sections for the messages of MakePacket: ids[i] names position i's header.
std::string HeadersText(const std::vector<std::pair<std::string, std::string>>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        char section[32];
        // A section is named by the byte offset of the message's header in hex. The first message
        // is in block 1, so with blocks of 128 the sections are [80], [100], [180] and so on.
        // Another block size or first block in MakePacket would leave the IDs without their
        // messages.
        std::snprintf(section, sizeof section, "[%zx]\r\n", (i + 1) * BlockSize);
        text += section;
        // An empty ID leaves its line out altogether, which gives a section for a message that has
        // none.
        if (!ids[i].first.empty()) {
            text += "Message-ID: " + ids[i].first + "\r\n";
        }
        if (!ids[i].second.empty()) {
            text += "In-Reply-To: " + ids[i].second + "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

TEST(SortMessages, ThreadsByMessageIdAndByTheChainsWhereThereIsNone) {
    Packet packet = MakePacket({{"Topic", 1},
                                {"Re: Topic", 2},
                                {"Another", 3},
                                {"Topic", 4, 2},
                                {"Loop", 5},
                                {"Loop", 6},
                                {"Dup", 7},
                                {"Zed", 8}});
    LoadHeadersText(packet, HeadersText({{"<1@x>", ""},
                                         {"<2@x>", "<1@x>"}, // its reference is 0
                                         {"<3@x>", "<1@x>"}, // a new subject
                                         {"", ""},           // a chain reply to #2
                                         {"<5@x>", "<6@x>"}, // a cycle
                                         {"<6@x>", "<5@x>"},
                                         {"<1@x>", ""}, // a repeat, first in the chains' order
                                         {"<8@x>", "<gone@x>"}}));
    EXPECT_EQ(SortMessages(packet, OrderThread, nullptr), 0);
    // Two messages carry <1@x>, and 7 gets it because its subject "Dup" comes before "Topic". So 2
    // and 3 stand under 7 and not under 1, 3 even with another subject, and 4 follows 2 by its
    // reference. 5 and 6 name each other and are still both listed. 1 is left without replies, and
    // 8 answers an unknown ID and is a root.
    EXPECT_EQ(Numbers(packet), (std::vector<int>{7, 2, 4, 3, 5, 6, 1, 8}));
}

// --- Every order against its definition ------------------------------------------------

std::string Lower(std::string text) {
    for (char& c : text) {
        // tolower is defined for the values of unsigned char, and a byte above 0x7F may be
        // negative as a plain char, hence the cast.
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string SubjectKey(const MessageHeader& header) {
    const std::string subject = Lower(header.m_subject);
    // The longer "re: " is tried before "re:", otherwise "RE: Hello" would keep a leading blank
    // and miss the run of "hello". The first match returns, so only one prefix is taken off.
    for (const char* prefix : {"re: ", "re:", "(r)"}) {
        if (subject.rfind(prefix, 0) == 0) {
            return subject.substr(std::strlen(prefix));
        }
    }
    return subject;
}

// The main key and the key inside a subject run, as text that sorts the same way.
std::string MainKey(int order, const MessageHeader& h) {
    char number[16];
    // Leading zeros make text compare like numbers: 9 becomes 00000009 and sorts before 00000010,
    // where "9" would come after "10".
    std::snprintf(number, sizeof number, "%08d", std::atoi(h.m_number));
    switch (order) {
    case OrderFrom:
        return Lower(h.m_from);
    case OrderTo:
        return Lower(h.m_to);
    case OrderDate:
        return std::string(h.m_date) + " " + h.m_time;
    case OrderNumber:
        return number;
    default:
        return SubjectKey(h);
    }
}

// Gives the key that decides between messages of one subject: the number, the date with the time,
// or else the reference. It applies only where the main keys are equal.
std::string RunKey(int order, const MessageHeader& h) {
    char number[16];
    const int value = std::atoi(order == OrderSubjectNumber ? h.m_number : h.m_reference);
    std::snprintf(number, sizeof number, "%08d", value);
    return order == OrderSubjectDate ? std::string(h.m_date) + " " + h.m_time : number;
}

TEST(SortMessages, MatchesKeyDefinitionsOnRandomPackets) {
    // A fixed seed makes a failing round come back on the next run with the same library.
    std::mt19937 random(1993);
    const char* subjects[] = {"Alpha", "Beta", "Gamma", "Delta"};
    const char* prefixes[] = {"", "", "RE: ", "re:", "(R)"};
    const char* names[] = {"Ann", "ann", "Bob", "CARL", "carl", "Dee"};
    auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int round = 0; round < 200; ++round) {
        std::vector<Msg> msgs;
        // At least one message, so an empty conference does not occur here. With up to 40 messages
        // but only four subjects, six names and 50 numbers, equal keys are frequent, and the order
        // inside runs gets tested along with the main order.
        const int n = 1 + pick(40);
        for (int i = 0; i < n; ++i) {
            char date[40];
            char time[24];
            std::snprintf(date, sizeof date, "%02d-%02d-%02d", 1 + pick(12), 1 + pick(3),
                          92 + pick(3));
            std::snprintf(time, sizeof time, "%02d:%02d", pick(3), pick(2) * 30);
            msgs.push_back({std::string(prefixes[pick(5)]) + subjects[pick(4)], 1 + pick(50),
                            pick(50), names[pick(6)], names[pick(6)], date, time});
        }
        for (int order = OrderFrom; order <= OrderSubjectChain; ++order) {
            Packet packet = MakePacket(msgs);
            std::vector<std::int32_t> before = packet.m_conferences[2].m_index;
            SortMessages(packet, order, nullptr);
            std::vector<std::int32_t> after = packet.m_conferences[2].m_index;
            // Checked before the keys, because a list that lost one message and doubled another
            // could still be in perfect order.
            ASSERT_TRUE(std::is_permutation(after.begin(), after.end(), before.begin()));
            // It is enough to compare neighbours, since the whole list is in order if each pair
            // is. Equal keys pass, because the orders do not promise which of two equal messages
            // comes first.
            for (int i = 1; i < n; ++i) {
                const MessageHeader& a = Header(packet, 2, i - 1);
                const MessageHeader& b = Header(packet, 2, i);
                ASSERT_LE(MainKey(order, a), MainKey(order, b)) << "order " << order;
                // The chain order is left out, as its order inside a run follows who answers whom:
                // a reply with a high reference can stand before a root with a lower one.
                const bool ordersRun = order >= OrderSubjectNumber && order < OrderSubjectChain;
                if (ordersRun && MainKey(order, a) == MainKey(order, b)) {
                    ASSERT_LE(RunKey(order, a), RunKey(order, b)) << "order " << order;
                }
            }
        }
        // Without Message-IDs the threads are the reference chains.
        Packet chains = MakePacket(msgs);
        Packet threads = MakePacket(msgs);
        SortMessages(chains, OrderSubjectChain, nullptr);
        SortMessages(threads, OrderThread, nullptr);
        // Compares the block numbers and not just the keys, so both sorts have to agree on equal
        // messages too.
        ASSERT_EQ(threads.m_conferences[2].m_index, chains.m_conferences[2].m_index);
    }
}

// Conferences are sorted side by side: each must end up in its own key order and hold just
// the messages it had, whatever its size.
TEST(SortMessages, SortsEveryConferenceOfAPacketOnItsOwn) {
    std::mt19937 random(2026);
    std::vector<Msg> msgs;
    for (int i = 0; i < 600; ++i) {
        msgs.push_back({"Subject " + std::to_string(random() % 40), 1 + int(random() % 900)});
    }
    Packet packet = MakePacket(msgs);
    // The messages of conference 2 spread over conferences 2 to 10 of sizes 1, 2, 4, ... 345.
    packet.m_conferences.resize(11);
    std::vector<std::int32_t> all = packet.m_conferences[2].m_index;
    packet.m_conferences[2].m_index.clear();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // bit_width(i + 1) - 1 is the power of two that i + 1 has reached, so the groups double in
        // size: i = 0 goes to conference 2, 1 and 2 go to 3, and 3 to 6 go to 4. The limit of 8
        // sends everything from i = 255 on, 345 messages, to conference 10.
        const std::size_t c = 2 + std::min<std::size_t>(8, std::bit_width(i + 1) - 1);
        packet.m_conferences[c].m_index.push_back(all[i]);
    }
    // Copied after the messages are spread and before the sort, so that each conference is
    // compared with its own list. A message that strayed into a neighbour would fail both.
    std::vector<std::vector<std::int32_t>> before;
    for (const Conference& conference : packet.m_conferences) {
        before.push_back(conference.m_index);
    }
    SortMessages(packet, OrderNumber, nullptr);
    // Starts at 2 because the personal and replies conferences have no messages in this packet.
    for (std::size_t c = 2; c < packet.m_conferences.size(); ++c) {
        const std::vector<std::int32_t>& after = packet.m_conferences[c].m_index;
        ASSERT_TRUE(
            std::is_permutation(after.begin(), after.end(), before[c].begin(), before[c].end()))
            << "conference " << c;
        const std::vector<int> numbers = Numbers(packet, int(c));
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "conference " << c;
    }
}

TEST(ResortMessages, EveryPositionFollowsItsMessage) {
    std::vector<Msg> msgs = MixedFixture();
    Packet packet = MakePacket(msgs);
    // A block listed twice must still map one to one.
    packet.m_conferences[2].m_index.push_back(packet.m_conferences[2].m_index[1]);
    ASSERT_EQ(SelectConference(packet, FirstPacketConference), 0);
    ASSERT_EQ(SelectMessage(packet, 3), 0);
    const std::vector<std::int32_t> before = packet.m_conferences[2].m_index;
    for (int order = OrderFrom; order <= OrderSubjectChain; ++order) {
        // Each order starts from what the one before left, not from the fixture, and the map
        // describes just this last step. Both the old index and the current block are therefore
        // noted anew in each round.
        const std::vector<std::int32_t> start = packet.m_conferences[2].m_index;
        const std::int32_t current = start[std::size_t(packet.m_currentPosition)];
        PositionMap moved;
        ASSERT_EQ(ResortMessages(packet, order, nullptr, moved), 0);
        const std::vector<std::int32_t>& now = packet.m_conferences[2].m_index;
        std::vector<std::int32_t> places;
        for (std::int32_t p = 0; p < std::int32_t(start.size()); ++p) {
            // Moved takes a conference and an old position and gives the new one: the block that
            // stood at p has to stand at q afterwards.
            const std::int32_t q = moved.Moved(2, p);
            ASSERT_EQ(now[std::size_t(q)], start[std::size_t(p)]) << "order " << order;
            places.push_back(q);
        }
        std::sort(places.begin(), places.end());
        // With equal blocks the comparison above would pass even if both copies mapped to one
        // place. No place appears twice here, and there are as many places as entries, so each
        // entry has its own.
        EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
        EXPECT_EQ(now[std::size_t(packet.m_currentPosition)], current) << "order " << order;
        // The current position is kept twice, in the packet and in its conference, and the resort
        // has to move both together.
        EXPECT_EQ(packet.m_conferences[2].m_currentPosition, packet.m_currentPosition);
    }
    EXPECT_TRUE(
        std::is_permutation(before.begin(), before.end(), packet.m_conferences[2].m_index.begin()));
    // A map that no resort has filled gives positions back unchanged, even for the values of -1
    // that stand for no conference and no message.
    PositionMap none;
    EXPECT_EQ(none.Moved(2, 4), 4);
    EXPECT_EQ(none.Moved(-1, -1), -1);
}

// --- Navigation -----------------------------------------------------------------------

std::vector<Msg> Subjects(std::initializer_list<const char*> subjects) {
    std::vector<Msg> msgs;
    int number = 1;
    for (const char* subject : subjects) {
        msgs.push_back({subject, number++});
    }
    return msgs;
}

// One move: m_from and m_to are positions before and after, m_direction is +1 for down and -1 for
// up, and m_result is the value returned. That value is 1 even when the message already stands at
// the edge and does not move.
struct EdgeCase {
    std::vector<Msg> m_msgs;
    std::int32_t m_from;
    int m_direction;
    int m_result;
    std::int32_t m_to;
};

// The run is the stretch of neighbours with the same subject, without prefix and case. In the
// first list the B messages stand at 2, 3 and 4, so from 3 the move ends at 4 going down and at 2
// going up.
TEST(MoveToSubjectEdge, StopsAtTheEdgeOfTheSubjectRun) {
    const EdgeCase cases[] = {
        {Subjects({"A", "X", "B", "re: b", "B", "C"}), 3, +1, 1, 4},
        {Subjects({"A", "X", "B", "re: b", "B", "C"}), 3, -1, 1, 2},
        {Subjects({"A", "B", "C"}), 1, +1, 1, 1}, // a run of one is its own edge
        // No slack here: a longer subject is another subject.
        {Subjects({"A", "Hello", "Hello!", "X"}), 1, +1, 1, 1},
        // A run that starts or ends the conference has its edge there.
        {Subjects({"A", "A", "B"}), 0, +1, 1, 1},
        {Subjects({"A", "A", "A", "B"}), 2, -1, 1, 0},
        {Subjects({"A", "B", "B"}), 1, +1, 1, 2},
        {Subjects({"A", "B"}), 0, -1, 1, 0},
    };
    for (const EdgeCase& c : cases) {
        Packet packet = SelectedPacket(c.m_msgs, c.m_from);
        EXPECT_EQ(MoveToSubjectEdge(packet, c.m_direction), c.m_result)
            << "from " << c.m_from << " direction " << c.m_direction;
        EXPECT_EQ(packet.m_currentPosition, c.m_to);
    }
}

TEST(MoveToSubjectEdge, DoesNothingWithoutCurrentMessage) {
    Packet packet = MakePacket(Subjects({"A", "B"}));
    EXPECT_EQ(MoveToSubjectEdge(packet, +1), 0);
    EXPECT_EQ(SelectConference(packet, FirstPacketConference), 0);
    // Selecting a conference does not yet select a message in it, so this second call still has
    // nothing to start from and returns 0 like the first.
    EXPECT_EQ(MoveToSubjectEdge(packet, +1), 0);
}

// The search runs forward from the current message and stops at the first one that refers to its
// number: from #6 it ends at position 2, although position 3 answers #6 too. Without a hit the
// result is 0 and the current position stays.
TEST(FindFirstReply, FindsOnlyLaterRepliesInTheCurrentOrder) {
    // Positions: 0:#5, 1:#6 re 5, 2:#8 re 6, 3:#7 re 6, 4:#9 re 5.
    const std::vector<Msg> msgs = {{"S", 5}, {"S", 6, 5}, {"S", 8, 6}, {"S", 7, 6}, {"S", 9, 5}};
    struct {
        std::int32_t m_from;
        int m_result;
        std::int32_t m_to;
    } const cases[] = {
        {1, 1, 2}, // the first of two replies
        {0, 1, 1}, // the first message of the conference finds its reply too
        {2, 0, 2}, // nothing answers #8
        {3, 0, 3}, // #7 has no replies
    };
    for (const auto& c : cases) {
        Packet packet = SelectedPacket(msgs, c.m_from);
        EXPECT_EQ(FindFirstReply(packet), c.m_result) << "from " << c.m_from;
        EXPECT_EQ(packet.m_currentPosition, c.m_to);
    }
    // A reply standing before the current message is not found.
    Packet packet = SelectedPacket({{"S", 1}, {"S", 3, 2}, {"S", 2}}, 2);
    // #3 answers #2 but stands at position 1, and the search from position 2 looks only at what
    // follows.
    EXPECT_EQ(FindFirstReply(packet), 0);
}

// Where both messages have the IDs to tell, In-Reply-To decides and the reference number is not
// asked: #11 refers to 10 by number but names <c>, so it is passed over as a reply to #10. The
// number counts again as soon as one of the two lacks its ID.
TEST(FindFirstReply, FollowsInReplyToWhereBothCarryMessageIds) {
    // 1: #10 <a>; 2: #11 <b>, re 10 by reference, In-Reply-To <c>; 3: #12 In-Reply-To <a>;
    // 4: #13 re 11 without IDs.
    const std::vector<Msg> msgs = {{"S", 1}, {"S", 10}, {"S", 11, 10}, {"S", 12}, {"S", 13, 11}};
    const auto headers =
        HeadersText({{"", ""}, {"<a>", ""}, {"<b>", "<c>"}, {"", "<a>"}, {"", ""}});
    const struct {
        std::int32_t m_from;
        int m_result;
        std::int32_t m_to;
    } cases[] = {
        {1, 1, 3}, // #11's In-Reply-To names another message; #12's names <a>
        {2, 1, 4}, // #12 answers <a>; #13 has no IDs, so its reference counts
        {3, 0, 3}, // #12 has no Message-ID and nothing refers to 12
    };
    for (const auto& c : cases) {
        Packet packet = SelectedPacket(msgs, c.m_from);
        // The IDs are attached to the packet by header offset and have to be loaded before the
        // search, which would otherwise go by numbers alone and stop at #11.
        LoadHeadersText(packet, headers);
        EXPECT_EQ(FindFirstReply(packet), c.m_result) << "from " << c.m_from;
        EXPECT_EQ(packet.m_currentPosition, c.m_to) << "from " << c.m_from;
    }
}

TEST(FindFirstReply, MessageWithoutNumberHasNoReplies) {
    // An empty reference means "answers nothing", not "answers message 0".
    Packet packet = SelectedPacket({{"S", 1}, {"S", 0}, {"S", 4}}, 1);
    // The empty number here and the empty reference of the #4 behind it both read as 0, so a bare
    // comparison of the two would take #4 for a reply.
    EXPECT_EQ(FindFirstReply(packet), 0);
    EXPECT_EQ(packet.m_currentPosition, 1);
}

} // namespace
} // namespace zor
