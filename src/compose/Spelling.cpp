/*
 * Decides which words of a CP437 line are worth checking, which dictionary to use, and whether a
 * word is right. ReplySpellChecker is the way in: it takes the name from ChosenDictionary, has
 * SpellChecker::Open load the Hunspell files and the personal word list, and keeps the result
 * until the name changes. ClassifySpellLine and CheckedWords work on CP437 bytes, while the
 * checker takes UTF-8 and recodes it to the dictionary's own encoding where that differs. An empty
 * dictionary name means that spelling is off.
 */
#include "compose/Spelling.h"

#include "compose/Taglines.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <hunspell.hxx>
#include <iconv.h>
#include <iterator>
#include <set>
#include <unistd.h>

namespace zor {

namespace {

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Code page 437's letters above ASCII: the accented Latin ones, ª º, and the Greek ones
// (ß among them).
bool IsCp437Letter(unsigned char c) {
    // The parameter is unsigned so that bytes from 0x80 up do not compare as negative numbers. The
    // gaps leave out signs, such as the currency signs from 0x9B and the infinity sign at 0xEC.
    return IsAsciiLetter(c) || (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA7) ||
           (c >= 0xE0 && c <= 0xEB) || c == 0xED || c == 0xEE;
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Digits count so that "x86" is taken whole and then dropped by HasDigit, instead of leaving "x"
// as a word.
bool IsWordCharacter(unsigned char c) {
    return IsCp437Letter(c) || IsDigit(c);
}

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t';
}

// A blank-separated piece that is an address, whose parts are no words.
bool IsAddress(std::string_view piece) {
    return piece.find("://") != std::string_view::npos ||
           piece.find('@') != std::string_view::npos || StartsWithNoCase(piece, "www.");
}

bool HasDigit(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return IsDigit(c); });
}

// Capitals only (and more than one letter): an abbreviation.
bool IsAbbreviation(std::string_view word) {
    // One letter that has a different capital is enough to make it a word: "NATO" is left out,
    // "NATOs" is checked. An apostrophe does not matter, so "O'BRIEN" is left out as well.
    return word.size() > 1 && std::none_of(word.begin(), word.end(), [](char c) {
               return IsCp437Letter(c) && Cp437ToUpper(c) != c;
           });
}

// The words of a piece with no blanks in it.
void AppendWords(std::string_view line, std::size_t from, std::size_t to,
                 std::vector<WordSpan>& words) {
    // Offsets count from the start of the line, not of the piece. The piece 'don't' in single
    // quotes at offset 0 gives the span {1, 5}: the opening quote is skipped, the inner one has
    // letters on both sides, and the closing one has nothing after it.
    std::size_t at = from;
    while (at < to) {
        while (at < to && !IsWordCharacter(line[at])) {
            ++at;
        }
        const std::size_t begin = at;
        // An apostrophe belongs to the word only between two of its letters: "don't", "O'Brien".
        while (at < to &&
               (IsWordCharacter(line[at]) ||
                (line[at] == '\'' && at + 1 < to && IsWordCharacter(line[at + 1]) && at > begin))) {
            ++at;
        }
        const std::string_view word = line.substr(begin, at - begin);
        // The word is empty when the piece ends in punctuation and the skipping loop ran up to
        // `to`.
        if (!word.empty() && !HasDigit(word) && !IsAbbreviation(word)) {
            words.push_back({begin, word.size()});
        }
    }
}

bool IsTearLine(std::string_view line) {
    // "----" is no tear line: after three dashes the line must end or go on with a blank or the
    // QWK line end. The size is tested first so that line[3] exists.
    return line.starts_with("---") && (line.size() == 3 || line[3] == ' ' || line[3] == '\xE3');
}

// Changes ASCII letters alone, whatever the locale of the process; enough for dictionary names.
std::string ToLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return lower;
}

// "en_US" gives "en"; a name without a separator comes back whole.
std::string_view LanguageOf(std::string_view name) {
    return name.substr(0, name.find_first_of("_-."));
}

// Converts between encodings that iconv names; false when a character has no place in `to`.
bool Recode(const char* from, const char* to, std::string_view text, std::string& out) {
    // iconv_open takes the target encoding first.
    iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1)) {
        return false;
    }
    // Four bytes for each input byte is room enough for UTF-8, whose characters take at most four,
    // so the conversion does not stop for lack of space.
    out.assign(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* put = out.data();
    std::size_t outLeft = out.size();
    const bool whole = iconv(converter, &in, &inLeft, &put, &outLeft) != std::size_t(-1);
    iconv_close(converter);
    // Cuts the unused rest of the buffer. After a failure `out` holds just the part converted so
    // far, so callers must look at the result first.
    out.resize(out.size() - outLeft);
    return whole && inLeft == 0;
}

} // namespace

std::vector<WordSpan> CheckedWords(std::string_view line) {
    std::vector<WordSpan> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) {
            ++at;
        }
        std::size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) {
            ++end;
        }
        if (!IsAddress(line.substr(at, end - at))) {
            AppendWords(line, at, end, words);
        }
        at = end;
    }
    return words;
}

