/*
 * Checks message search, both SearchPacket called directly and FindSearch, which runs a search in
 * the background. PacketWithBodies lays messages into a packet image, Search runs SearchPacket
 * over it, and Places reduces the hits to pairs that the tests compare. In bodies the byte 0xE3
 * ends a line, and search texts are in code page 437 even where the body is marked as UTF-8. With
 * FindSearch, Start returns a serial number, the done callback repeats it, and TakeResults hands
 * out hits by it.
 */
#include "find/FindSearch.h"

#include "find/FindCriteria.h"
#include "logic/PacketTestSupport.h"
#include "support/PacketBuilder.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace zor;
using namespace zor::test;

namespace {

constexpr unsigned Fold = FindFlag::CaseInsensitive;
constexpr unsigned Word = FindFlag::WholeWord;

struct BodyMessage {
    int conference; // index in the table
    std::string from, to, subject, body;
    // Lists the same header block under "Personal" too, so one message can be found at two places.
    bool personal = false;
};

// Conferences 2 and 3 after "Personal" and "Replies"; each message a header and its body.
std::unique_ptr<Packet> PacketWithBodies(const std::vector<BodyMessage>& messages) {
    auto packet = BuildPacket({{1, "First", {}}, {2, "Second", {}}});
    // Block 0 is left free, so the first header lies at block 1.
    std::size_t blocks = 1;
    for (const BodyMessage& message : messages) {
        // One header block plus the body rounded up: BlockSize + 6 bytes of text need 2 body
        // blocks, 3 in total.
        blocks += 1 + (message.body.size() + BlockSize - 1) / BlockSize;
    }
    // Given its full size first, since headers and bodies are then written in place. The blanks
    // stay as padding behind each body.
    packet->m_messages.assign(blocks * BlockSize, ' ');
    packet->m_headerBlocks.assign(blocks, false);
    std::size_t block = 1;
    for (const BodyMessage& message : messages) {
        const std::size_t bodyBlocks = (message.body.size() + BlockSize - 1) / BlockSize;
        auto& header = *reinterpret_cast<MessageHeader*>(&packet->m_messages[block * BlockSize]);
        WriteHeader(header, {.subject = message.subject, .from = message.from, .to = message.to});
        // The count includes the header block itself, so a body of one block gives "2".
        PutText(header.m_blocks, std::to_string(bodyBlocks + 1));
        std::memcpy(&packet->m_messages[(block + 1) * BlockSize], message.body.data(),
                    message.body.size());
        packet->m_headerBlocks[block] = true;
        // The index holds the block number of the header; the place of this entry within the index
        // is what a hit reports.
        packet->m_conferences[std::size_t(message.conference)].m_index.push_back(
            std::int32_t(block));
        if (message.personal) {
            packet->m_conferences[PersonalConference].m_index.push_back(std::int32_t(block));
        }
        block += 1 + bodyBlocks;
    }
    packet->m_messageCount = std::int32_t(messages.size());
    packet->m_blockCount = std::int32_t(blocks);
    return packet;
}

// Runs to the end on the calling thread, as stop is never set. current is the table index to
// search unless flags hold AllConferences.
std::vector<FoundMessage> Search(const Packet& packet, const std::string& text, unsigned flags,
                                 int current = 2) {
    FindCriteria criteria{.m_packet = &packet, .m_text = text, .m_flags = std::uint16_t(flags)};
    const std::atomic<bool> stop{false};
    return SearchPacket(TakeSearchSource(packet), criteria, current, stop, {});
}

std::vector<std::pair<int, int>> Places(const std::vector<FoundMessage>& hits) {
    std::vector<std::pair<int, int>> places;
    for (const FoundMessage& hit : hits) {
        places.emplace_back(hit.m_conference, hit.m_position);
    }
    return places;
}

using Places_t = std::vector<std::pair<int, int>>;

} // namespace

