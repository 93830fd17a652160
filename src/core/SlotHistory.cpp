/*
 * Keeps the history as a ring in the settings store. Remembering a text writes it at the stored
 * next index and advances that index, and querying walks back from it, so the two agree only
 * through these settings.
 */
#include "core/SlotHistory.h"

#include "core/Settings.h"

#include <algorithm>
#include <cstdio>

namespace zor {

namespace {

std::string SlotKey(const SlotHistory& history, int slot) {
    char key[48];
    std::snprintf(key, sizeof key, "%s %d", history.slots, slot);
    return key;
}

std::string SlotText(const SlotHistory& history, int slot) {
    return QueryStringOption(SlotKey(history, slot), "", history.maxLength + 1);
}

int NextSlot(const SlotHistory& history) {
    // A stored index outside 0 to 9 is pulled to the nearer end, so it forms a slot key that
    // QueryHistory also visits.
    return std::clamp<std::int32_t>(QueryIntOption(history.nextKey, 0), 0, HistorySlots - 1);
}

} // namespace

std::vector<std::string> QueryHistory(const SlotHistory& history) {
    std::vector<std::string> texts;
    const int next = NextSlot(history);
    for (int i = 1; i <= HistorySlots; ++i) {
        // Adding HistorySlots keeps the dividend from going negative: next 0 with i 1 gives slot
        // 9.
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
        if (history.fold(SlotText(history, slot)) == folded) {
            return;
        }
    }
    const int slot = NextSlot(history);
    WriteStringOption(SlotKey(history, slot), text);
    WriteIntOption(history.nextKey, (slot + 1) % HistorySlots);
}

} // namespace zor