SpellLine ClassifySpellLine(std::string_view line) {
    // Tested first because a tear line also ends the checking of the lines below it, which a
    // skipped line does not.
    if (IsTearLine(line)) {
        return SpellLine::TearLine;
    }
    return IsQuotedLine(line) || TaglineStart(line, 0) ? SpellLine::Skipped : SpellLine::Checked;
}

std::vector<std::string> InstalledDictionaries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code a missing folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        std::filesystem::path dic = path;
        // Hunspell needs both files, so an .aff without its .dic is not listed. replace_extension
        // changes the copy and leaves `path` for the stem.
        if (path.extension() == ".aff" && std::filesystem::exists(dic.replace_extension(".dic"))) {
            names.push_back(path.stem().string());
        }
    }
    // Directory order is not defined; sorting makes LocaleDictionary's choice among countries the
    // same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string LocaleDictionary(const std::vector<std::string>& installed, std::string_view locale) {
    // "de_DE.UTF-8" becomes "de_DE", the form in which the dictionaries are named.
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    if (std::find(installed.begin(), installed.end(), name) != installed.end()) {
        return std::string(name);
    }
    const std::string_view language = LanguageOf(name);
    // Without a dictionary for the country, the first one of the language will do: "en_NZ" takes
    // "en_AU" when "en_AU" and "en_GB" are installed. An empty locale matches nothing.
    const auto same = std::find_if(installed.begin(), installed.end(), [language](const auto& d) {
        return !language.empty() && LanguageOf(d) == language;
    });
    return same == installed.end() ? std::string() : *same;
}

