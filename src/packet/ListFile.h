// The line rules of the tagline and twit files: lines end at runs of CR and LF, and every
// non-empty line that does not begin with "#" is an entry ("#" lines are comments).
#pragma once

#include <functional>
#include <string_view>

namespace zor {

// Calls `entry` with each entry of `text`, in file order, until it returns false.
void ForEachListEntry(std::string_view text, const std::function<bool(std::string_view)>& entry);

} // namespace zor
