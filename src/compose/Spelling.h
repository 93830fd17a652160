// Spell checking of replies over Hunspell: which lines are checked, the words of a line, the
// installed dictionaries, the dictionary the settings choose and the user's own word list.
// Lines are code page 437, as the editor keeps them, so that a word's place in a line is its
// place on screen; words go to the dictionary in UTF-8.
#pragma once

#include "platform/WindowMessage.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class Hunspell;

namespace zor {

// Where Debian's hunspell-* packages put their dictionaries.
inline constexpr const char* SystemDictionaryFolder = "/usr/share/hunspell/";
// The dictionary while the setting is absent and none fits the locale.
inline constexpr std::string_view FallbackDictionary = "en_US";
// The "Spelling" setting that turns checking off.
inline constexpr std::string_view SpellingOff = "Off";

// A word's place in its line, in characters.
struct WordSpan {
    std::size_t begin = 0;
    std::size_t length = 0;
    bool operator==(const WordSpan&) const = default;
};

// The words of a line that are checked: runs of letters (code page 437's accented and Greek
// ones too) with apostrophes inside them. Words with digits, words in capitals (BBS, QWK) and
// every word of a URL or an e-mail address are left out.
std::vector<WordSpan> CheckedWords(std::string_view line);

// What a line of a reply is to the checker.
enum class SpellLine {
    Checked,
    Skipped,  // quoted, or a tagline
    TearLine, // this line and every line after it are the tear line and tagline
};
SpellLine ClassifySpellLine(std::string_view line);

// The dictionaries in `folder` (names such as "en_US", each with its .aff and .dic), sorted.
std::vector<std::string> InstalledDictionaries(const std::string& folder);
// The dictionary for `locale` (as in $LANG, "de_DE.UTF-8"): its own, else one of the same
// language; empty when none is installed.
std::string LocaleDictionary(const std::vector<std::string>& installed, std::string_view locale);
// The user's locale as the C library takes it: $LC_ALL, $LC_MESSAGES, else $LANG.
std::string UserLocale();
// The dictionary the "Spelling" setting chooses: empty when checking is off; while the key is
// absent, the one of the user's locale (FallbackDictionary when nothing fits).
std::string ChosenDictionary(const std::string& folder);
// The Debian package that installs the dictionary: "en_US" comes with "hunspell-en-us",
// "fr_FR" with "hunspell-fr".
std::string DictionaryPackage(std::string_view name);

// The user's own words, one a line in UTF-8, in the program folder.
std::string PersonalWordListPath();
std::vector<std::string> ReadPersonalWords(const std::string& path);
// Appends the word to the list (created when missing); 0, or the errno of the failure.
int AddPersonalWord(const std::string& path, std::string_view word);

// One dictionary with the user's word list and the words ignored for this run. Words in and
// out are UTF-8, whatever the dictionary's own encoding.
class SpellChecker {
public:
    // nullptr when the dictionary's files are missing or unreadable.
    static std::unique_ptr<SpellChecker> Open(const std::string& folder, const std::string& name,
                                              const std::string& personalPath);
    ~SpellChecker();

    const std::string& Name() const { return m_name; }
    bool IsCorrect(std::string_view word) const;
    // At most `most` corrections, the likeliest first.
    std::vector<std::string> Suggestions(std::string_view word, std::size_t most = 8) const;
    // Takes the word into the user's list for good; 0, or the errno of the failed write (the
    // word is still accepted for this run).
    int AddToDictionary(std::string_view word);
    // Accepts the word until the program ends.
    void Ignore(std::string_view word);

private:
    SpellChecker(std::unique_ptr<Hunspell> hunspell, std::string name, std::string personalPath);
    // The word in the dictionary's encoding; false when that has no such characters.
    bool ToDictionary(std::string_view word, std::string& out) const;
    std::string FromDictionary(const std::string& word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    std::string m_name;
    std::string m_personalPath;
    std::string m_encoding; // the dictionary's, as iconv names it; empty for UTF-8
    std::unordered_set<std::string> m_ignored;
};

// The run's checker of replies, as the "Spelling" setting chooses it; nullptr while checking is
// off or its dictionary is missing, which is told to `owner` once a run
// (Text::SpellingDictionaryMissing). Shared: an editor keeps its checker when the setting
// changes while it is open. Main thread only.
std::shared_ptr<SpellChecker> ReplySpellChecker(WindowHandle owner);

} // namespace zor
