// The colours the user chooses for the message display and the four list dialogs: one RGB
// integer setting (0xRRGGBB) each, in the order of the colour page's choices.
#pragma once

#include "core/Settings.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zor {

struct ColourSetting {
    const char* key;
    std::int32_t fallback;
};

namespace ColourIndex {
constexpr std::size_t MessageBackground = 0;
constexpr std::size_t MessageNormal = 1;
constexpr std::size_t MessageQuote = 2;
constexpr std::size_t MessageTagline = 3;
// The list backgrounds, under the "%s BkGnd" keys of their dialogs' window names.
constexpr std::size_t MessageList = 4;
constexpr std::size_t BookmarkList = 5;
constexpr std::size_t FoundList = 6;
constexpr std::size_t ConferenceList = 7;
constexpr std::size_t Count = 8;
} // namespace ColourIndex

inline constexpr std::array<ColourSetting, ColourIndex::Count> kColourTable{{
    {"MsgTxtBkGnd", 0xFFFFFF},
    {"MsgTxtNormal", 0x000000},
    {"MsgTxtQuote", 0x0000FF},
    {"MsgTxtTagline", 0xFF0000},
    {"MsgDlg BkGnd", 0xFFFFFF},
    {"BkMkDlg BkGnd", 0xFFFFFF},
    {"FindDlg BkGnd", 0xFFFFFF},
    {"ConfDlg BkGnd", 0xFFFFFF},
}};

inline std::uint32_t QueryColour(std::size_t index) {
    const ColourSetting& setting = kColourTable[index];
    return static_cast<std::uint32_t>(QueryIntOption(setting.key, setting.fallback)) & 0xFFFFFFu;
}

// A chosen colour is always stored, black (0) included.
inline bool WriteColour(std::size_t index, std::uint32_t rgb) {
    return StoreIntOption(kColourTable[index].key, static_cast<std::int32_t>(rgb & 0xFFFFFFu));
}

} // namespace zor
