// Which words and lines of a reply are checked, the dictionaries, the user's word list.
#include "compose/Spelling.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "support/MessageRecorder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace zor {
namespace {

namespace fs = std::filesystem;

// Turns the spans from CheckedWords back into text. A span is an offset and a length within the
// line, so it means nothing without the line it was found in.
std::vector<std::string> WordsOf(std::string_view line) {
    std::vector<std::string> words;
    for (const WordSpan& span : CheckedWords(line)) {
        words.emplace_back(line.substr(span.begin, span.length));
    }
    return words;
}

// Words in capitals such as QWK and words holding a digit such as mp3 are left out, yet the single
// capital A counts as a word. An apostrophe belongs to a word only between letters: don't stays
// whole, while the closing one of users' is cut off. Hyphens and slashes split a word in two.
TEST(SpellingTest, CheckedWordsLeaveOutAddressesNumbersAndAbbreviations) {
    using Words = std::vector<std::string>;
    const struct {
        const char* line;
        Words words;
    } cases[] = {
        {"Hello wrold, how are you?", {"Hello", "wrold", "how", "are", "you"}},
        {"see https://example.com/some_pages and www.bbs.org now", {"see", "and", "now"}},
        {"mail sysop@bbs.example.org or <me@here.net> today", {"mail", "or", "today"}},
        {"O'Brien don't 'quoted' the users' rock'n'roll",
         {"O'Brien", "don't", "quoted", "the", "users", "rock'n'roll"}},
        {"QWK and BBS, mp3 2nd A", {"and", "A"}},
        {"well-known and/or (so)", {"well", "known", "and", "or", "so"}},
        // Code page 437's letters: é, ï, ß, and Ä at a word's start.
        {"caf\x82 na\x8Bve Stra\xE1"
         "e \x8Erger",
         {"caf\x82", "na\x8Bve",
          "Stra\xE1"
          "e",
          "\x8Erger"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WordsOf(c.line), c.words) << c.line;
    }
}

// A quote mark counts only near the start of the line, so "AB>" makes a quote and the ">" after "A
// larger sum" does not. Three dashes make a tear line when a space, 0xE3 or the end of the line
// follows; a rule of sixteen dashes is ordinary text.
TEST(SpellingTest, QuotedLinesTearLineAndTaglineAreNotChecked) {
    const struct {
        const char* line;
        SpellLine kind;
    } cases[] = {
        {"Just a line of mine.", SpellLine::Checked},
        {"AB> a quoted line", SpellLine::Skipped},
        {" > quoted with the arrow", SpellLine::Skipped},
        {"J: quoted with a colon", SpellLine::Skipped},
        {"A larger sum > 3 late in the line", SpellLine::Checked},
        {"---\xE3 \xFE ZOR/2 1.0 \xFE My tagline", SpellLine::TearLine},
        {"--- Synchronet 3.19", SpellLine::TearLine},
        {"---", SpellLine::TearLine},
        {"----------------", SpellLine::Checked},
        {" * ZOR/2 1.0 * A Fidonet tagline", SpellLine::Skipped},
        {" \xFE A tagline", SpellLine::Skipped},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifySpellLine(c.line), c.kind) << c.line;
    }
}

// Gives each test an empty folder of its own, so that dictionaries, settings and word lists
// written by one test are not seen by the next.
class SpellingFiles : public testing::Test {
protected:
    void SetUp() override {
        // The name must sit in a writable string, because mkdtemp replaces the six X in place with
        // the characters it chose.
        std::string pattern = (fs::temp_directory_path() / "zor-spelling-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the teardown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    void WriteFile(const std::string& name, std::string_view text) const {
        std::ofstream(m_root / name, std::ios::binary) << text;
    }
    std::string Path(const std::string& name) const { return (m_root / name).string(); }

    fs::path m_root;
};

TEST_F(SpellingFiles, DictionariesNeedBothFilesAndTheLocaleFindsItsLanguage) {
    // en_US gets its .aff file without the .dic, so it must not count as installed.
    for (const char* name : {"de_DE.aff", "de_DE.dic", "en_GB.aff", "en_GB.dic", "en_US.aff"}) {
        WriteFile(name, "");
    }
    const std::vector<std::string> installed = InstalledDictionaries(m_root.string());
    EXPECT_EQ(installed, (std::vector<std::string>{"de_DE", "en_GB"}));
    // The encoding and the modifier after the language and country are ignored. Where the exact
    // country is not installed, another dictionary of the same language serves: en_US finds en_GB.
    // "C" and an empty locale name no language and give an empty result.
    EXPECT_EQ(LocaleDictionary(installed, "de_DE.UTF-8@euro"), "de_DE");
    EXPECT_EQ(LocaleDictionary(installed, "en_US.UTF-8"), "en_GB");
    EXPECT_EQ(LocaleDictionary(installed, "C"), "");
    EXPECT_EQ(LocaleDictionary(installed, ""), "");
    EXPECT_EQ(InstalledDictionaries(Path("missing")), std::vector<std::string>{});
    // Opening half a dictionary gives a null pointer, which callers have to test for.
    EXPECT_EQ(SpellChecker::Open(m_root.string(), "en_US", Path("words")), nullptr);
}

// The usual name is the dictionary's in lower case with hyphens for underscores, so de_DE_frami
// gives hunspell-de-de-frami. Languages such as French, Spanish and Swedish have one package for
// all the countries listed here, and nb and nn both lead to hunspell-no.
TEST(SpellingTest, MissingDictionaryNamesTheDebianPackageThatShipsIt) {
    const struct {
        const char* dictionary;
        const char* package;
    } cases[] = {{"en_US", "hunspell-en-us"},
                 {"en_GB", "hunspell-en-gb"},
                 {"de_DE", "hunspell-de-de"},
                 {"de_CH", "hunspell-de-ch"},
                 {"pt_BR", "hunspell-pt-br"},
                 {"pt_PT", "hunspell-pt-pt"},
                 {"fr_FR", "hunspell-fr"},
                 {"fr_BE", "hunspell-fr"},
                 {"es_MX", "hunspell-es"},
                 {"sv_SE", "hunspell-sv"},
                 {"sv_FI", "hunspell-sv"},
                 {"nb_NO", "hunspell-no"},
                 {"nn_NO", "hunspell-no"},
                 {"ru_RU", "hunspell-ru"},
                 {"uk_UA", "hunspell-uk"},
                 {"nl", "hunspell-nl"},
                 {"de_DE_frami", "hunspell-de-de-frami"},
                 {"xx_YY", "hunspell-xx-yy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DictionaryPackage(c.dictionary), c.package) << c.dictionary;
    }
}

TEST_F(SpellingFiles, SettingChoosesTheDictionaryOrTurnsCheckingOff) {
    ASSERT_EQ(OpenSettings(Path("ZORMAIL.INI")), 0);
    ::setenv("LC_ALL", "xx_YY.UTF-8", 1);
    // No dictionary matches the locale xx_YY, and the folder holds none at all, so the name falls
    // back to en_US. The result is a name to try, not a promise that the dictionary is there.
    EXPECT_EQ(ChosenDictionary(m_root.string()), "en_US");
    Write(Key::Spelling, "de_DE");
    EXPECT_EQ(ChosenDictionary(m_root.string()), "de_DE");
    Write(Key::Spelling, SpellingOff);
    // An empty name stands for checking turned off.
    EXPECT_EQ(ChosenDictionary(m_root.string()), "");
    ::unsetenv("LC_ALL");
    CloseSettings();
}

TEST_F(SpellingFiles, TheSettingChoosesTheRunsCheckerAndAMissingOneIsToldOnce) {
    // The program directory is shared by the whole process, so the old one is kept here and put
    // back at the end for the tests that follow.
    const std::string programDir = GetProgramDir();
    SetProgramDir(m_root.string());
    ASSERT_EQ(OpenSettings(Path("ZORMAIL.INI")), 0);
    test::MessageRecorder messages;
    Write(Key::Spelling, "xx_MISSING");
    EXPECT_EQ(ReplySpellChecker(nullptr), nullptr);
    // The second request fails like the first but must add no message, which is why the list below
    // holds a single text.
    EXPECT_EQ(ReplySpellChecker(nullptr), nullptr);
    ASSERT_EQ(messages.Texts(), std::vector<Text>{Text::SpellingDictionaryMissing});
    EXPECT_NE(Utf8TextOf(messages.Requests()[0]).find("Install the package hunspell-xx-missing"),
              std::string::npos)
        << Utf8TextOf(messages.Requests()[0]);
    Write(Key::Spelling, "en_US");
    const std::shared_ptr<SpellChecker> open = ReplySpellChecker(nullptr);
    ASSERT_NE(open, nullptr) << "install hunspell-en-us";
    EXPECT_EQ(open->Name(), "en_US");
    // Compares the pointers: an unchanged setting hands out the same checker again, with its
    // ignored words, instead of opening another.
    EXPECT_EQ(ReplySpellChecker(nullptr), open);
    // Turned off while an editor checks with it: that editor keeps checking.
    Write(Key::Spelling, SpellingOff);
    EXPECT_EQ(ReplySpellChecker(nullptr), nullptr);
    // The shared pointer held here keeps the checker alive after the setting has let go of it.
    EXPECT_FALSE(open->IsCorrect("wrold"));
    EXPECT_EQ(messages.Texts().size(), 1u);
    CloseSettings();
    SetProgramDir(programDir);
}

TEST_F(SpellingFiles, EnglishWordsAreCheckedAndMended) {
    const auto checker = SpellChecker::Open(SystemDictionaryFolder, "en_US", Path("words"));
    ASSERT_NE(checker, nullptr) << "install hunspell-en-us";
    EXPECT_TRUE(checker->IsCorrect("hello"));
    EXPECT_TRUE(checker->IsCorrect("don't"));
    EXPECT_TRUE(checker->IsCorrect("O'Brien"));
    EXPECT_FALSE(checker->IsCorrect("wrold"));
    const std::vector<std::string> suggestions = checker->Suggestions("wrold");
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front(), "world");
    // The second argument is an upper limit on the suggestions, so fewer may come back.
    EXPECT_LE(checker->Suggestions("recieve", 2).size(), 2u);
    // Ignoring a word makes the same checker accept it from then on.
    checker->Ignore("wrold");
    EXPECT_TRUE(checker->IsCorrect("wrold"));
}

TEST_F(SpellingFiles, PersonalWordsAreAddedAndReadBack) {
    const std::string words = Path("SPELLING.DIC");
    const auto checker = SpellChecker::Open(SystemDictionaryFolder, "en_US", words);
    ASSERT_NE(checker, nullptr) << "install hunspell-en-us";
    EXPECT_FALSE(checker->IsCorrect("Zormail"));
    EXPECT_EQ(checker->AddToDictionary("Zormail"), 0);
    // The literal is split because c is a hexadecimal digit: written in one piece, the escape \x9F
    // would run on into "chen".
    EXPECT_EQ(checker->AddToDictionary("Gr\xC3\xBC\xC3\x9F"
                                       "chen"),
              0);
    EXPECT_TRUE(checker->IsCorrect("Zormail"));
    EXPECT_EQ(ReadPersonalWords(words), (std::vector<std::string>{"Zormail", "Gr\xC3\xBC\xC3\x9F"
                                                                             "chen"}));
    // The first checker is still open here, so the words must have reached the file when they were
    // added, not when the checker closes.
    const auto later = SpellChecker::Open(SystemDictionaryFolder, "en_US", words);
    EXPECT_TRUE(later->IsCorrect("Zormail"));
    EXPECT_TRUE(later->IsCorrect("Gr\xC3\xBC\xC3\x9F"
                                 "chen"));
}

TEST_F(SpellingFiles, AWordListThatCannotBeWrittenStillTakesTheWordForTheRun) {
    // The folder "missing" does not exist. Opening the checker still succeeds, and the trouble
    // shows only when a word is added, as the errno value ENOENT.
    const auto checker =
        SpellChecker::Open(SystemDictionaryFolder, "en_US", Path("missing/SPELLING.DIC"));
    ASSERT_NE(checker, nullptr) << "install hunspell-en-us";
    EXPECT_EQ(checker->AddToDictionary("Zormail"), ENOENT);
    EXPECT_TRUE(checker->IsCorrect("Zormail"));
}

TEST_F(SpellingFiles, WordsReachALatinOneDictionaryInItsEncoding) {
    // SET names the encoding of both dictionary files, and TRY lists the letters Hunspell tries
    // when it looks for suggestions; é is among them, so "cafe" can be mended.
    WriteFile("xx_LATIN.aff", "SET ISO8859-1\nTRY abcdefghijklmnopqrstuvwxyz\xE9\n");
    // The first line of a .dic file is its word count, here 2.
    WriteFile("xx_LATIN.dic", "2\ncaf\xE9\nna\xEFve\n");
    const auto checker = SpellChecker::Open(m_root.string(), "xx_LATIN", Path("words"));
    ASSERT_NE(checker, nullptr);
    EXPECT_TRUE(checker->IsCorrect("caf\xC3\xA9"));
    EXPECT_FALSE(checker->IsCorrect("caf\xE9"));         // not UTF-8
    EXPECT_FALSE(checker->IsCorrect("caf\xE2\x82\xAC")); // € has no Latin-1 form
    // Suggestions come back in UTF-8, so the dictionary's single byte 0xE9 has become the two
    // bytes C3 A9.
    EXPECT_EQ(checker->Suggestions("cafe"), std::vector<std::string>{"caf\xC3\xA9"});
}

} // namespace
} // namespace zor
