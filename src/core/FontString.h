// The text form of a font, as windows and the font settings keep it: the point size, ".", the
// face, " <style>" unless the style is "Normal", then ".Outline", ".Strikeout", ".Underscore"
// for the emphasis that is set ("10.Helv Bold.Underscore").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zor {

namespace FontEmphasis {
constexpr std::uint8_t Underline = 0x02;
constexpr std::uint8_t Outline = 0x08;
constexpr std::uint8_t Strikeout = 0x10;
} // namespace FontEmphasis

// One font as the font chooser edits it; every part is text as typed or shown.
struct FontParts {
    std::string size;          // point size
    std::string face;          // "Helv" stands for the default sans-serif face
    std::string style;         // "Normal", "Bold", "Italic" or "Bold Italic"
    std::uint8_t emphasis = 0; // FontEmphasis bits
    bool operator==(const FontParts&) const = default;
};

std::string ComposeFontString(const FontParts& font);
// Reads `text` into `font`. Parts the text does not hold keep what `font` held: without a face
// only the size is taken, and the emphasis named in the text is added to `font.emphasis`.
void ParseFontString(std::string_view text, FontParts& font);

} // namespace zor
