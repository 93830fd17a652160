// The colours the user chooses for the message display and the four list dialogs: one RGB
// integer setting (0xRRGGBB) each, in the order of the colour page's choices.
#pragma once

#include "core/Settings.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zor {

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

inline constexpr std::array<IntSetting, ColourIndex::Count> kColourTable{{
    Key::MessageBackground,
    Key::MessageNormal,
    Key::MessageQuote,
    Key::MessageTagline,
    Key::MessageListBackground,
    Key::BookmarkListBackground,
    Key::FoundListBackground,
    Key::ConferenceListBackground,
}};

inline std::uint32_t QueryColour(std::size_t index) {
    return static_cast<std::uint32_t>(Query(kColourTable[index])) & 0xFFFFFFu;
}

// A chosen colour is always stored, black (0) included.
inline bool WriteColour(std::size_t index, std::uint32_t rgb) {
    return Store(kColourTable[index], static_cast<std::int32_t>(rgb & 0xFFFFFFu));
}

} // namespace zor