TEST(SearchPacket, SearchesTheChosenFieldsOfOneOrAllConferences) {
    const auto packet = PacketWithBodies({
        {2, "MODEM MAN", "ALL", "Hello", "I like my modem\xE3"},
        {2, "SYSOP", "MODEM MAN", "Re: modems", "nothing here\xE3"},
        {3, "SYSOP", "BENCH USER", "Modem", "modem talk\xE3", true},
    });
    // "Any of the Above": From and text both match, one hit.
    EXPECT_EQ(Places(Search(*packet, "modem", Fold | Word | FindFlag::Any)),
              (Places_t{{2, 0}, {2, 1}}));
    EXPECT_EQ(Places(Search(*packet, "modem", Fold | Word | FindFlag::To)), (Places_t{{2, 1}}));
    // Without Word the subject "Re: modems" matches; the whole-word search over all conferences
    // below passes it over.
    EXPECT_EQ(Places(Search(*packet, "modem", Fold | FindFlag::Subject)), (Places_t{{2, 1}}));
    // The line end 0xE3 right behind "modem" counts as a word edge.
    EXPECT_EQ(Places(Search(*packet, "modem", Word | FindFlag::Message)), (Places_t{{2, 0}}));
    // Every conference: the message to the user is listed in "Personal" and in its own.
    EXPECT_EQ(Places(Search(*packet, "modem",
                            Fold | Word | FindFlag::Subject | FindFlag::AllConferences)),
              (Places_t{{0, 0}, {3, 0}}));
    EXPECT_EQ(Places(Search(*packet, "talk", FindFlag::Message, 3)), (Places_t{{3, 0}}));
    // 99 lies past the table's four entries and gives no hits.
    EXPECT_TRUE(Search(*packet, "talk", FindFlag::Message, 99).empty());
}

TEST(SearchPacket, MatchesTheShownTextOfColouredAndUtf8Bodies) {
    const auto packet = PacketWithBodies({
        {2, "A", "B", "S", "|10Green \x1B[1;31mwords\x1B[0m\xE3"},
        {2, "A", "B", "S",
         "\x01"
         "CHRS: UTF-8 4\xE3Un caf\xC3\xA9 noir\xE3"},
    });
    EXPECT_EQ(Places(Search(*packet, "green words", Fold | FindFlag::Message)), (Places_t{{2, 0}}));
    EXPECT_TRUE(Search(*packet, "31m", FindFlag::Message).empty());
    // The body holds the accented e as two UTF-8 bytes, so it matches 0x82 only after the
    // conversion that the CHRS line calls for.
    EXPECT_EQ(Places(Search(*packet, "caf\x82", Word | FindFlag::Message)), (Places_t{{2, 1}}));
}

TEST(SearchPacket, FindsInPlainBodiesWhatItFindsInTheirShownText) {
    // Plain bodies are matched as stored, the others as shown: each case must agree.
    const std::string utf8Mark = "\x01"
                                 "CHRS: UTF-8 4\xE3";
    struct Case {
        std::string body;
        const char* text;
        unsigned flags;
        bool found;
    };
    // Colour codes are gone before word edges are judged: "off|07line" reads "offline", while
    // "offline|07s" reads "offlines" and fails as a whole word. The whole word "caf" is found in
    // the marked UTF-8 body, so the accented letter behind it counts as an edge. Without the mark
    // its two bytes stay two characters, neither of them 0x82.
    const Case cases[] = {
        {"off|07line\xE3", "offline", Word, true},             // a code inside the word
        {"offline|07s\xE3", "offline", Word, false},           // a code right after it
        {"offline@X1Fs\xE3", "offline", Word, false},          // PCBoard's
        {"offline, then |12red\xE3", "offline", Word, true},   // a code after the hit
        {"\x1B[31moffline\xE3", "offline", Word, true},        // a code just before it
        {"\x1B[31mX\xE3", "31m", 0, false},                    // a hit inside a code
        {"mail me@home\xE3", "me", Word, true},                // an @ that starts no code
        {"\x01MSGID: 1:2/3 abc\xE3text\xE3", "abc", 0, false}, // kludge lines are hidden
        {"To: someone else\xE3\xE3"
         "body\xE3",
         "someone", 0, false},
        {utf8Mark + "Un caf\xC3\xA9 noir\xE3", "caf", Word, true},
        {utf8Mark + "na\xC3\xAFve\xE3", "na", Word, true},
        {utf8Mark + "snow \xE2\x98\x83 day\xE3", "snow ? day", 0, true}, // lacking: '?'
        {utf8Mark + "|12caf\xC3\xA9\xE3", "caf\x82", Word, true},
        {"caf\xC3\xA9\xE3", "caf\x82", 0, false}, // no mark: code page 437 as stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.body);
        const auto packet = PacketWithBodies({{2, "A", "B", "S", c.body}});
        EXPECT_EQ(Search(*packet, c.text, c.flags | FindFlag::Message).size(), c.found ? 1u : 0u);
    }
}

