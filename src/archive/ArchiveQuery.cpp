/*
 * Turns the line a user types into an ArchiveQuery. ParseArchiveQuery walks the text with one
 * position: NextTerm cuts a term and moves the position past it, and AddTerm files the term by its
 * field under the match expression, a filter list or a date. Text terms become quoted FTS5
 * strings, so that what the user types is not read as query syntax. Dates are brought to one fixed
 * form, and a bad one sets a flag in the query instead of stopping the parse.
 */
#include "archive/ArchiveQuery.h"

#include <cctype>
#include <cstdio>

namespace zor {

namespace {

struct Term {
    std::string field; // empty: any text column
    std::string value;
    bool prefix = false;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Letters, digits or any byte of a UTF-8 character: what the tokenizer keeps.
bool HasWordCharacter(std::string_view text) {
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// One term from `at`: [field:]word[*] or [field:]"phrase"[*].
Term NextTerm(std::string_view text, std::size_t& at) {
    Term term;
    const std::size_t start = at;
    while (at < text.size() && !IsBlank(text[at]) && text[at] != '"' && text[at] != ':') {
        ++at;
    }
    if (at < text.size() && text[at] == ':') {
        for (std::size_t i = start; i < at; ++i) {
            term.field += char(std::tolower(static_cast<unsigned char>(text[i])));
        }
        ++at;
    } else {
        // Without a colon the scan goes back to the start, so that a word with a quote inside it,
        // as ab"cd, is read whole below.
        at = start;
    }
    if (at < text.size() && text[at] == '"') {
        const std::size_t close = text.find('"', at + 1);
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        term.value = text.substr(at + 1, end - at - 1);
        at = close == std::string_view::npos ? text.size() : close + 1;
    } else {
        const std::size_t from = at;
        while (at < text.size() && !IsBlank(text[at])) {
            ++at;
        }
        term.value = text.substr(from, at - from);
    }
    if (at < text.size() && text[at] == '*') {
        ++at;
        term.prefix = true;
    } else if (!term.value.empty() && term.value.back() == '*') {
        // In a bare word the star was read as part of the value: hel* becomes hel with the prefix
        // mark.
        term.value.pop_back();
        term.prefix = true;
    }
    return term;
}

// A string of FTS5: in double quotes, each double quote doubled, so that nothing in it is
// syntax.
std::string QuotedString(std::string_view value, bool prefix) {
    std::string quoted = "\"";
    for (const char c : value) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    if (prefix) {
        quoted += '*';
    }
    return quoted;
}

// The empty string means any column and null means no text field; AddTerm tells them apart by the
// pointer alone.
const char* TextColumn(const std::string& field) {
    if (field.empty()) {
        return "";
    }
    if (field == "from") {
        return "sender";
    }
    if (field == "to") {
        return "recipient";
    }
    if (field == "subject") {
        return "subject";
    }
    return nullptr;
}

void AddMatch(ArchiveQuery& query, const Term& term, const char* column) {
    if (!HasWordCharacter(term.value)) {
        return; // no word the index holds: it would match nothing
    }
    if (!query.m_match.empty()) {
        // FTS5 reads a space between strings as AND, and a column name covers only the string
        // after its colon: from:bob lunch gives sender : "bob" "lunch".
        query.m_match += ' ';
    }
    if (*column != '\0') {
        query.m_match += std::string(column) + " : ";
    }
    query.m_match += QuotedString(term.value, term.prefix);
}

void AddTerm(ArchiveQuery& query, const Term& term) {
    if (const char* column = TextColumn(term.field)) {
        AddMatch(query, term, column);
    } else if (term.field == "board") {
        query.m_boards.push_back(term.value);
    } else if (term.field == "conference") {
        query.m_conferences.push_back(term.value);
    } else if (term.field == "before" || term.field == "after") {
        std::string date = ArchiveQueryDate(term.value);
        // One bad date marks the query for good, even when a later term of the same field holds a
        // valid one.
        query.m_bad = query.m_bad || date.empty();
        (term.field == "before" ? query.m_before : query.m_after) = std::move(date);
    } else {
        // An unknown field is text that happens to hold a colon ("re:", "12:30").
        AddMatch(query, Term{{}, term.field + ":" + term.value, term.prefix}, "");
    }
}

} // namespace

std::string ArchiveQueryDate(std::string_view text) {
    int a = 0, b = 0, c = 0;
    char end = 0;
    const std::string s(text);
    // Trailing text fills the %c and makes the count 4. The length test sends 03-15-94, which also
    // scans as three numbers here, on to the next form.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &a, &b, &c, &end) == 3 && s.size() == 10) {
        // a year, a month, a day
    } else if (std::sscanf(s.c_str(), "%2d-%2d-%4d%c", &b, &c, &a, &end) == 3 &&
               (s.size() == 8 || s.size() == 10)) {
        if (s.size() == 8) {
            // Two-digit years turn over at 70: 69 becomes 2069 and 70 becomes 1970.
            a += a < 70 ? 2000 : 1900;
        }
    } else {
        return {};
    }
    if (b < 1 || b > 12 || c < 1 || c > 31 || a < 1900) {
        return {};
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", a, b, c);
    return buffer;
}

ArchiveQuery ParseArchiveQuery(std::string_view text) {
    ArchiveQuery query;
    std::size_t at = 0;
    while (at < text.size()) {
        if (IsBlank(text[at])) {
            ++at;
            continue;
        }
        const Term term = NextTerm(text, at);
        // A field with nothing after it, as in "re: hello", is dropped here, and hello becomes a
        // term of its own.
        if (!term.value.empty()) {
            AddTerm(query, term);
        }
    }
    return query;
}

} // namespace zor
