// The reply recovery file: BBSID.MSG in the work directory, which grows by one reply at a
// time as replies are stored, so that a crash loses none of them. When the work directory is
// cleaned, a recovery file that holds replies is kept in the program directory as
// BBSID.MSG.unsent, and the next packet of that BBS offers it.
#pragma once

#include "platform/WindowMessage.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Where a reply's raw header keeps its block count, the header included (decimal text).
inline constexpr std::size_t ReplyBlockCountOffset = 116;
inline constexpr std::size_t ReplyBlockCountWidth = 6;

// The reply file `into` (its first block and its whole replies; empty for none) followed by
// each reply of `from` that `into` does not hold already, as many times as `from` holds it
// more often. A damaged tail of either file, which no reader can take, is left out.
std::vector<char> MergeReplyFiles(std::span<const char> into, std::span<const char> from,
                                  std::string_view bbsId);

// Moves the replies of the reply file `from` into the recovery file `into` (which need not
// exist) so that no crash loses one and a rerun after any crash adds none: `into` is
// replaced whole by the merge (written aside, synced, renamed over it), and only then is
// `from` removed. `merged` receives the replies that belong in `into`, also when it could not
// be written. 0, or the errno of the failure (`from` then stays).
int MoveReplies(const std::string& from, const std::string& into, std::string_view bbsId,
                std::vector<char>& merged);

// Called after each step of MoveReplies that changes a file (the merge in place, then the
// source removed), so that a test can end the process at every point a crash may hit.
using RecoveryStepHook = void (*)();
void SetRecoveryStepHook(RecoveryStepHook hook);

// When `path` is a recovery file holding replies, moves it to its kept place (adding its
// replies to a kept file already there) and tells the user where it went. 0 when the path is
// no such file or was kept; -1 when it must stay where it is (the user was told).
int KeepRecoveryFile(WindowHandle owner, const std::string& path);

} // namespace zor