TEST(SearchPacket, ReadsBodiesOnlyWithinTheImage) {
    auto packet = PacketWithBodies({{2, "A", "B", "S", std::string(BlockSize, 'x') + "needle"}});
    // A block count far past the image and a body without any line end or NUL.
    auto& header = *reinterpret_cast<MessageHeader*>(&packet->m_messages[BlockSize]);
    // Written through the header into the image itself, so the next read meets the false count.
    PutText(header.m_blocks, "999999");
    const std::string_view text = GetMessageText(*packet, header);
    // The view must end exactly at the end of the image, however many blocks the header claims.
    EXPECT_EQ(text.data() + text.size(), packet->m_messages.data() + packet->m_messages.size());
    EXPECT_EQ(Places(Search(*packet, "needle", FindFlag::Message)), (Places_t{{2, 0}}));
    EXPECT_TRUE(Search(*packet, "needles", FindFlag::Message).empty());
    // A count of 0 does not even cover the header block; the text must come out empty, not with a
    // length below zero.
    PutText(header.m_blocks, "0");
    EXPECT_TRUE(GetMessageText(*packet, header).empty());
}

TEST(SearchPacket, StopsAtTheNextMessageWhenAsked) {
    std::vector<BodyMessage> messages(50, {2, "A", "B", "S", "word\xE3"});
    const auto packet = PacketWithBodies(messages);
    FindCriteria criteria{.m_packet = packet.get(), .m_text = "word", .m_flags = FindFlag::Message};
    std::atomic<bool> stop{false};
    // Each message matches, so the third report comes with the third hit. The callback assigns
    // stop on each call, so a search that went on to a fourth hit would clear it again and return
    // all 50.
    const auto hits = SearchPacket(TakeSearchSource(*packet), criteria, 2, stop,
                                   [&](std::int32_t count) { stop = count == 3; });
    EXPECT_EQ(hits.size(), 3u);
}

TEST(FindSearch, ANewSearchReplacesTheRunningOne) {
    std::vector<BodyMessage> messages(2000, {2, "A", "B", "S", "w\xE3"});
    const auto packet = PacketWithBodies(messages);
    FindCriteria criteria{.m_packet = packet.get(), .m_text = "w", .m_flags = FindFlag::Message};
    // These are declared before search and so outlive it. Its callbacks use them from another
    // thread, which is why the counters are atomic.
    std::promise<void> firstHit;
    std::atomic<int> firstDone{0}, secondDone{0};
    std::atomic<std::int32_t> firstCount{0};
    FindSearch search;
    const int first = search.Start(
        criteria, 2,
        [&](int, std::int32_t count) {
            firstCount = count;
            // A promise takes one value and throws on a second, so only the first hit sets it.
            if (count == 1) {
                firstHit.set_value();
            }
            // Slow enough that the whole search would take seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        [&](int serial) { firstDone = serial; });
    ASSERT_EQ(first, 1);
    // Makes sure the first search is under way; otherwise the second might have nothing to
    // replace.
    firstHit.get_future().wait();
    criteria.m_text = "zzz";
    // firstDone is checked below without a wait, so Start must return only after the first search
    // has ended and called its done callback.
    const int second = search.Start(
        criteria, 2, [](int, std::int32_t) {}, [&](int serial) { secondDone = serial; });
    // The first stopped long before the end, and its results are never handed out.
    EXPECT_EQ(firstDone, 1);
    // The bound of 100 out of 2000 leaves room for hits between the first one and the stop.
    EXPECT_LT(firstCount, 100);
    EXPECT_TRUE(search.TakeResults(first).empty());
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(search.TakeResults(second).empty());
    // Nothing here waits by itself, so this holds only if the second search and its done callback
    // are over once TakeResults returns.
    EXPECT_EQ(secondDone, 2);
    EXPECT_FALSE(search.Running());
}

TEST(FindSearch, HandsOutTheHitsOfAFinishedSearch) {
    const auto packet = PacketWithBodies({{2, "A", "B", "S", "one\xE3"}, {2, "A", "B", "T", "x"}});
    FindCriteria criteria{.m_packet = packet.get(), .m_text = "one", .m_flags = FindFlag::Message};
    FindSearch search;
    std::promise<int> done;
    const int serial = search.Start(
        criteria, 2, [](int, std::int32_t) {}, [&](int s) { done.set_value(s); });
    // Waits for the end of the search before the hits are taken.
    EXPECT_EQ(done.get_future().get(), serial);
    EXPECT_EQ(Places(search.TakeResults(serial)), (Places_t{{2, 0}}));
}
