// The one converter between code page 437 (message bytes, QWK and REP files) and UTF-8
// (screen, clipboard, saved text, printer).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zor {

// Every byte maps to one character; control bytes below 0x20 and 0x7F stay as they are
// (line breaks, tabs and ESC keep their meaning).
std::string Cp437ToUtf8(std::string_view cp437);
// The same, appended to `out`.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);
// Words of the program (code page 437) in UTF-8, with paths (the file system's UTF-8, put in
// as they are) in the places of their "%s", in order: every name shows as it is spelled.
std::string Cp437WithPathsToUtf8(std::string_view cp437,
                                 std::initializer_list<std::string_view> paths);

// The glyph a DOS screen shows for the byte, the symbols of the control range included
// (0x01 smiley to 0x1F down triangle, 0x7F house); 0 shows as a blank.
char32_t Cp437Glyph(unsigned char byte);
// Appends the UTF-8 form of that glyph to `out`.
void AppendCp437GlyphAsUtf8(std::string& out, unsigned char byte);

// Characters without a code page 437 form become '?'; invalid UTF-8 bytes too. `lacking`,
// when given, counts them.
std::string Utf8ToCp437(std::string_view utf8, std::size_t* lacking = nullptr);
// True when the character has a code page 437 form (every ASCII character has).
bool FitsCp437(char32_t c);
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or bytes that
// cannot start or continue a character).
bool IsUtf8(std::string_view bytes);

// A text file of the user's as code page 437: UTF-8 (the locale's encoding) is converted, a
// byte-order mark dropped, and `lacking` counts the characters that became '?'; a file that
// is not UTF-8 is taken as code page 437 bytes already.
std::string TextFileToCp437(std::string_view bytes, std::size_t& lacking);

// The upper-case form of a code page 437 letter where the code page has one (a -> A,
// \x82 e-acute -> \x90 E-acute, \xE5 sigma -> \xE4 Sigma); every other byte as it is.
char Cp437ToUpper(char c);

} // namespace zor
