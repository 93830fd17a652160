/*
 * Checks how the bytes of a message file become a packet: headers are normalised in place, block
 * counts are repaired, and each message is put into conferences by index files or by its own
 * header. Control data must be parsed first, since headers are judged against the known
 * conferences. Where index files take part, they are read before the messages, because their
 * records can be checked only once the headers are known. Some tests hand an image over in memory,
 * others put files into the work directory and read them from there.
 */
#include "packet/MessageFile.h"

#include "PacketTestSupport.h"
#include "core/RawSettings.h"
#include "packet/Packet.h"
#include "packet/TwitList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using namespace zor;
using namespace zor::test;

namespace {

// A packet with the conferences 0 "Main", 7 "Seven" and 300 "Big" and the user DEMO USER.
class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(
            ParseControlText(m_packet, ControlText({{0, "Main"}, {7, "Seven"}, {300, "Big"}})), 0);
    }
    // Environment variables and the twit list belong to the whole process, not to the fixture.
    // Left in place, they would change the results of later tests.
    void TearDown() override {
        ::unsetenv("ZORNOINDEXES");
        ::unsetenv("ZOR1CONFPASS");
        FreeTwitList();
    }
    // With assign true the messages are distributed by their headers, as for a packet without
    // index files.
    int Load(const std::string& image, bool assign = true) {
        return LoadMessageImage(m_packet, assign, Bytes(image));
    }
    // Views the packet's own buffer, so the reference holds only until that buffer is replaced.
    // Block 0 is the packet's own block, so the first message header is at block 1.
    const MessageHeader& HeaderAt(std::int32_t block) const {
        return *reinterpret_cast<const MessageHeader*>(m_packet.m_messages.data() +
                                                       block * BlockSize);
    }
    // Takes the place in the conference list, not the conference number, and returns a copy of the
    // block numbers.
    std::vector<std::int32_t> Index(int conference) const {
        return m_packet.m_conferences[conference].m_index;
    }
    void SetToggles(std::uint32_t bits) { WriteIntOption("Toggles", std::int32_t(bits)); }

    PacketHome m_home;
    Packet m_packet;
};

// Places in the conference list for the numbers 0, 7 and 300.
constexpr int Main = 2, Seven = 3, Big = 4;

TEST(IndexDecodeTest, DecodesMbfRecordNumbers) {
    // The last byte is the exponent, the top bit of the third byte the sign, and the leading
    // mantissa bit is implied. The bytes 00 00 20 85 give 1.25 * 16 = 20. Records count from 1 and
    // blocks from 0, so the result is 19. Zero becomes -1 and -2 becomes -3. The last row exceeds
    // 32 bits and ends at 0x7FFFFF80 - 1, from the largest float below 2^31.
    const struct {
        std::uint8_t bytes[4];
        std::int32_t block;
    } cases[] = {{{0x00, 0x00, 0x00, 0x82}, 1},         {{0x00, 0x00, 0x20, 0x85}, 19},
                 {{0x00, 0x00, 0x58, 0x85}, 26},        {{0x00, 0x00, 0x04, 0x86}, 32},
                 {{0x00, 0x00, 0x28, 0x87}, 83},        {{0xc0, 0xbd, 0x71, 0x94}, 990171},
                 {{0x00, 0x00, 0x00, 0x00}, -1},        {{0x00, 0x00, 0x80, 0x82}, -3},
                 {{0xFF, 0xFF, 0x7F, 0xFF}, 0x7FFFFF7F}};
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeIndexBlock(c.bytes), c.block) << c.block;
    }
}

TEST_F(MessagesTest, OnlyBlockZeroLoadsNoMessages) {
    ASSERT_EQ(Load(FirstBlock()), 0);
    EXPECT_EQ(m_packet.m_messageCount, 0);
    EXPECT_EQ(m_packet.m_blockCount, 1);
}