std::string UserLocale() {
    // The order in which POSIX ranks these variables for messages; one set to an empty string
    // counts as unset.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

std::string ChosenDictionary(const std::string& folder) {
    const std::optional<std::string> stored = QueryStored(Key::Spelling);
    // A stored name is returned without a look at the folder; Open finds out whether its files are
    // there. An empty setting falls through to the locale.
    if (stored && !stored->empty()) {
        return *stored == SpellingOff ? std::string() : *stored;
    }
    const std::string found = LocaleDictionary(InstalledDictionaries(folder), UserLocale());
    return found.empty() ? std::string(FallbackDictionary) : found;
}

std::string DictionaryPackage(std::string_view name) {
    std::string lower = ToLower(name);
    std::replace(lower.begin(), lower.end(), '_', '-');
    // Debian ships one package for each country of these, named so.
    static constexpr std::string_view countryPackages[] = {
        "de-at", "de-ch", "de-de", "en-au", "en-ca", "en-gb", "en-us", "en-za", "pt-br", "pt-pt"};
    // Every other dictionary it ships comes in one package for its language, whatever the
    // country; Norwegian's two written forms both in "no".
    static constexpr std::string_view languagePackages[] = {
        "af", "an", "ar", "be", "bg", "bn", "bo", "br", "bs", "ca", "cs", "da", "dz", "el",
        "es", "eu", "fr", "gd", "gl", "gu", "he", "hi", "hr", "hu", "id", "is", "it", "kk",
        "ko", "lo", "lt", "lv", "ml", "mn", "ne", "nl", "no", "oc", "pl", "ro", "ru", "si",
        "sk", "sl", "sr", "sv", "sw", "te", "th", "tr", "uk", "uz", "vi"};
    // "en_US" is found here as "en-us". "fr_CA" is not, and goes on to its language, "fr".
    if (std::find(std::begin(countryPackages), std::end(countryPackages), lower) !=
        std::end(countryPackages)) {
        return "hunspell-" + lower;
    }
    const std::string_view language = std::string_view(lower).substr(0, lower.find('-'));
    if (language == "nb" || language == "nn") {
        return "hunspell-no";
    }
    if (std::find(std::begin(languagePackages), std::end(languagePackages), language) !=
        std::end(languagePackages)) {
        return "hunspell-" + std::string(language);
    }
    // In neither list: the full name is the best guess, so "de_LU" gives "hunspell-de-lu".
    return "hunspell-" + lower;
}

std::string PersonalWordListPath() {
    return GetProgramDir() + "SPELLING.DIC";
}

std::vector<std::string> ReadPersonalWords(const std::string& path) {
    std::vector<char> data;
    std::vector<std::string> words;
    // A list that cannot be read, as before the first word is added, counts as empty.
    if (ReadWholeFile(path, false, data) != 0) {
        return words;
    }
    const std::string_view text(data.data(), data.size());
    for (std::size_t at = 0; at < text.size();) {
        // The last word needs no line end: find gives npos there and std::min turns it into the
        // end of the text.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view word = TrimLineBlanks(text.substr(at, end - at));
        if (!word.empty()) {
            words.emplace_back(word);
        }
        at = end + 1;
    }
    return words;
}

int AddPersonalWord(const std::string& path, std::string_view word) {
    // O_APPEND keeps the words already listed, and O_CREAT makes the file for the first one. The
    // result is 0 or an error number.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    const std::string line = std::string(word) + '\n';
    const int written = WriteAll(fd, line);
    // Closed even when writing failed; the error from writing is the one reported, as it came
    // first.
    const int closed = ::close(fd) == 0 ? 0 : errno;
    return written != 0 ? written : closed;
}

std::unique_ptr<SpellChecker> SpellChecker::Open(const std::string& folder, const std::string& name,
                                                 const std::string& personalPath) {
    const std::string base = WithSlash(folder) + name;
    std::string reason;
    // A slash in the name would lead out of `folder`. The files are tested before Hunspell gets
    // them because its constructor returns no error.
    if (name.empty() || name.find('/') != std::string::npos ||
        !CanReadRegularFile(base + ".aff", reason) || !CanReadRegularFile(base + ".dic", reason)) {
        return nullptr;
    }
    auto hunspell = std::make_unique<Hunspell>((base + ".aff").c_str(), (base + ".dic").c_str());
    std::unique_ptr<SpellChecker> checker(
        new SpellChecker(std::move(hunspell), name, personalPath));
    for (const std::string& word : ReadPersonalWords(personalPath)) {
        std::string own;
        // A personal word that the dictionary's encoding cannot hold is left out, as Hunspell
        // could not take it.
        if (checker->ToDictionary(word, own)) {
            checker->m_hunspell->add(own);
        }
    }
    return checker;
}

SpellChecker::SpellChecker(std::unique_ptr<Hunspell> hunspell, std::string name,
                           std::string personalPath)
    : m_hunspell(std::move(hunspell)), m_name(std::move(name)),
      m_personalPath(std::move(personalPath)) {
    const std::string encoding = m_hunspell->get_dict_encoding();
    // An empty m_encoding stands for UTF-8, and then no word is recoded.
    if (!EqualsNoCase(encoding, "UTF-8")) {
        m_encoding = encoding;
    }
}

// Defined where Hunspell is a complete type, which unique_ptr needs to delete it.
SpellChecker::~SpellChecker() = default;

bool SpellChecker::ToDictionary(std::string_view word, std::string& out) const {
    if (m_encoding.empty()) {
        out.assign(word);
        return true;
    }
    return Recode("UTF-8", m_encoding.c_str(), word, out);
}

std::string SpellChecker::FromDictionary(const std::string& word) const {
    std::string out;
    // Falls back to the dictionary's own bytes when they cannot be converted, so a suggestion is
    // not lost.
    return m_encoding.empty() || !Recode(m_encoding.c_str(), "UTF-8", word, out) ? word : out;
}

bool SpellChecker::IsCorrect(std::string_view word) const {
    // Asked first, since Hunspell knows nothing of ignored words. The match is exact, capitals
    // included.
    if (m_ignored.contains(std::string(word))) {
        return true;
    }
    std::string own;
    // A word the dictionary cannot even write is not one of its language's.
    return ToDictionary(word, own) && m_hunspell->spell(own);
}

std::vector<std::string> SpellChecker::Suggestions(std::string_view word, std::size_t most) const {
    std::string own;
    std::vector<std::string> found;
    if (!ToDictionary(word, own)) {
        return found;
    }
    for (const std::string& suggestion : m_hunspell->suggest(own)) {
        // Tested before adding, so `most` 0 gives an empty list. Hunspell's order is kept.
        if (found.size() == most) {
            break;
        }
        found.push_back(FromDictionary(suggestion));
    }
    return found;
}

int SpellChecker::AddToDictionary(std::string_view word) {
    std::string own;
    if (ToDictionary(word, own)) {
        // Lasts as long as this object; the file written below is what Open reads next time. The
        // word counts as right from here on even if writing fails, and the result tells of the
        // file alone.
        m_hunspell->add(own);
    } else {
        Ignore(word);
    }
    return AddPersonalWord(m_personalPath, word);
}

void SpellChecker::Ignore(std::string_view word) {
    // Kept in memory for this checker: a change of dictionary makes a new one with no ignored
    // words.
    m_ignored.emplace(word);
}

std::shared_ptr<SpellChecker> ReplySpellChecker(WindowHandle owner) {
    static std::shared_ptr<SpellChecker> checker;
    static std::set<std::string> told;
    const std::string name = ChosenDictionary(SystemDictionaryFolder);
    // While no checker is open each call tries again, so a dictionary installed in the meantime is
    // found without a restart.
    if (checker && checker->Name() == name) {
        return checker;
    }
    // Replaces the shared checker; one still held elsewhere lives on until its last holder lets
    // go. With spelling off the name is empty and this becomes null.
    checker = SpellChecker::Open(SystemDictionaryFolder, name, PersonalWordListPath());
    // insert comes last, so a name is noted only when its message is about to be shown, and the
    // user is told once for each missing dictionary.
    if (!checker && !name.empty() && told.insert(name).second) {
        const std::string package = DictionaryPackage(name);
        ShowPathMessage(owner, Text::SpellingDictionaryMissing, WarningStyle,
                        {name, SystemDictionaryFolder, package});
    }
    return checker;
}

} // namespace zor
