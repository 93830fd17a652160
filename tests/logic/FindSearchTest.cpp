#include "core/RawSettings.h"
#include "find/FindCriteria.h"
#include "find/FindHistory.h"
#include "find/FindSearch.h"
#include "find/MatchText.h"
#include "logic/PacketTestSupport.h"
#include "support/PacketBuilder.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace zor;
using namespace zor::test;

namespace {

constexpr unsigned Fold = FindFlag::CaseInsensitive;
constexpr unsigned Word = FindFlag::WholeWord;

// The matching rule written out as plainly as it is stated, one step at a time, to check the
// fast matcher against. Whole word is grep -w's: no word byte on either side of the hit.
bool IsWordByte(unsigned char c) {
    return c < 0x80 && (std::isalnum(c) != 0 || c == '_');
}
bool ReferenceMatch(std::string text, std::string_view fieldBytes, unsigned flags,
                    std::size_t& position) {
    std::string field(fieldBytes);
    field = field.substr(0, std::strlen(field.c_str())); // up to its first NUL
    text = text.substr(0, std::strlen(text.c_str()));
    if ((flags & Fold) != 0) {
        for (char& c : field) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        for (char& c : text) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    const auto wordAt = [&](std::size_t i) {
        return i < field.size() && IsWordByte(static_cast<unsigned char>(field[i]));
    };
    for (std::size_t i = 0; i + text.size() <= field.size(); ++i) {
        if (field.compare(i, text.size(), text) != 0) {
            continue;
        }
        if ((flags & Word) == 0 || ((i == 0 || !wordAt(i - 1)) && !wordAt(i + text.size()))) {
            position = i;
            return true;
        }
    }
    return false;
}

struct MatchCase {
    const char* text;
    std::string field;
    unsigned flags;
    bool found;
    std::size_t position;
};

const MatchCase kMatchCases[] = {
    // Whole word with case folding: the reply prefix is a word, "Reply" is not.
    {"re", "Re: hello", Fold | Word, true, 0},
    {"re", "Reply", Fold | Word, false, 0},
    {"re", "Reply", Fold, true, 0},
    // A word is a run of letters, digits and '_', as grep -w takes it: a slash, a dot or a
    // hyphen ends it, so the names in a path are words.
    {"sbbs3", "src/sbbs3/prntfile.cpp", Word, true, 4},
    {"prntfile", "src/sbbs3/prntfile.cpp", Word, true, 10},
    {"cpp", "src/sbbs3/prntfile.cpp", Word, true, 19},
    {"bar", "foo-bar", Word, true, 4},
    {"bar", "x(bar)", Word, true, 2},
    {"foo", "foo-bar", Word, true, 0},
    {"foo", "foo_bar foo", Word, true, 8},
    {"bar", "foo_bar", Word, false, 0},
    {"sbbs", "src/sbbs3/x", Word, false, 0},
    // The text may start or end with a byte that is no word byte itself.
    {"-two", "one -two", Word, true, 4},
    {"-two", "one-two", Word, false, 0},
    {"(bar)", "x(bar)y", Word, false, 0},
    // Case: exact unless folded, in both modes.
    {"Hello", "say hello", 0, false, 0},
    {"Hello", "say hello", Word, false, 0},
    {"Hello", "say hello", Word | Fold, true, 4},
    {"HELLO", "say hello", Fold, true, 4},
    // The bytes on both sides must be no word bytes: the first such place is the hit.
    {"foo", "foo1 foo", Word, true, 5},
    {"foo", "foobar, foo.", Word, true, 8},
    {"foo", "foofoo", Word, false, 0},
    {"2024", "2024 plans", Word, true, 0},
    {"two", "one\xE3two", Word, true, 4},
    {"two", "one\ttwo", Word, true, 4},
    // The field ends at its first NUL.
    {"def", std::string("abc\0def", 7), 0, false, 0},
    {"abc", std::string("abc\0def", 7), Word, true, 0},
    // A text longer than the field, and letters beyond ASCII, which have no case here.
    {"hello world", "hello", 0, false, 0},
    {"\x84", "\x8E", Fold, false, 0},
};

} // namespace

TEST(MatchText, FollowsTheWordCaseAndFieldRules) {
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.field + " flags " + std::to_string(c.flags));
        std::size_t position = 99;
        EXPECT_EQ(MatchText(c.text, c.field, c.flags, position), c.found);
        if (c.found) {
            EXPECT_EQ(position, c.position);
        }
        std::size_t reference = 0;
        EXPECT_EQ(ReferenceMatch(c.text, c.field, c.flags, reference), c.found);
    }
}

TEST(MatchText, AgreesWithThePlainRuleOnRandomTexts) {
    std::mt19937 random(7);
    const std::string alphabet = std::string("aAbB1 -()\t._/", 13) + '\xE3' + '\0' + "ab";
    const auto pick = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            s += alphabet[random() % alphabet.size()];
        }
        return s;
    };
    for (int round = 0; round < 200000; ++round) {
        const std::string field = pick(random() % 90);
        std::string text = pick(1 + random() % 4);
        if (random() % 2 == 0 && field.size() > 2) {
            const std::size_t at = random() % (field.size() - 1);
            text = field.substr(at, 1 + random() % std::min<std::size_t>(5, field.size() - at));
        }
        text = text.substr(0, std::strlen(text.c_str()));
        if (text.empty()) {
            continue;
        }
        for (unsigned flags = 0; flags < 4; ++flags) {
            std::size_t fast = 0, plain = 0;
            const bool expected = ReferenceMatch(text, field, flags, plain);
            ASSERT_EQ(MatchText(text, field, flags, fast), expected)
                << '"' << text << "\" in \"" << field << "\" flags " << flags;
            if (expected) {
                ASSERT_EQ(fast, plain) << '"' << text << "\" in \"" << field << '"';
            }
        }
    }
}

