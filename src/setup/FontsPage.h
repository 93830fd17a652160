// The Fonts page of the setup notebook: one font for each of eleven window components, edited
// in a font chooser on the page and given to the windows when the page saves.
#pragma once

#include "core/FontString.h"
#include "core/ReadingHost.h"
#include "core/SettingKeys.h"
#include "platform/WindowMessage.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zor {

struct FontComponent {
    int radioId;
    const char* label;
    WindowQuery windowQuery;     // asked of the reading window; the editor has no window
    std::string_view windowName; // with keyFormat, the settings key
    const DataFamily& family; // WindowBaseFont the window's own font, WindowFont its list or text
};

extern const std::array<FontComponent, 11> kFontComponentTable;

// One component while the page is open.
struct FontRow {
    WindowHandle window = nullptr;
    FontParts font;
    bool changed = false;
};

// Gives each changed row its font: on its window unless the window already has it, else (no
// window) into the row's setting.
void ApplyComponentFonts(const std::array<FontRow, 11>& rows);

} // namespace zor