TEST_F(MessagesTest, EmptyOrPartialFileStillKeepsBlockZeroInside) {
    ASSERT_EQ(Load(std::string(100, 'x')), 0);
    EXPECT_EQ(m_packet.m_messageCount, 0);
    // The file is shorter than one block, yet the buffer must cover every counted block, or
    // reading block 0 would run past its end.
    EXPECT_GE(m_packet.m_messages.size(), std::size_t(m_packet.m_blockCount) * BlockSize);
}

TEST_F(MessagesTest, NormalisesHeadersInPlace) {
    ASSERT_EQ(Load(FirstBlock() +
                   RawHeader({.number = "42",
                              .to = "Bob",
                              .from = "Alice",
                              .subject = "Exactly twenty-five chars",
                              .blocks = "2",
                              .conference = 7,
                              .last = 'x'}) +
                   TextBlock() + std::string(50, 'p')), // a partial last block is dropped
              0);
    // The blank-padded fields have become terminated strings. The subject fills its 25 characters
    // completely, so it shows that the terminator does not cost the last letter.
    const MessageHeader& h = HeaderAt(1);
    EXPECT_STREQ(h.m_number, "42");
    EXPECT_STREQ(h.m_date, "01-02-26");
    EXPECT_STREQ(h.m_time, "10:30");
    EXPECT_STREQ(h.m_to, "Bob");
    EXPECT_STREQ(h.m_from, "Alice");
    EXPECT_STREQ(h.m_subject, "Exactly twenty-five chars");
    EXPECT_STREQ(h.m_reference, "0");
    EXPECT_STREQ(h.m_blocks, "2");
    EXPECT_EQ(std::string(h.m_zero, 4), std::string(4, '\0'));
    EXPECT_EQ(h.m_active, 0xE1);
    EXPECT_EQ(h.ConferenceNumber(), 7);
    EXPECT_EQ(h.m_last, 'x');
    EXPECT_EQ(m_packet.m_messageCount, 1);
    // Block 0, the header and one text block make 3; the 50 trailing bytes are no full block and
    // are not counted.
    EXPECT_EQ(m_packet.m_blockCount, 3);
    EXPECT_EQ(Index(Seven), std::vector<std::int32_t>{1});
}

// One run of blocks and the counts expected after repair. The name also becomes part of the test's
// name, so it may hold only letters and digits.
struct ChainCase {
    const char* name;
    std::vector<std::string> blocks; // after block 0
    std::vector<std::string> counts; // the repaired count of each message found
};
// Lets a failure show the name of the case instead of the raw bytes of its blocks.
void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.name;
}

class ChainRepairTest : public MessagesTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainRepairTest, RepairsBlockCountsToTheNextValidHeader) {
    std::string image = FirstBlock();
    for (const std::string& block : GetParam().blocks) {
        image += block;
    }
    ASSERT_EQ(Load(image), 0);
    std::vector<std::string> counts;
    for (std::int32_t b = 1; b < m_packet.m_blockCount; ++b) {
        // Only blocks accepted as message headers are marked here, so text and vote records add no
        // count.
        if (m_packet.m_headerBlocks[b]) {
            counts.emplace_back(HeaderAt(b).m_blocks);
        }
    }
    EXPECT_EQ(counts, GetParam().counts);
    EXPECT_EQ(m_packet.m_messageCount, std::int32_t(counts.size()));
    // Repair changes counts but drops no block: every block given is still there, plus block 0.
    EXPECT_EQ(m_packet.m_blockCount, std::int32_t(1 + GetParam().blocks.size()));
}

const std::string T = TextBlock();

