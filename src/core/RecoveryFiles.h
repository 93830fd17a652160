// The reply recovery file: BBSID.MSG in the work directory, which grows by one reply at a
// time as replies are stored, so that a crash loses none of them. When the work directory is
// cleaned, a recovery file that holds replies is kept in the program directory as
// BBSID.MSG.unsent, and the next packet of that BBS offers it.
#pragma once

#include "platform/WindowMessage.h"

#include <span>
#include <string>
#include <string_view>

namespace zor {

// The external editor's copy of a reply in the work directory; no BBS id may take its name
// for the recovery file there.
inline constexpr const char* ReplyEditFile = "REPLY.MSG";

// True when the BBS id can name files (BBSID.MSG, BBSID.REP): not empty, no path separator,
// no "..", no NUL or other control character, and not "REPLY" in any letter case.
bool IsUsableBbsId(std::string_view id);
// The id as it may be shown in a message: control characters become '?'.
std::string PrintableBbsId(std::string_view id);

// The recovery file in the work directory, and the kept one in the program directory.
std::string RecoveryFilePath(const std::string& bbsId);
std::string KeptRecoveryPath(const std::string& bbsId);

// The first block of a reply file: the BBS id, blank-padded to 128 bytes.
std::string ReplyFileFirstBlock(std::string_view bbsId);

// Appends `data` to the file with one write, creating the file with `firstBlock` in the same
// write when it does not exist. A short write is truncated back, so what the file held
// before stays whole; the file and its folder are synced before 0 is returned. Otherwise the
// errno of the failure.
int AppendDurably(const std::string& path, std::span<const char> firstBlock,
                  std::span<const char> data);

// When `path` is a recovery file holding replies, moves it to its kept place (adding its
// replies to a kept file already there) and tells the user where it went. 0 when the path is
// no such file or was kept; -1 when it must stay where it is (the user was told).
int KeepRecoveryFile(WindowHandle owner, const std::string& path);

} // namespace zor
