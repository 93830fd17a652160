/*
 * Checks loading a tagline file into a shared table, picking a tagline, appending it below a tear
 * line and lifting taglines out of received bodies. The table outlives a test, so the fixture
 * names a file in its own folder as the tagline file and frees the table at the end. Most tests
 * fill the table through Load, which works on the calling thread; one uses the background loader.
 * Failures are read back from two recorders, one for posted window messages and one for message
 * boxes. In message bodies the byte \xE3 ends a line.
 */
#include "compose/Taglines.h"

#include "ComposeTestSupport.h"
#include "core/RawSettings.h"
#include "core/UserMessages.h"
#include "packet/TwitList.h"
#include "platform/MessageBox.h"
#include "platform/RecordingMessages.h"
#include "support/Eventually.h"
#include "support/TestFifo.h"

#include <atomic>
#include <memory>
#include <thread>

namespace zor::test {
namespace {

// This form spans two lines, because \xE3 follows the dashes; the Fidonet form below stays on one.
const std::string kTear = "---\xE3 \xFE ZOR/2 " ZOR_PROJECT_VERSION " \xFE ";
const std::string kFidonetTear = " * ZOR/2 " ZOR_PROJECT_VERSION " * ";

class TaglinesTest : public ComposeTest {
protected:
    TaglinesTest() : m_path(m_home.Dir() + "TAGLINES.ZOR") {
        WriteStringOption("Tagline File", m_path);
    }
    // Tests such as the one for PickTagline start by expecting an empty table, so nothing may be
    // left over from the test before.
    ~TaglinesTest() override { FreeTaglines(); }

    void Load(const std::string& text) {
        WriteFile(m_path, text);
        // A load that fails leaves the old table standing, so it is emptied first; whatever is
        // found afterwards came from this text.
        FreeTaglines();
        LoadTaglinesNow(kMainWindow);
    }
    static std::vector<std::string> Table() {
        std::vector<std::string> table(static_cast<std::size_t>(TaglineCount()));
        for (std::size_t i = 0; i < table.size(); ++i) {
            // EXPECT and not ASSERT: ASSERT returns without a value, which a function returning a
            // vector can't do.
            EXPECT_EQ(TaglineAt(int(i), table[i]), 0);
        }
        return table;
    }

    static inline const WindowHandle kMainWindow = RecordingMessages::FakeWindow(1);
    RecordingMessages m_messages;
    std::string m_path;
};

TEST_F(TaglinesTest, TheFileHoldsOneTaglinePerLineWithoutComments) {
    // CR, LF and CR LF all end a line here. Empty lines and lines starting with # get no entry,
    // the blank after "one" is kept, and "Last" counts without a line end.
    Load("# my taglines\r\n\r\nHello\n\n\rSecond  one \r#not this\rLast");
    EXPECT_EQ(Table(), (std::vector<std::string>{"Hello", "Second  one ", "Last"}));
    std::string text = "kept";
    // With three entries the valid indexes are 0 to 2. A bad index gives -1 and leaves the
    // caller's string untouched.
    EXPECT_EQ(TaglineAt(3, text), -1);
    EXPECT_EQ(TaglineAt(-1, text), -1);
    EXPECT_EQ(text, "kept");
}

TEST_F(TaglinesTest, TheTableHoldsTheFirst16384Taglines) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "Tagline " + std::to_string(i) + "\r\n";
    }
    Load(text);
    ASSERT_EQ(TaglineCount(), 16384);
    std::string last;
    ASSERT_EQ(TaglineAt(16383, last), 0);
    EXPECT_EQ(last, "Tagline 16383");
}

TEST_F(TaglinesTest, TheConfiguredPathLosesItsSurroundingBlanks) {
    // Load writes to m_path without the blanks, so the entry is found only if the configured value
    // is trimmed before the file is opened.
    WriteStringOption("Tagline File", "  " + m_path + " ");
    Load("Hello");
    EXPECT_EQ(TaglineCount(), 1);
}

