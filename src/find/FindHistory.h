// The ten most recent search texts, kept in "Save Find 0" to "Save Find 9"; "Save Next Find"
// names the slot the next new text goes to.
#pragma once

#include <string>
#include <vector>

namespace zor {

// The non-empty slots, newest first: from the slot before "Save Next Find" downwards,
// wrapping from 0 to 9.
std::vector<std::string> FindHistory();
// Keeps a search text in slot "Save Next Find" and moves that on, unless the text is empty or
// a slot already holds it (letter case ignored).
void RememberFindText(const std::string& text);

} // namespace zor
