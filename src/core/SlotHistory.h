// Ten recent texts kept in numbered settings (a family, its "%s" the slot number 0 to 9), with
// a key naming the slot the next new text goes to: the find texts and the saved file names.
#pragma once

#include "core/SettingKeys.h"

#include <string>
#include <string_view>
#include <vector>

namespace zor {

constexpr int HistorySlots = 10;

struct SlotHistory {
    const TextFamily& slots;
    const IntSetting& next;
    std::string (*fold)(std::string_view); // what "the same text" means: letter case ignored
};

// The non-empty slots, newest first: from the slot before the next one downwards, wrapping
// from 0 to 9.
std::vector<std::string> QueryHistory(const SlotHistory& history);
// Keeps `text` in the next slot and moves that on, unless the text is empty or a slot already
// holds it.
void RememberInHistory(const SlotHistory& history, const std::string& text);

} // namespace zor
