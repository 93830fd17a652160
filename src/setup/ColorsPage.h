// The Colors page of the setup notebook: the colours of the message display and of the four
// list dialogs, chosen from a palette of sixteen or dropped on the preview.
#pragma once

#include "platform/WindowMessage.h"

#include <array>
#include <cstdint>

namespace zor {

// The sixteen palette colours, row by row (0xRRGGBB).
extern const std::array<std::uint32_t, 16> kPaletteColours;

// Gives the open windows the stored colours at once: the backgrounds of the four list
// controls, and the text colours of the message display (UM_LOADCOLOURS). `mainWindow`
// answers the list queries.
void ApplyColourTable();

} // namespace zor
