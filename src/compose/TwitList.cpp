/*
 * Holds a program-wide list of names from the user's twit file and tells whether a given name is
 * on it. LoadTwitList replaces the list, FreeTwitList empties it and IsTwit searches it, all under
 * g_twitMutex; before the first load no name matches.
 */
#include "compose/TwitList.h"

#include "core/Paths.h"
#include "core/Settings.h"

#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace zor {

namespace {

std::mutex g_twitMutex;
std::vector<std::string> g_twits;

// A run of CR and LF counts as one break, so CR LF files and empty lines add no names. Only a '#'
// in the first column marks a comment, and MaxTwits limits the names kept, not the lines read.
std::vector<std::string> SplitNames(const std::vector<char>& text) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < text.size() && names.size() < MaxTwits) {
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') {
            ++pos;
        }
        std::string line(text.data() + start, pos - start);
        // The loader compares against header fields, which never end in blanks.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        if (!line.empty() && line.front() != '#') {
            names.push_back(std::move(line));
        }
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) {
            ++pos;
        }
    }
    return names;
}

} // namespace

void LoadTwitList() {
    // Stays empty when the filter is off, no path is set or the file cannot be read, so a reload
    // then clears the earlier list.
    std::vector<std::string> names;
    const auto toggles = static_cast<std::uint32_t>(QueryIntOption("Toggles", 0));
    const std::string path = QueryStringOption("Twit File", "", 260);
    std::vector<char> text;
    if ((toggles & Toggle::TwitFilter) != 0 && !path.empty() &&
        ReadWholeFile(path, false, text) == 0) {
        names = SplitNames(text);
    }
    // Locked only after reading and splitting, so IsTwit never waits for the disk.
    std::lock_guard lock(g_twitMutex);
    g_twits = std::move(names);
}

void FreeTwitList() {
    std::lock_guard lock(g_twitMutex);
    g_twits.clear();
}

bool IsTwit(std::string_view name) {
    // strcasecmp needs a terminating NUL, which a string_view does not promise.
    const std::string wanted(name);
    std::lock_guard lock(g_twitMutex);
    for (const std::string& twit : g_twits) {
        if (strcasecmp(twit.c_str(), wanted.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace zor