namespace {

struct BodyMessage {
    int conference; // index in the table
    std::string from, to, subject, body;
    bool personal = false;
};

// Conferences 2 and 3 after "Personal" and "Replies"; each message a header and its body.
std::unique_ptr<Packet> PacketWithBodies(const std::vector<BodyMessage>& messages) {
    auto packet = BuildPacket({{1, "First", {}}, {2, "Second", {}}});
    std::size_t blocks = 1;
    for (const BodyMessage& message : messages) {
        blocks += 1 + (message.body.size() + BlockSize - 1) / BlockSize;
    }
    packet->m_messages.assign(blocks * BlockSize, ' ');
    packet->m_headerBlocks.assign(blocks, false);
    std::size_t block = 1;
    for (const BodyMessage& message : messages) {
        const std::size_t bodyBlocks = (message.body.size() + BlockSize - 1) / BlockSize;
        auto& header = *reinterpret_cast<MessageHeader*>(&packet->m_messages[block * BlockSize]);
        WriteHeader(header, {.subject = message.subject, .from = message.from, .to = message.to});
        PutText(header.m_blocks, std::to_string(bodyBlocks + 1));
        std::memcpy(&packet->m_messages[(block + 1) * BlockSize], message.body.data(),
                    message.body.size());
        packet->m_headerBlocks[block] = true;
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
    EXPECT_EQ(Places(Search(*packet, "modem", Fold | FindFlag::Subject)), (Places_t{{2, 1}}));
    EXPECT_EQ(Places(Search(*packet, "modem", Word | FindFlag::Message)), (Places_t{{2, 0}}));
    // Every conference: the message to the user is listed in "Personal" and in its own.
    EXPECT_EQ(Places(Search(*packet, "modem",
                            Fold | Word | FindFlag::Subject | FindFlag::AllConferences)),
              (Places_t{{0, 0}, {3, 0}}));
    EXPECT_EQ(Places(Search(*packet, "talk", FindFlag::Message, 3)), (Places_t{{3, 0}}));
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
    PutText(header.m_blocks, "999999");
    const std::string_view text = GetMessageText(*packet, header);
    EXPECT_EQ(text.data() + text.size(), packet->m_messages.data() + packet->m_messages.size());
    EXPECT_EQ(Places(Search(*packet, "needle", FindFlag::Message)), (Places_t{{2, 0}}));
    EXPECT_TRUE(Search(*packet, "needles", FindFlag::Message).empty());
    PutText(header.m_blocks, "0");
    EXPECT_TRUE(GetMessageText(*packet, header).empty());
}

TEST(SearchPacket, StopsAtTheNextMessageWhenAsked) {
    std::vector<BodyMessage> messages(50, {2, "A", "B", "S", "word\xE3"});
    const auto packet = PacketWithBodies(messages);
    FindCriteria criteria{.m_packet = packet.get(), .m_text = "word", .m_flags = FindFlag::Message};
    std::atomic<bool> stop{false};
    const auto hits = SearchPacket(TakeSearchSource(*packet), criteria, 2, stop,
                                   [&](std::int32_t count) { stop = count == 3; });
    EXPECT_EQ(hits.size(), 3u);
}

TEST(FindSearch, ANewSearchReplacesTheRunningOne) {
    std::vector<BodyMessage> messages(2000, {2, "A", "B", "S", "w\xE3"});
    const auto packet = PacketWithBodies(messages);
    FindCriteria criteria{.m_packet = packet.get(), .m_text = "w", .m_flags = FindFlag::Message};
    std::promise<void> firstHit;
    std::atomic<int> firstDone{0}, secondDone{0};
    std::atomic<std::int32_t> firstCount{0};
    FindSearch search;
    const int first = search.Start(
        criteria, 2,
        [&](int, std::int32_t count) {
            firstCount = count;
            if (count == 1) {
                firstHit.set_value();
            }
            // Slow enough that the whole search would take seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        [&](int serial) { firstDone = serial; });
    ASSERT_EQ(first, 1);
    firstHit.get_future().wait();
    criteria.m_text = "zzz";
    const int second = search.Start(
        criteria, 2, [](int, std::int32_t) {}, [&](int serial) { secondDone = serial; });
    // The first stopped long before the end, and its results are never handed out.
    EXPECT_EQ(firstDone, 1);
    EXPECT_LT(firstCount, 100);
    EXPECT_TRUE(search.TakeResults(first).empty());
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(search.TakeResults(second).empty());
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
    EXPECT_EQ(done.get_future().get(), serial);
    EXPECT_EQ(Places(search.TakeResults(serial)), (Places_t{{2, 0}}));
}

TEST(FindHistory, KeepsTenTextsNewestFirstAndNoCaseCopies) {
    PacketHome home;
    for (int i = 0; i < 10; ++i) {
        RememberFindText("text " + std::to_string(i));
    }
    RememberFindText("TEXT 3"); // differs only in case: not stored again
    RememberFindText("");
    std::vector<std::string> expected;
    for (int i = 9; i >= 0; --i) {
        expected.push_back("text " + std::to_string(i));
    }
    EXPECT_EQ(FindHistory(), expected);
    EXPECT_EQ(QueryIntOption("Save Next Find", -1), 0);
    // The eleventh new text overwrites the oldest slot.
    RememberFindText("eleventh");
    EXPECT_EQ(QueryStringOption("Save Find 0", "", 256), "eleventh");
    expected.pop_back();
    expected.insert(expected.begin(), "eleventh");
    EXPECT_EQ(FindHistory(), expected);
    EXPECT_EQ(QueryIntOption("Save Next Find", -1), 1);
}
