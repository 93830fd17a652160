// Small text operations with fixed, user-visible results: national dates and times, reply
// prefixes and subject threads, quote and tagline prefixes, file tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zor {

// "m-d-y" or "m/d/y" to the national form, e.g. "31.12.1993"; two-digit years are 19xx.
std::string FormatNationalDate(std::string_view date);
// "h:m" to the national 24-hour or 12-hour form, e.g. "1:00 PM".
std::string FormatNationalTime(std::string_view time);

// Skips one "RE: ", "RE:" or "(R)" prefix (any letter case).
std::string_view SkipReplyPrefix(std::string_view subject);

// 0 when a and b belong to the same subject thread (equal without regard to letter case,
// or one a prefix of the other by at most "ZORSUBJSLACK" characters, default 2); else the
// sign orders them. Callers skip reply prefixes first.
int CompareSubjects(std::string_view a, std::string_view b);
// For tests: makes the next CompareSubjects read "ZORSUBJSLACK" again.
void ResetSubjectSlackForTest();

// How often `c` occurs in the first maxLength characters of `text` (stopping at a NUL).
int CountChar(std::string_view text, char c, std::size_t maxLength);

// The quote prefix for a reply to `author` by the "Quoting" style (at most 16 characters).
std::string BuildQuotePrefix(std::string_view author);

// The tear line and tagline start (text 4), or the Fidonet form (text 5).
std::string GetTaglinePrefix();

// True when the path names an existing directory.
bool IsDirectory(const std::string& path);

// Marks `file` as plain text (user.mime_type) when `editor` is the system editor "E".
void MarkPlainText(const std::string& editor, const std::string& file);

} // namespace zor
