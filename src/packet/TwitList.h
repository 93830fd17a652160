// The twit list: names whose messages the packet loader hides. One list for the program,
// loaded on the main thread and read by the loading thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace zor {

constexpr std::size_t MaxTwits = 1024;

// With "Use Twit Filter" on, loads the names of the "Twit File" (every non-empty line not
// starting with "#", at most MaxTwits). A missing file leaves the list empty, silently.
void LoadTwitList();
void FreeTwitList();
// True when the name equals a list entry, letter case ignored.
bool IsTwit(std::string_view name);

} // namespace zor
