// Members of methods other than stored and deflated are unpacked by `unzip -o -j`, which
// creates links and keeps members whose CRC is bad. It therefore writes into a private
// staging folder inside the target folder, and only what zorunzip would write itself is
// moved up: plain files under their members' flattened names, of the members' sizes and
// CRCs, refused by none of the rules.
#pragma once

#include <optional>
#include <string>

namespace zorunzip {

class Archive;
struct Output;

// Unpacks `archive`, found at `archivePath`, into the folder `dirFd` through `unzip -o -j`
// (-q or -qq by `quiet`), whose lines are shown as they come. unzip's exit code, or 1 when
// that is 0 and one of its files was refused; nothing when unzip cannot be started.
std::optional<int> UnpackThroughUnzip(Archive& archive, const std::string& archivePath, int quiet,
                                      int dirFd, const Output& out);

} // namespace zorunzip
