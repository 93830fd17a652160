#include "find/FindHistory.h"

#include "core/Settings.h"
#include "find/FindCriteria.h"
#include "find/MatchText.h"

#include <algorithm>
#include <cstdio>

namespace zor {

namespace {

constexpr const char* kNextKey = "Save Next Find";

std::string SlotKey(int slot) {
    char key[16];
    std::snprintf(key, sizeof key, "%s %d", "Save Find", slot);
    return key;
}

std::string SlotText(int slot) {
    return QueryStringOption(SlotKey(slot), "", MaxFindText + 1);
}

int NextSlot() {
    return std::clamp<std::int32_t>(QueryIntOption(kNextKey, 0), 0, FindHistorySlots - 1);
}

} // namespace

std::vector<std::string> FindHistory() {
    std::vector<std::string> texts;
    const int next = NextSlot();
    for (int i = 1; i <= FindHistorySlots; ++i) {
        std::string text = SlotText((next - i + FindHistorySlots) % FindHistorySlots);
        if (!text.empty()) {
            texts.push_back(std::move(text));
        }
    }
    return texts;
}

void RememberFindText(const std::string& text) {
    if (text.empty()) {
        return;
    }
    const std::string folded = FoldCase(text);
    for (int slot = 0; slot < FindHistorySlots; ++slot) {
        if (FoldCase(SlotText(slot)) == folded) {
            return;
        }
    }
    const int slot = NextSlot();
    WriteStringOption(SlotKey(slot), text);
    WriteIntOption(kNextKey, (slot + 1) % FindHistorySlots);
}

} // namespace zor
