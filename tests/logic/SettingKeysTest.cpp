// The declared keys against the sources that use them and the pages that document them.
#include "core/SettingKeys.h"

#include "compose/Spelling.h"
#include "find/FindCriteria.h"
#include "packet/SortOrder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace zor {
namespace {

namespace fs = std::filesystem;

// ZOR_SOURCE_DIR has to name the root of the source tree. The tests read the header, the help
// pages and the manual from there, so that tree must be present when they run.
const fs::path kSource = ZOR_SOURCE_DIR;

// A file that cannot be opened gives an empty text and no error. A test that looks for a wanted
// phrase then fails, but one that looks for an unwanted phrase passes.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Line breaks and runs of blanks as one blank, as a reader of the page sees them.
std::string Flowed(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// A command without a blank is returned whole: find gives npos, and substr takes that as "up to
// the end".
std::string ProgramOf(std::string_view command) {
    return std::string(command.substr(0, command.find(' ')));
}

std::string HtmlEscaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        // Each character is replaced on its own, so the ampersand of an entity just added is not
        // escaped a second time.
        escaped += c == '>' ? "&gt;" : c == '<' ? "&lt;" : c == '&' ? "&amp;" : std::string(1, c);
    }
    return escaped;
}

// The text of the help item that starts with <b>label</b> (or of the section of that title),
// up to the next item or section.
std::string HelpItem(const std::string& page, const std::string& label) {
    // The page is flowed before the search, so a label or phrase that is broken over two lines in
    // the source is still found.
    const std::string text = Flowed(ReadText(kSource / "src/resources/help" / page));
    std::size_t start = text.find("<b>" + label + "</b>");
    if (start == std::string::npos) {
        start = text.find(">" + label + "</h2>");
    }
    // An empty item holds none of the expected phrases, so a renamed or removed label fails the
    // caller's check instead of passing unseen.
    if (start == std::string::npos) {
        return {};
    }
    // npos is the largest size_t, so min picks whichever marker exists. With neither, the length
    // runs past the end and substr cuts it to the rest of the page.
    const std::size_t end = std::min(text.find("<li>", start + 1), text.find("<h2", start + 1));
    return text.substr(start, end - start);
}

// Searches the plain text of every file under src for the header's path, so even a mention in a
// comment counts as a use.
TEST(SettingKeysTest, OnlyTheStoreReadsKeysByTheirText) {
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
        const fs::path relative = fs::relative(entry.path(), kSource / "src");
        if (!entry.is_regular_file() || relative == "core/Settings.cpp") {
            continue;
        }
        EXPECT_EQ(ReadText(entry.path()).find("core/RawSettings.h"), std::string::npos)
            << relative << " reads a key by its text, not by its declaration";
    }
}

