/*
 * Holds the twit names in one global vector behind a mutex. LoadTwitList replaces the whole list,
 * FreeTwitList empties it, and IsTwit searches it from front to back.
 */
#include "packet/TwitList.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "packet/ListFile.h"

#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace zor {

namespace {

std::mutex g_twitMutex;
std::vector<std::string> g_twits;

std::vector<std::string> SplitNames(const std::vector<char>& text) {
    std::vector<std::string> names;
    ForEachListEntry(std::string_view(text.data(), text.size()), [&names](std::string_view line) {
        // The loader compares against header fields, which never end in blanks.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            names.emplace_back(line);
        }
        // False once MaxTwits names are held, which ends the walk over the file.
        return names.size() < MaxTwits;
    });
    return names;
}

} // namespace

void LoadTwitList() {
    std::vector<std::string> names;
    const std::string path = Query(Key::TwitFile);
    std::vector<char> text;
    if (IsToggleSet(Toggle::TwitFilter) && !path.empty() && ReadWholeFile(path, false, text) == 0) {
        names = SplitNames(text);
    }
    // The file is read and split before the lock is taken, so IsTwit waits only for the move. With
    // the filter off, `names` is empty and this clears the old list.
    std::lock_guard lock(g_twitMutex);
    g_twits = std::move(names);
}

void FreeTwitList() {
    std::lock_guard lock(g_twitMutex);
    g_twits.clear();
}

bool IsTwit(std::string_view name) {
    // strcasecmp needs a terminating zero, which a string_view need not have.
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