TEST_F(TaglinesTest, AMissingFileIsReportedToTheMainWindow) {
    Load("Hello");
    WriteStringOption("Tagline File", m_home.Dir() + "MISSING.ZOR");
    // Load would free the table first, and then the check that the old entry survives would mean
    // nothing.
    LoadTaglinesNow(kMainWindow);
    EXPECT_EQ(TaglineCount(), 1); // the table stays as it was

    const std::vector<RecordedMessage> posted = m_messages.Messages();
    ASSERT_EQ(posted.size(), 1u);
    const std::string path = TakePostedText(posted[0].mp1);
    EXPECT_TRUE(posted[0].posted);
    EXPECT_EQ(posted[0].window, kMainWindow);
    EXPECT_EQ(posted[0].msg, UM_MESSAGEBOX);
    // The second parameter packs two values: the text's number in the low word and the box style
    // in the high word, of which only the icon bits are compared.
    EXPECT_EQ(Text(LowWord(posted[0].mp2)), Text::TaglineFileUnavailable);
    EXPECT_EQ(HighWord(posted[0].mp2) & MB_ICONMASK, unsigned(MB_WARNING));
    EXPECT_EQ(path, m_home.Dir() + "MISSING.ZOR");

    // Started before the main window existed, the loader reports to the one there is now.
    SetMainWindow(RecordingMessages::FakeWindow(2));
    LoadTaglinesNow(nullptr);
    // Reset before the ASSERT below, which leaves the test when it fails and would let the fake
    // window reach later tests.
    SetMainWindow(nullptr);
    ASSERT_EQ(m_messages.Messages().size(), 2u);
    EXPECT_EQ(m_messages.Messages()[1].window, RecordingMessages::FakeWindow(2));
}