// A count is repaired to the distance to the next valid header or to the end of the file. In
// TooLong the headers are at blocks 1 and 4 and the file ends after block 7, so the counts 5 and 1
// become 4 - 1 = 3 and 8 - 4 = 4.
INSTANTIATE_TEST_SUITE_P(
    Chains, ChainRepairTest,
    ::testing::Values(
        ChainCase{"TooLong",
                  {RawHeader({.blocks = "5"}), T, T, RawHeader({.blocks = "1"}), T, T, T},
                  {"3", "4"}},
        ChainCase{
            "ZeroCount", {RawHeader({.blocks = "0"}), T, RawHeader({.blocks = "1"})}, {"2", "1"}},
        ChainCase{"NegativeCount",
                  {RawHeader({.blocks = "-4"}), T, RawHeader({.blocks = "1"})},
                  {"2", "1"}},
        ChainCase{"RunsPastEnd",
                  {RawHeader({.blocks = "2"}), T, RawHeader({.blocks = "9"}), T},
                  {"2", "2"}},
        ChainCase{"HugeCount", {RawHeader({.blocks = "999999"}), T}, {"2"}},
        ChainCase{"NoFollowingHeader", {RawHeader({.blocks = "1"}), T, T}, {"3"}},
        ChainCase{"CountPastEndFindsTheNextMessage",
                  {RawHeader({.blocks = "9"}), T, RawHeader({.blocks = "1"}), T},
                  {"2", "2"}},
        // Synchronet's votes: every mark of a header but the status. They end the message
        // before them and are neither shown nor counted.
        ChainCase{"VoteRecordEndsTheMessageBefore",
                  {RawHeader({.blocks = "1"}), RawHeader({.status = 'V', .blocks = "2"}), T,
                   RawHeader({.blocks = "1"})},
                  {"1", "1"}},
        ChainCase{"VoteRecordWithACountPastTheEnd",
                  {RawHeader({.blocks = "2"}), T, RawHeader({.status = 'V', .blocks = "7"}),
                   RawHeader({.blocks = "1"})},
                  {"2", "1"}},
        ChainCase{"BadStatusWithoutActiveFlagIsText",
                  {RawHeader({.blocks = "1"}),
                   RawHeader({.status = '%', .blocks = "1", .active = 0x20}),
                   RawHeader({.blocks = "1"})},
                  {"2", "1"}},
        ChainCase{"BadStatusWithoutTimeShapeIsText",
                  {RawHeader({.blocks = "1"}),
                   RawHeader({.status = 'V', .blocks = "1", .time = "1030 "}),
                   RawHeader({.blocks = "1"})},
                  {"2", "1"}},
        ChainCase{"UnknownConferenceIsText",
                  {RawHeader({.blocks = "1"}), RawHeader({.blocks = "1", .conference = 99}),
                   RawHeader({.blocks = "1"})},
                  {"2", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessagesTest, ResolvesConferenceNumbers) {
    // An unknown number is retried with its low byte, so 0x2007 becomes 7. 0x0A2C becomes 44,
    // which is accepted because 300 is 0x012C and has the same low byte; the header then holds 44,
    // not 300. For 99 neither attempt matches, and the number stays unchanged with result 0.
    const struct {
        std::uint16_t raw;
        std::uint16_t resolved;
        int result;
    } cases[] = {{7, 7, 1},     {0x2007, 7, 1},  {0x0107, 7, 1},
                 {300, 300, 1}, {0x0A2C, 44, 1}, // low byte 44 of entry 300
                 {99, 99, 0}};
    for (const auto& c : cases) {
        MessageHeader header{};
        header.SetConferenceNumber(c.raw);
        EXPECT_EQ(ResolveConference(m_packet, header), c.result) << c.raw;
        EXPECT_EQ(header.ConferenceNumber(), c.resolved) << c.raw;
    }
}

TEST_F(MessagesTest, AssignsFromHeadersWithPersonalAndLowBytePass) {
    ASSERT_EQ(Load(FirstBlock() + RawHeader({.to = "demo user", .blocks = "1", .conference = 7}) +
                   RawHeader({.number = "2", .blocks = "1", .conference = 0x2007}) +
                   RawHeader({.number = "3", .blocks = "1", .conference = 44}) +
                   RawHeader({.number = "0", .blocks = "1", .conference = 0}) +
                   RawHeader({.number = "   ", .blocks = "1", .conference = 0})),
              0);
    // All five are counted, but the last two, with the number 0 and with a blank number, get into
    // no conference.
    EXPECT_EQ(m_packet.m_messageCount, 5);
    // The first message is listed twice, as personal and in Seven. The name matches DEMO USER
    // regardless of case.
    EXPECT_EQ(Index(PersonalConference), std::vector<std::int32_t>{1});
    EXPECT_EQ(Index(Seven), (std::vector<std::int32_t>{1, 2}));
    // 44 reaches Big only through the low byte of 300.
    EXPECT_EQ(Index(Big), std::vector<std::int32_t>{3});
    EXPECT_TRUE(Index(Main).empty());
}

TEST_F(MessagesTest, SingleConferencePassSkipsLowByteMatches) {
    ::setenv("ZOR1CONFPASS", "1", 1);
    // No conference has the number 44, so without the low-byte pass the message has nowhere to go.
    ASSERT_EQ(Load(FirstBlock() + RawHeader({.blocks = "1", .conference = 44})), 0);
    EXPECT_TRUE(Index(Big).empty());
}

TEST_F(MessagesTest, StripReRemovesOnePrefix) {
    SetToggles(Toggle::StripRe);
    // One prefix goes, together with the blank after it, and a second one stays. "Reply" is kept
    // because no colon follows its "Re".
    const std::pair<std::string, std::string> cases[] = {{"Re: rE: twice", "rE: twice"},
                                                         {"(r)round", "round"},
                                                         {"RE:text", "text"},
                                                         {"Reply", "Reply"}};
    std::string image = FirstBlock();
    for (const auto& c : cases) {
        image += RawHeader({.subject = c.first, .blocks = "1"});
    }
    ASSERT_EQ(Load(image), 0);
    // Each message is one block long, so case i lies at block i + 1.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_STREQ(HeaderAt(std::int32_t(i + 1)).m_subject, cases[i].second.c_str());
    }
}

TEST_F(MessagesTest, SubjectsKeptWithoutStripRe) {
    ASSERT_EQ(Load(FirstBlock() + RawHeader({.subject = "Re: x", .blocks = "1"})), 0);
    EXPECT_STREQ(HeaderAt(1).m_subject, "Re: x");
}

TEST_F(MessagesTest, TwitMessagesAreCountedButInNoConference) {
    const std::string twitFile = GetProgramDir() + "TWITFILT.ZOR";
    // The list mixes a comment, an empty line, both kinds of line end and trailing blanks. Names
    // still match regardless of case, in the From field as well as the To field.
    WriteFile(twitFile, "# comment\r\n\r\nJOHN SMITH\nPest  \n");
    WriteStringOption("Twit File", twitFile);
    SetToggles(Toggle::TwitFilter);
    // The file and its option must be in place before the list is loaded, and the list before the
    // messages, since the filter acts while they are assigned.
    LoadTwitList();
    ASSERT_EQ(Load(FirstBlock() + RawHeader({.from = "john smith", .blocks = "1"}) +
                   RawHeader({.to = "pest", .blocks = "1"}) + RawHeader({.blocks = "1"})),
              0);
    EXPECT_EQ(m_packet.m_messageCount, 3);
    EXPECT_EQ(Index(Main), std::vector<std::int32_t>{3});
}

TEST_F(MessagesTest, IndexFilesFillConferencesAndTwitFilterHasNoEffect) {
    const std::string image = FirstBlock() + RawHeader({.to = "DEMO USER", .blocks = "1"}) +
                              RawHeader({.number = "2", .from = "Pest", .blocks = "1"});
    m_home.Put("MESSAGES.DAT", image);
    // The lower-case extension is accepted too, and the two extra bytes are too few for a record.
    m_home.Put("000.ndx", NdxRecord(1) + NdxRecord(2) + "\x01\x02"); // short tail ignored
    m_home.Put("PERSONAL.NDX", NdxRecord(2));
    m_home.Put("99.NDX", NdxRecord(1)); // no such conference
    WriteFile(GetProgramDir() + "twits", "Pest\n");
    WriteStringOption("Twit File", GetProgramDir() + "twits");
    SetToggles(Toggle::TwitFilter);
    LoadTwitList();
    ASSERT_EQ(ReadIndexFiles(m_packet), 1);
    // False leaves the assignment to the index files read just before.
    ASSERT_EQ(ReadMessages(m_packet, false), 0);
    // Block 2 is from a listed twit but stays, because an index names it.
    EXPECT_EQ(Index(Main), (std::vector<std::int32_t>{1, 2}));
    // PERSONAL.NDX decides here, not the To field: block 1 is addressed to the user and is still
    // not listed.
    EXPECT_EQ(Index(PersonalConference), std::vector<std::int32_t>{2});
}

TEST_F(MessagesTest, RepliesConferenceNeverTakesMessagesOfThePacket) {
    // Its index addresses the reply store: an image block there would be read from the store.
    const std::string image = FirstBlock() + RawHeader({.blocks = "1", .conference = 0xFFFE});
    // 0xFFFE is 65534, so the header here and the file name below try the same conference number
    // by both routes.
    ASSERT_EQ(Load(image), 0);
    m_home.Put("65534.NDX", NdxRecord(1));
    ASSERT_EQ(ReadIndexFiles(m_packet), 0);
    EXPECT_TRUE(Index(RepliesConference).empty());
}

TEST_F(MessagesTest, IndexKeepsEachMessageOnceAndDropsRecordsOfNoHeader) {
    // The first message takes blocks 1 and 2, so the only headers are at blocks 1 and 3.
    m_home.Put("MESSAGES.DAT", FirstBlock() + RawHeader({.blocks = "2"}) + T +
                                   RawHeader({.number = "2", .blocks = "1"}));
    std::string repeated;
    for (int i = 0; i < 100000; ++i) {
        repeated += NdxRecord(3) + NdxRecord(1);
    }
    // 2 is message text, 9 lies past the end, 0 is the packet's own block.
    m_home.Put("000.NDX", NdxRecord(2) + repeated + NdxRecord(9) + NdxRecord(0));
    m_home.Put("0.NDX", NdxRecord(3)); // a second file for the same conference
    m_home.Put("PERSONAL.NDX", NdxRecord(3) + NdxRecord(3));
    ASSERT_EQ(ReadIndexFiles(m_packet), 1);
    // At this point the five different records 2, 3, 1, 9 and 0 may all still be listed, as no
    // header has been read to judge them. The 200000 repeats must not pile up in memory.
    EXPECT_LE(Index(Main).size(), 5u) << "repeats are dropped while the file is read";
    ASSERT_EQ(ReadMessages(m_packet, false), 0);
    // Records without a header are gone now, and the rest keep the order of their first appearance
    // in the file, not block order.
    EXPECT_EQ(Index(Main), (std::vector<std::int32_t>{3, 1}));
    EXPECT_EQ(Index(PersonalConference), std::vector<std::int32_t>{3});
}

TEST_F(MessagesTest, IndexFilesThatNameNoMessageAreAsNoIndexFiles) {
    m_home.Put("MESSAGES.DAT", FirstBlock() +
                                   RawHeader({.to = "DEMO USER", .blocks = "1", .conference = 7}) +
                                   RawHeader({.number = "2", .blocks = "1", .conference = 300}));
    m_home.Put("000.NDX", std::string(50, '\x7F'));
    m_home.Put("7.NDX", "");
    m_home.Put("PERSONAL.NDX", NdxRecord(40));
    // The result is 1 because there are index files, even though none of their records will hold
    // up.
    ASSERT_EQ(ReadIndexFiles(m_packet), 1);
    // Once the check leaves no indexed message, the headers are used in spite of the false, and
    // the personal conference is filled from the To field again.
    ASSERT_EQ(ReadMessages(m_packet, false), 0);
    EXPECT_EQ(Index(PersonalConference), std::vector<std::int32_t>{1});
    EXPECT_EQ(Index(Seven), std::vector<std::int32_t>{1});
    EXPECT_EQ(Index(Big), std::vector<std::int32_t>{2});
    EXPECT_TRUE(Index(Main).empty());
}

// Message 1 in conference 0, Text::ProgramMark to the user in conference 7, then a message without
// a number in conference 0, at the blocks 1, 3 and 4.
std::string ThreeMessages() {
    return FirstBlock() + RawHeader({.blocks = "2"}) + TextBlock() +
           RawHeader({.number = "2", .to = "DEMO USER", .blocks = "1", .conference = 7}) +
           RawHeader({.number = "   ", .blocks = "1"});
}

// Every message header that the chain walk found, that has a number and that is no twit's
// is shown in the conference its header names when no conference's index names it.
TEST_F(MessagesTest, MessagesThatNoIndexNamesGoWhereTheirHeaderSays) {
    using Index = std::vector<std::int32_t>;
    // Messages that no index names are appended after the indexed ones, so the last row gives 3,
    // 4, 1 for Main. Block 4 has no number and appears only where an index names it. Block 3 is
    // not repeated in Seven there, as Main already lists it. Personal stays empty unless its own
    // file names a message or, as in the fourth row, no index record is valid.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        Index main, seven, personal;
    } cases[] = {
        {"000.NDX names message 1 only", {{"000.NDX", NdxRecord(1)}}, {1}, {3}, {}},
        {"only PERSONAL.NDX", {{"PERSONAL.NDX", NdxRecord(3)}}, {1}, {3}, {3}},
        {"007.NDX names message 1", {{"007.NDX", NdxRecord(1)}}, {}, {1, 3}, {}},
        {"000.NDX names text, past the end and the packet's block",
         {{"000.NDX", NdxRecord(2) + NdxRecord(40) + NdxRecord(0)}},
         {1},
         {3},
         {3}}, // as without index files
        {"000.NDX names message 2 and the one without a number",
         {{"000.NDX", NdxRecord(3) + NdxRecord(4)}},
         {3, 4, 1},
         {},
         {}},
    };
    for (const auto& c : cases) {
        // A new packet for each row, or the indexes of the row before would still be filled.
        Packet packet;
        ASSERT_EQ(ParseControlText(packet, ControlText({{0, "Main"}, {7, "Seven"}})), 0);
        for (const auto& [name, bytes] : c.files) {
            m_home.Put(name, bytes);
        }
        m_home.Put("MESSAGES.DAT", ThreeMessages());
        ASSERT_EQ(ReadIndexFiles(packet), 1) << c.name;
        ASSERT_EQ(ReadMessages(packet, false), 0) << c.name;
        EXPECT_EQ(packet.m_conferences[Main].m_index, c.main) << c.name;
        EXPECT_EQ(packet.m_conferences[Seven].m_index, c.seven) << c.name;
        EXPECT_EQ(packet.m_conferences[PersonalConference].m_index, c.personal) << c.name;
        for (const auto& file : c.files) {
            // Index files are found by what lies in the directory, so those of this row must go
            // before the next one is read.
            std::filesystem::remove(m_home.WorkDir() / file.first);
        }
    }
}

TEST_F(MessagesTest, GarbageIndexFilesHideNoMessage) {
    m_home.Put("MESSAGES.DAT", ThreeMessages());
    // Fixed seeds make the same garbage in every run, so a failure can be repeated from the seed
    // it prints.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        for (const char* name : {"000.NDX", "PERSONAL.NDX"}) {
            std::string garbage(500, '\0');
            for (char& byte : garbage) {
                byte = static_cast<char>(random() & 0xFF);
            }
            m_home.Put(name, garbage);
        }
        Packet packet;
        ASSERT_EQ(ParseControlText(packet, ControlText({{0, "Main"}, {7, "Seven"}})), 0);
        ASSERT_EQ(ReadIndexFiles(packet), 1);
        ASSERT_EQ(ReadMessages(packet, false), 0);
        // Block 4 is left out because its message has no number and is not placed by its header.
        for (const std::int32_t block : {1, 3}) {
            bool shown = false;
            // Garbage may happen to name a real block in the wrong conference. The test therefore
            // asks only that the message can be found in one of the two.
            for (const int conference : {Main, Seven}) {
                const auto& index = packet.m_conferences[conference].m_index;
                shown = shown || std::find(index.begin(), index.end(), block) != index.end();
            }
            EXPECT_TRUE(shown) << "message at block " << block << ", seed " << seed;
        }
    }
}

