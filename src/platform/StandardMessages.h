// The standard window messages that windows exchange beside their private UM_ ones, with
// the numbers they had on the original desktop.
#pragma once

#include <cstdint>

namespace zor {

// Second parameter MakeParam(slider position, scroll code); the result is 1 when the view
// moved, 0 when it did not.
constexpr std::uint32_t WM_VSCROLL = 0x0031;
constexpr std::uint32_t WM_HSCROLL = 0x0032;
// Mouse button 2 clicked, and both buttons pressed together; no parameters.
constexpr std::uint32_t WM_BUTTON2CLICK = 0x0075;
constexpr std::uint32_t WM_CHORD = 0x0410;

// Scroll codes.
enum : std::uint16_t {
    SB_LINEUP = 1,
    SB_LINEDOWN = 2,
    SB_LINELEFT = 1,
    SB_LINERIGHT = 2,
    SB_PAGEUP = 3,
    SB_PAGEDOWN = 4,
    SB_PAGELEFT = 3,
    SB_PAGERIGHT = 4,
    SB_SLIDERTRACK = 5,
    SB_SLIDERPOSITION = 6,
    SB_ENDSCROLL = 7,
};

} // namespace zor
