/*
 * Ties the general slot history to the search-text settings, comparing entries by their
 * case-folded form.
 */
#include "find/FindHistory.h"

#include "core/SlotHistory.h"
#include "find/FindCriteria.h"
#include "find/MatchText.h"

namespace zor {

namespace {

constexpr SlotHistory kFindHistory{Key::FindSlot, Key::FindNextSlot, FoldCase};
// Any text the dialog accepts must fit a slot uncut.
static_assert(Key::FindSlot.maxLength == MaxFindText);

} // namespace

std::vector<std::string> FindHistory() {
    return QueryHistory(kFindHistory);
}

void RememberFindText(const std::string& text) {
    RememberInHistory(kFindHistory, text);
}

} // namespace zor
