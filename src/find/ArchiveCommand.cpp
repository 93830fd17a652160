/*
 * Runs an archive search from the command line and prints its hits. The arguments are checked
 * first, then whether the database file exists, and only then is it opened and searched, so a bad
 * argument never touches the archive. Hits go to `out` once the search has succeeded, complaints
 * to `err`, and the return value tells the outcomes apart.
 */
#include "find/ArchiveCommand.h"

#include "archive/Archive.h"
#include "core/Paths.h"

#include <ostream>

namespace zor {

namespace {

constexpr int MostLines = 1000;

// Tabs and line ends inside a field would break the line apart.
std::string OneLine(const std::string& text) {
    // HitStart and HitEnd are dropped without a space, so a word they stand in stays whole;
    // "a\r\nb" gets two spaces, one for each character.
    std::string line;
    for (const char c : text) {
        if (c != HitStart && c != HitEnd) {
            line += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
        }
    }
    return line;
}

const char* Reason(ArchiveStatus status) {
    switch (status) {
    case ArchiveStatus::Damaged:
        return "it is damaged; open a packet in the reader to rebuild it";
    case ArchiveStatus::Locked:
        return "another program holds it; try again in a moment";
    default:
        return "it cannot be opened";
    }
}

} // namespace

int RunSearchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string text;
    std::vector<std::string> boards;
    bool haveQuery = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool valued = args[i] == "--search" || args[i] == "--board";
        // Checked before the value is taken, so that the ++i below stays inside `args`.
        if (valued && i + 1 == args.size()) {
            err << "zormail: " << args[i] << " needs a value\n"
                << "usage: zormail --search QUERY [--board ID] [-iSETTINGS]\n";
            return 2;
        }
        if (args[i] == "--search") {
            // The next argument is the value whatever it looks like. A second --search replaces
            // the first, while boards add up.
            text = args[++i];
            haveQuery = true;
        } else if (args[i] == "--board") {
            boards.push_back(args[++i]);
        } else if (!args[i].starts_with("-i") && !args[i].starts_with("-I")) {
            // Arguments starting with -i or -I do not get here; they pass without effect on the
            // search.
            err << "zormail: bad option " << args[i] << "\n"
                << "usage: zormail --search QUERY [--board ID] [-iSETTINGS]\n";
            return 2;
        }
    }
    ArchiveQuery query = ParseArchiveQuery(text);
    query.m_boards.insert(query.m_boards.end(), boards.begin(), boards.end());
    if (!haveQuery || query.Empty() || query.m_bad) {
        err << "zormail: "
            << (query.m_bad ? "a date is written 2024-03-31 or 03-31-24" : "nothing to search for")
            << "\nusage: zormail --search QUERY [--board ID] [-iSETTINGS]\n";
        return 2;
    }
    const std::string path = Archive::DefaultPath();
    if (!FileExists(path)) {
        err << "zormail: there is no message archive yet (" << path
            << "); the reader adds each packet it opens\n";
        return 1;
    }
    Archive archive;
    std::vector<ArchiveHit> hits;
    ArchiveStatus status = archive.Open(path);
    // One status serves both steps: a failed opening skips the search and is reported below like a
    // failed search.
    if (status == ArchiveStatus::Ok) {
        status = archive.Search(query, MostLines, hits);
    }
    if (status != ArchiveStatus::Ok) {
        err << "zormail: the message archive " << path << " cannot be read: " << Reason(status)
            << "\n";
        return 3;
    }
    for (const ArchiveHit& hit : hits) {
        // A conference without a name shows its number, so no line lacks a field.
        out << OneLine(hit.m_board) << '\t'
            << OneLine(hit.m_conferenceName.empty() ? std::to_string(hit.m_conference)
                                                    : hit.m_conferenceName)
            << '\t' << OneLine(hit.m_written) << '\t' << OneLine(hit.m_from) << '\t'
            << OneLine(hit.m_subject) << '\n';
    }
    return hits.empty() ? 1 : 0;
}

} // namespace zor
