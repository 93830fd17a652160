// The query language of Find in Archive: words, "phrases", prefix*, and the fields from:,
// to:, subject:, board:, conference:, before: and after:. A query becomes an FTS5 match
// expression of quoted strings and a list of filters; both reach SQLite as bound values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zor {

struct ArchiveQuery {
    // FTS5 expression; empty when the query names no text to match.
    std::string m_match;
    std::vector<std::string> m_boards;      // BBS id or board name, any case
    std::vector<std::string> m_conferences; // number, or part of the name
    std::string m_before;                   // "YYYY-MM-DD": written before that day
    std::string m_after;                    // "YYYY-MM-DD": written after that day
    bool m_bad = false;                     // a before:/after: that is no date

    bool Empty() const {
        return m_match.empty() && m_boards.empty() && m_conferences.empty() && m_before.empty() &&
               m_after.empty();
    }
};

ArchiveQuery ParseArchiveQuery(std::string_view text);

// "YYYY-MM-DD" of a date written "YYYY-MM-DD", "MM-DD-YY" or "MM-DD-YYYY"; empty for none.
std::string ArchiveQueryDate(std::string_view text);

} // namespace zor