TEST(SettingKeysTest, EveryKeyIsDeclaredOnce) {
    const std::string header = ReadText(kSource / "src/core/SettingKeys.h");
    // Group 2 is the name of the constant and group 3 its key text. The raw string needs the
    // delimiter "re" because the pattern itself holds a parenthesis followed by a quote, which
    // would end a plain one.
    const std::regex declaration(R"re((\w+Setting|\w+Family) (\w+)\{"([^"]+)")re");
    std::map<std::string, std::string> declaredAs;
    int count = 0;
    for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it) {
        ++count;
        // try_emplace leaves an existing entry alone, so for a repeated key the message names the
        // first declaration beside the current one.
        const auto [at, fresh] = declaredAs.try_emplace((*it)[3], (*it)[2]);
        EXPECT_TRUE(fresh) << '"' << (*it)[3] << "\" is declared as " << at->second << " and "
                           << (*it)[2];
    }
    // Guards the loop above: with an unreadable header or a changed declaration style it would
    // find nothing and report no duplicates.
    EXPECT_GT(count, 60) << "the declarations were not found in the header";
}

// Each default a page states, as the page words it.
TEST(SettingKeysTest, DefaultsAreWhatTheHelpSays) {
    // Takes the value a setup page shows for an absent key, which can differ from the fallback the
    // readers use.
    const auto switchText = [](const IntSetting& setting) {
        return setting.shown != 0 ? "On unless you untick it" : "Unticked (as";
    };
    // The expected words are built from the declared values, so changing a default without its
    // page fails here. A shown reply line length of 70 makes the page say "70 is proposed".
    const struct {
        const char* page;
        const char* item;
        std::string says;
    } cases[] = {
        {"setup.html", "Show Message Colors", switchText(Key::MessageColours)},
        {"setup.html", "Wrap Long Lines", switchText(Key::WrapLongLines)},
        {"setup.html", "Save Raw CP437", switchText(Key::RawCp437Output)},
        {"setup.html", "UTF-8 Replies To UTF-8 Messages", switchText(Key::Utf8Replies)},
        {"setup.html", "Spelling", "else " + std::string(FallbackDictionary) + "."},
        {"setup.html", "Spelling", std::string("<tt>") + SystemDictionaryFolder},
        {"setup.html", "Keep Messages In Archive", switchText(Key::ArchiveMessages)},
        {"setup.html", "Archive Days (0 = keep all)",
         std::to_string(Key::ArchiveDays.shown) + ", as it is until you change it"},
        {"setup.html", "Characters Per Line",
         std::to_string(Key::ReplyLineLength.shown) + " is proposed"},
        {"setup.html", "Expand Tabs", std::to_string(Key::ExpandTabsTo.shown) + " is proposed"},
        {"setup.html", "Custom", "the proposed <tt>" + HtmlEscaped(Key::QuoteMask.shown) + "</tt>"},
        {"setup.html", "Archivers", "own <tt>" + ProgramOf(Key::UnZipper.shown) + "</tt>"},
        {"setup.html", "Archivers", std::string("<tt>") + Key::Zipper.shown + "</tt>"},
        {"setup.html", "Transfer Timeout",
         std::to_string(Key::TransferTimeout.shown) + " when unset"},
    };
    for (const auto& c : cases) {
        const std::string item = HelpItem(c.page, c.item);
        EXPECT_NE(item.find(c.says), std::string::npos)
            << c.page << " \"" << c.item << "\" should say " << c.says << ": " << item;
    }
}

TEST(SettingKeysTest, DefaultsOfTheWholeTextsAreWhatTheHelpAndManualSay) {
    const std::string setup = Flowed(ReadText(kSource / "src/resources/help/setup.html"));
    EXPECT_NE(setup.find(std::string("<li><tt>") + Key::Terminal.shown +
                         "</tt>: the terminal your Debian system is set up to use (the first "
                         "choice)"),
              std::string::npos);
    // The page names the order in words, which cannot be built from the number. This stops the
    // test when the default changes, so that the phrase below is changed with it.
    ASSERT_EQ(Key::SortOrder.fallback, OrderSubjectNumber);
    const std::string reading = Flowed(ReadText(kSource / "src/resources/help/reading.html"));
    EXPECT_NE(reading.find("until you choose one it is Subject &amp; Message Number"),
              std::string::npos);
    const std::string manual = Flowed(ReadText(kSource / "dist/zormail.1"));
    EXPECT_NE(manual.find("by default the one of the settings, " +
                          std::to_string(Key::SortOrder.fallback) +
                          " (subject and message number)"),
              std::string::npos);
    // The two flags stand for the two boxes named in the phrase below; a different default needs a
    // different sentence on the page.
    ASSERT_EQ(Key::FindToggles.fallback,
              std::int32_t(FindFlag::CaseInsensitive | FindFlag::WholeWord));
    const std::string find = Flowed(ReadText(kSource / "src/resources/help/find.html"));
    EXPECT_NE(find.find("starts with Case Insensitive Search and Match Entire Word ticked"),
              std::string::npos);
}

} // namespace
} // namespace zor