TEST_F(MessagesTest, NoIndexesVariableIgnoresIndexFiles) {
    // This record would put block 1 into Main, so an empty index below shows that the file was
    // passed over.
    m_home.Put("000.NDX", NdxRecord(1));
    ::setenv("ZORNOINDEXES", "", 1);
    EXPECT_EQ(ReadIndexFiles(m_packet), 0);
    EXPECT_TRUE(Index(Main).empty());
}

// A file of many megabytes is read in parts side by side: every part must land in its place.
TEST_F(MessagesTest, LargeFileArrivesWholeAndInOrder) {
    constexpr int Count = 80000; // two blocks each: about 20 MB
    std::string file = FirstBlock();
    file.reserve(std::size_t(2 * Count + 1) * BlockSize);
    for (int k = 0; k < Count; ++k) {
        file += RawHeader({.number = std::to_string(k + 1), .conference = 7});
        // Each body carries its own number, so a part that lands in the wrong place shows up in
        // the comparison.
        file += TextBlock("Body of message " + std::to_string(k));
    }
    m_home.Put("MESSAGES.DAT", file);
    ASSERT_EQ(ReadMessagesIn(m_packet, true, m_home.WorkDir().string()), 0);
    ASSERT_EQ(m_packet.m_messageCount, Count);
    // Also guards the loop below, which would otherwise read beyond a buffer that came out too
    // short.
    ASSERT_EQ(m_packet.m_messages.size(), file.size());
    for (int k = 0; k < Count; ++k) {
        // Message k has its header at block 2k + 1 and its text at 2k + 2, so the first text is at
        // block 2. Only texts are compared, because headers are rewritten in place.
        const std::size_t text = std::size_t(2 * k + 2) * BlockSize;
        ASSERT_EQ(std::memcmp(m_packet.m_messages.data() + text, file.data() + text, BlockSize), 0)
            << "message " << k;
    }
    EXPECT_EQ(Index(Seven).size(), std::size_t(Count));
}

TEST_F(MessagesTest, MissingMessagesFileIsMinusOne) {
    // -1 sets a missing file apart from one without messages, which gives 0.
    EXPECT_EQ(ReadMessages(m_packet, true), -1);
}

// The count field holds six digits: a count the field cannot hold is kept to what it can.
TEST(MessageBlockCount, IsWrittenWithinItsSixDigits) {
    // 999999 is the largest value of six digits, so 1000000 is held there instead of losing a
    // digit, and negative counts become 0.
    for (const auto& [blocks, written] :
         {std::pair{1, 1}, std::pair{999999, 999999}, std::pair{1000000, 999999}, std::pair{-1, 0},
          std::pair{INT32_MIN, 0}}) {
        MessageHeader header{};
        WriteBlockCount(header, blocks);
        EXPECT_EQ(header.BlockCount(), written) << blocks;
        // The last byte must stay a terminator even when all six digits are used, so that the
        // field remains a valid string.
        EXPECT_EQ(header.m_blocks[sizeof header.m_blocks - 1], '\0') << blocks;
    }
}

} // namespace
