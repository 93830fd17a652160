// Files of an unpacked packet in the work directory. DOS packets name them in any letter case
// (CONTROL.DAT, control.dat), so every reader finds them through these helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// The largest MESSAGES.DAT read whole (2^31 - 1 bytes), so that the message image's byte
// size stays a 32-bit number.
constexpr std::uint64_t MaxMessagesFileSize = 0x7FFFFFFF;

// The full path of the plain file in `dir` whose name equals `name` ignoring letter case
// (an exact match wins), or "" when there is none or `name` is not a plain file name (a
// path, "." or "..").
std::string FindPacketFile(const std::string& dir, std::string_view name);
// The names (not paths) of the plain files in `dir` matching the glob `pattern` ignoring
// letter case, sorted.
std::vector<std::string> ListPacketFiles(const std::string& dir, const std::string& pattern);

} // namespace zor
