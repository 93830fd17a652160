/*
 * A ring of texts held in the settings: reading walks backwards from the stored write position,
 * and remembering fills the slot at that position.
 */
#include "core/SlotHistory.h"

#include "core/Settings.h"

#include <algorithm>

namespace zor {

namespace {

std::string SlotText(const SlotHistory& history, int slot) {
    return Query(history.slots, std::to_string(slot));
}

int NextSlot(const SlotHistory& history) {
    // A stored position outside 0 to 9 is pulled to the nearer end, so it still names a slot.
    return std::clamp<std::int32_t>(Query(history.next), 0, HistorySlots - 1);
}

} // namespace

std::vector<std::string> QueryHistory(const SlotHistory& history) {
    std::vector<std::string> texts;
    const int next = NextSlot(history);
    for (int i = 1; i <= HistorySlots; ++i) {
        // With next = 3, i = 4 gives (3 - 4 + 10) % 10 = 9; adding HistorySlots keeps the index
        // from going negative.
        std::string text = SlotText(history, (next - i + HistorySlots) % HistorySlots);
        if (!text.empty()) {
            texts.push_back(std::move(text));
        }
    }
    return texts;
}

void RememberInHistory(const SlotHistory& history, const std::string& text) {
    if (text.empty()) {
        return;
    }
    const std::string folded = history.fold(text);
    for (int slot = 0; slot < HistorySlots; ++slot) {
        // A text already kept stays in its slot, so using it again does not make it the newest.
        if (history.fold(SlotText(history, slot)) == folded) {
            return;
        }
    }
    const int slot = NextSlot(history);
    Write(history.slots, std::to_string(slot), text);
    Write(history.next, (slot + 1) % HistorySlots);
}

} // namespace zor
