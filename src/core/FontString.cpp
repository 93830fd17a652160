/*
 * Converts a font between its dotted text form and FontParts. ComposeFontString joins the parts
 * and ParseFontString splits them at the dots; both use kEmphasis, so a word changed there changes
 * what is written and what is recognised.
 */
#include "core/FontString.h"

#include <array>
#include <utility>

namespace zor {

namespace {

constexpr std::string_view kNormal = "Normal";

// Longest first: " Bold" is also part of " Bold Italic".
constexpr std::array<std::string_view, 3> kStyles = {"Bold Italic", "Italic", "Bold"};

// The order here is the order in which the words are written; parsing accepts them in any order.
constexpr std::array<std::pair<std::uint8_t, std::string_view>, 3> kEmphasis = {{
    {FontEmphasis::Outline, "Outline"},
    {FontEmphasis::Strikeout, "Strikeout"},
    {FontEmphasis::Underline, "Underscore"},
}};

// The face and style part, "Helv Bold Italic".
void SplitFaceAndStyle(std::string_view part, FontParts& font) {
    for (const std::string_view style : kStyles) {
        // The leading blank means a style counts only after a face: "Helv Bold Italic" gives
        // "Helv" and "Bold Italic". Without a match the style is left alone.
        const std::string marker = " " + std::string(style);
        if (const std::size_t at = part.find(marker); at != std::string_view::npos) {
            font.face = part.substr(0, at);
            font.style = style;
            return;
        }
    }
    font.face = part;
}

} // namespace

std::string ComposeFontString(const FontParts& font) {
    std::string text = font.size + "." + font.face;
    if (!font.style.empty() && font.style != kNormal) {
        text += " " + font.style;
    }
    for (const auto& [bit, word] : kEmphasis) {
        if ((font.emphasis & bit) != 0) {
            text += ".";
            text += word;
        }
    }
    return text;
}

void ParseFontString(std::string_view text, FontParts& font) {
    std::size_t dot = text.find('.');
    font.size = text.substr(0, dot);
    if (dot == std::string_view::npos) {
        return;
    }
    text.remove_prefix(dot + 1);
    dot = text.find('.');
    SplitFaceAndStyle(text.substr(0, dot), font);
    // For "10.Helv Bold.Underscore" one pass is left, which sets 0x02. The last part has no dot
    // after it, so substr takes the rest and the loop ends.
    while (dot != std::string_view::npos) {
        text.remove_prefix(dot + 1);
        dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        for (const auto& [bit, word] : kEmphasis) {
            if (part.find(word) != std::string_view::npos) {
                font.emphasis |= bit;
            }
        }
    }
}

} // namespace zor
