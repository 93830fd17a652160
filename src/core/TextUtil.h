// Small text operations with fixed, user-visible results: national dates and times, reply
// prefixes and subject threads, quote and tagline prefixes, file tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zor {

// Reads a decimal number at `pos` as atol and scanf's "%ld" do: white space, one sign, then
// digits up to the first non-digit, saturating at the 32-bit limits. Advances `pos`; false
// (and `value` untouched) when no digit came.
bool ScanDecimal(std::string_view text, std::size_t& pos, std::int32_t& value);
// The same from the start of `text`; text without digits gives 0.
std::int32_t ParseDecimal(std::string_view text);
// A NUL-terminated field of a fixed-size record, never read past its end.
template <std::size_t N> std::int32_t ParseDecimalField(const char (&field)[N]) {
    return ParseDecimal(std::string_view(field, strnlen(field, N)));
}

// A year as a date writes it, in full: two digits 00-79 are 2000-2079 and 80-99 are
// 1980-1999 (QWK dates carry two digits); other years below 1900 count from 1900 as
// struct tm does; the rest are kept.
long FullYear(long year);

enum class YearDigits { Full, AsWritten };
// "m-d-y" or "m/d/y" to the national form, e.g. "31.12.1993" (FullYear), or "31.12.93" with
// the year as written.
std::string FormatNationalDate(std::string_view date, YearDigits year = YearDigits::Full);
// "h:m" or "h:m:s" to the national 24-hour or 12-hour form, e.g. "1:00 PM", "1:00:05 PM".
std::string FormatNationalTime(std::string_view time);

// ASCII letters only: the packet's text is code page 437, not the locale's.
char LowerAscii(char c);
// True when `text` starts with `prefix` (ASCII letters in any case).
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// True when `a` and `b` are equal but for the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);
// Without the blanks, tabs and carriage returns at either end (of an INI-style line).
std::string_view TrimLineBlanks(std::string_view text);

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

// A mark that makes a line quoted (or drawn) when it stands among its first columns:
// > } ] | and code page 437's vertical bars, shades and full block.
bool IsQuoteMark(char c);
// Quote marks count only in the first columns, so that a '>' inside a sentence does not.
constexpr std::size_t QuoteMarkColumns = 8;
// True when the line is quoted: a quote mark among its first columns, or a colon in its first
// two ("AB: ").
bool IsQuotedLine(std::string_view line);
// The quote prefix for a reply to `author` by the "Quoting" style (at most 16 characters).
std::string BuildQuotePrefix(std::string_view author);

// The tear line and tagline start (Text::TearLine), or the Fidonet form
// (Text::FidonetTaglinePrefix).
std::string GetTaglinePrefix();

// True when the path names an existing directory.
bool IsDirectory(const std::string& path);

// Marks `file` as plain text (user.mime_type) when `editor` is the system editor "E".
void MarkPlainText(const std::string& editor, const std::string& file);

} // namespace zor