TEST_F(TaglinesTest, NothingLoadsWhenDisabledOrUnnamed) {
    SetToggles(Toggle::Fallbacks & ~Toggle::TaglinesEnabled);
    // The file exists and has a usable line, so the toggle alone keeps the table empty.
    Load("Hello");
    EXPECT_EQ(TaglineCount(), 0);
    SetToggles(Toggle::Fallbacks);
    // A name of blanks alone counts as no name: it is skipped silently, where a named but missing
    // file would post a message.
    WriteStringOption("Tagline File", "   ");
    LoadTaglinesNow(kMainWindow);
    EXPECT_EQ(TaglineCount(), 0);
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(TaglinesTest, TheLoaderThreadFillsTheTable) {
    WriteFile(m_path, "Hello\n");
    LoadTaglines(kMainWindow);
    // The load runs on its own, so the test has to wait for it. With a single line in the file,
    // the first count above zero is also the final one.
    ASSERT_TRUE(Eventually([] { return TaglineCount() != 0; }));
    EXPECT_EQ(TaglineCount(), 1);
}

TEST_F(TaglinesTest, ReadersKeepTheirTextWhileTheTableIsReloaded) {
    Load("First\nSecond\nThird\n");
    std::atomic<bool> done{false};
    std::thread reader([&done] {
        std::string text;
        while (!done) {
            const int count = TaglineCount();
            for (int i = 0; i < count; ++i) {
                // The table may be freed between reading the count and asking for an entry, so a
                // failed lookup is accepted here; only a successful one must deliver text.
                if (TaglineAt(i, text) == 0) {
                    EXPECT_FALSE(text.empty());
                }
            }
            // The result doesn't matter; the call adds a second kind of reader that runs against
            // the reloads.
            PickTagline();
        }
    });
    for (int i = 0; i < 200; ++i) {
        FreeTaglines();
        LoadTaglinesNow(kMainWindow);
    }
    // Must come before the join, since the reader loops until it sees the flag.
    done = true;
    reader.join();
    EXPECT_EQ(TaglineCount(), 3);
}

TEST_F(TaglinesTest, PickTaglineFollowsTheToggles) {
    WriteStringOption("Last Tagline", "Remembered");
    EXPECT_EQ(PickTagline(), ""); // random picking with an empty table
    Load("Only one");
    // One entry makes the random pick predictable.
    EXPECT_EQ(PickTagline(), "Only one");
    // This replaces all toggles, so random picking is off and the remembered tagline wins although
    // the table still has an entry.
    SetToggles(Toggle::TaglinesEnabled);
    EXPECT_EQ(PickTagline(), "Remembered");
    SetToggles(0);
    EXPECT_EQ(PickTagline(), "");
}

TEST_F(TaglinesTest, AppendTaglineAddsTheTearLineOnce) {
    std::string text = "Hello";
    // The first \xE3 ends "Hello" and the second leaves an empty line before the tear line. The
    // tagline used is also stored as the last one.
    AppendTagline(text, "Never trust a cat");
    EXPECT_EQ(text, "Hello\xE3\xE3" + kTear + "Never trust a cat\xE3");
    EXPECT_EQ(QueryStringOption("Last Tagline", "", 100), "Never trust a cat");
    const std::string stored = text;
    // A body that already has a tear line is left alone, and the refused tagline must not replace
    // the remembered one.
    AppendTagline(text, "Another");
    EXPECT_EQ(text, stored);
    EXPECT_EQ(QueryStringOption("Last Tagline", "", 100), "Never trust a cat");

    SetToggles(Toggle::Fallbacks | Toggle::FidonetTaglines);
    text = "Hello";
    // Of the 70 characters 65 remain. The empty tagline further down still gets its tear line.
    AppendTagline(text, std::string(70, 'x'));
    EXPECT_EQ(text, "Hello\xE3\xE3" + kFidonetTear + std::string(65, 'x') + "\xE3");
    text = "Hi";
    AppendTagline(text, "");
    EXPECT_EQ(text, "Hi\xE3\xE3" + kFidonetTear + "\xE3");

    SetToggles(Toggle::Fallbacks & ~Toggle::TaglinesEnabled);
    text = "Hello";
    AppendTagline(text, "Never");
    EXPECT_EQ(text, "Hello");
}

TEST_F(TaglinesTest, HasTearLineLooksAtTheLastThreeLines) {
    struct Case {
        const char* name;
        std::string body;
        bool expected;
    };
    // In the fourth case the lines "one", "two" and "three" are the last three, which pushes the
    // tear line out of reach. The program name alone is not enough; it needs a bullet or star
    // before it.
    const Case cases[] = {
        {"our tear line", "Hi\xE3\xE3" + kTear + "tag\xE3", true},
        {"the Fidonet form", "Hi\xE3\xE3" + kFidonetTear + "tag\xE3", true},
        {"an edited reply without a final line end", "Hi\xE3\xE3" + kTear + "tag", true},
        {"three lines after it", "Hi\xE3\xE3" + kTear + "tag\xE3one\xE3two\xE3three\xE3", false},
        {"the name without the bullet", "Hi\xE3Using ZOR/2 here\xE3", false},
        {"the name at the start", "ZOR/2 1.2g", false},
        {"another program's tear line", "Hi\xE3---\xE3 * Other 1.0 * tag\xE3", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasTearLine(c.body), c.expected) << c.name;
    }
}

TEST_F(TaglinesTest, TaglineStartRecognisesTheMarkers) {
    struct Case {
        std::string body;
        std::size_t pos;
        bool expected;
    };
    // A marker is a star, x or \xFE between blanks, or dots or \xFE right after a line end. A line
    // of three underscores or dashes also makes the next line a tagline: in "a\xE3 ---\xE3 tag"
    // that line begins at 7. After dashes it must start with a blank, after underscores it need
    // not, and four dashes don't count.
    const Case cases[] = {
        {" * Origin", 0, true},
        {" x tag", 0, true},
        {" X tag", 0, true},
        {" \xFE tag", 0, true},
        {"a\xE3...tag", 2, true},
        {"a\xE3.. tag", 2, true},
        {"a\xE3\xFE tag", 2, true},
        {"...tag", 0, false}, // the body's start is no line break
        {"___  \xE3tag", 6, true},
        {"a\xE3 ___\xE3 tag", 7, true},
        {"a\xE3 ---\xE3 tag", 7, true},
        {"a\xE3 ---\xE3tag", 7, false},
        {"a\xE3 ----\xE3 tag", 8, false},
        {"plain", 0, false},
        {" *", 0, false},
        {" * ", 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TaglineStart(c.body, c.pos), c.expected) << c.body << " at " << c.pos;
    }
}

TEST_F(TaglinesTest, FindStealCandidateProposesTheTagline) {
    struct Case {
        const char* name;
        std::string body;
        int candidate;
        std::string text;
    };
    // The candidate is an index into the non-empty lines, so the empty line before our tear line
    // isn't counted and the result is 2. With an underline above the tagline, the text comes from
    // two lines before the candidate: 3 - 2 = 1 gives "Blue Wave", while candidate 1 would need
    // line -1 and is refused. "Blue Wave" is a separate literal because its B would otherwise be
    // read as part of the hex escape.
    const Case cases[] = {
        {"the line after a separator", "Hi\xE3---\xE3 * Origin: The Board (1:2/3)\xE3", 2,
         " * Origin: The Board (1:2/3)"},
        {"after a second marker within the line", "Hi\xE3---\xE3 * Origin * Cats rule\xE3", 2,
         "Cats rule"},
        {"our own tear line", "Hi\xE3\xE3" + kTear + "Never trust a cat\xE3", 2,
         "Never trust a cat"},
        {"a tagline on the only line", " \xFE ZOR/2 1.2g \xFE Never trust a cat\xE3", 0,
         "Never trust a cat"},
        {"dots are skipped with the character after them", "Hi\xE3\xE3...-Cats rule\xE3", 1,
         "Cats rule"},
        {"a line of dots alone", "Hi\xE3\xE3...\xE3", 1, ""},
        {"the line two above an underline",
         "Hi\xE3"
         "Blue Wave\xE3x ___  \xE3 * tag\xE3",
         3, "Blue Wave"},
        {"no tagline on the last line", "Hi\xE3there\xE3", -1, ""},
        {"an underline on the first line", " ___\xE3 * tag\xE3", -1, ""},
        {"a separator on the last line", "Hi\xE3---\xE3", -1, ""},
        {"cut to 127 characters", "Hi\xE3 * " + std::string(200, 'x') + "\xE3", 1,
         " * " + std::string(124, 'x')},
    };
    for (const Case& c : cases) {
        const StealCandidate found = FindStealCandidate(c.body);
        EXPECT_EQ(found.m_candidate, c.candidate) << c.name;
        EXPECT_EQ(found.m_text, c.text) << c.name;
    }
}

TEST_F(TaglinesTest, FindStealCandidateStaysInsideHostileBodies) {
    // Empty lines get no entry; a last line without its line end is block fill.
    StealCandidate found = FindStealCandidate("\xE3\xE3one\xE3\xE3 * two");
    EXPECT_EQ(found.m_lines, (std::vector<std::string_view>{"one"}));
    // " * two" looks like a tagline, but without an entry in the lines it can't be proposed.
    EXPECT_EQ(found.m_candidate, -1);

    EXPECT_TRUE(FindStealCandidate(std::string(300, 'x')).m_lines.empty());
    EXPECT_TRUE(FindStealCandidate(std::string(300, '\xE3')).m_lines.empty());

    std::string many;
    for (int i = 0; i < 17000; ++i) {
        many += " * line\xE3";
    }
    EXPECT_EQ(FindStealCandidate(many).m_lines.size(), MaxTaglines);

    // A block count past the image: the packet's bounds cut the body.
    Packet packet;
    const MessageHeader& message = PutMessage(packet, {}, "Hi\xE3 * tag\xE3", 5000);
    found = FindStealCandidate(GetMessageText(packet, message));
    EXPECT_EQ(found.m_text, " * tag");
}

TEST_F(TaglinesTest, StolenTaglinesGoOnALineOfTheirOwn) {
    const std::string path = m_home.Dir() + "STOLEN.ZOR";
    ASSERT_EQ(SaveStolenTagline(path, "First"), 0);
    EXPECT_EQ(ReadFile(path), "First");
    // Cut to 127 characters, the same limit as for a proposed tagline. The line feed goes before
    // the new text, not after it, so an empty file gets none.
    ASSERT_EQ(SaveStolenTagline(path, std::string(130, 'y')), 0);
    EXPECT_EQ(ReadFile(path), "First\n" + std::string(127, 'y'));
    WriteFile(path, "");
    ASSERT_EQ(SaveStolenTagline(path, "Only"), 0);
    EXPECT_EQ(ReadFile(path), "Only");
    EXPECT_TRUE(m_recorder.Requests().empty());
}

TEST_F(TaglinesTest, AnUnwritableTaglineFileShowsMessage72) {
    const std::string missing = m_home.Dir() + "no such folder/TAGLINES.ZOR";
    EXPECT_EQ(SaveStolenTagline(missing, "Lost"), -1);
    // Opening a FIFO with nobody at the other end can block forever; the call has to come back
    // with an error instead.
    TestFifo fifo(m_home.Dir() + "FIFO");
    EXPECT_TRUE(
        fifo.ReturnsInTime([&fifo] { EXPECT_EQ(SaveStolenTagline(fifo.Path(), "x"), -1); }));

    const std::vector<MessageBoxRequest> shown = m_recorder.Requests();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].id, Text::TaglineFileOpenFailed);
    EXPECT_NE(shown[0].text.find("[" + missing + "]"), std::string::npos);
    EXPECT_EQ(shown[1].id, Text::TaglineFileOpenFailed);
}

TEST_F(TaglinesTest, TheTwitListSharesTheLineRules) {
    // Unlike taglines, these names lose their trailing blanks, and the line of blanks must not
    // become an empty name that matches "".
    WriteFile(m_home.Dir() + "TWITS", "# twits\r\n\r\nJOHN SMITH  \r\n   \nPEST");
    WriteStringOption("Twit File", m_home.Dir() + "TWITS");
    SetToggles(Toggle::Fallbacks | Toggle::TwitFilter);
    LoadTwitList();
    EXPECT_TRUE(IsTwit("john smith"));
    EXPECT_TRUE(IsTwit("Pest"));
    EXPECT_FALSE(IsTwit("# twits"));
    EXPECT_FALSE(IsTwit(""));
    // The fixture's destructor frees the taglines only, so this list has to be freed here.
    FreeTwitList();
}

} // namespace
} // namespace zor::test
