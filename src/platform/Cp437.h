// The one converter between code page 437 (message bytes, QWK and REP files) and UTF-8
// (screen, clipboard, saved text, printer).
#pragma once

#include <string>
#include <string_view>

namespace zor {

// Every byte maps to one character; control bytes below 0x20 and 0x7F stay as they are
// (line breaks, tabs and ESC keep their meaning).
std::string Cp437ToUtf8(std::string_view cp437);
// The same, appended to `out`.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);

// Characters without a code page 437 form become '?'; invalid UTF-8 bytes too.
std::string Utf8ToCp437(std::string_view utf8);
// True when the character has a code page 437 form (every ASCII character has).
bool FitsCp437(char32_t c);

} // namespace zor
