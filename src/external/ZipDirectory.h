// What a ZIP archive's central directory says of its members, read before anything is
// unpacked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zor {

// The largest uncompressed size among the members of the ZIP archive at `path` whose name,
// without its folders, is `baseName` (letter case ignored); nothing when the directory names
// no such member or cannot be read.
std::optional<std::uint64_t> LargestZipMember(const std::string& path, std::string_view baseName);

} // namespace zor
