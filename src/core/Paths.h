// The program directory, the work directory into which packets are unpacked, and the file
// helpers used everywhere. Safe to call from any thread once InitPaths has run.
#pragma once

#include "platform/WindowMessage.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zor {

// The most any file is read into memory: the largest image a 32-bit size can describe.
constexpr std::size_t MaxFileSize = 0x7FFFFFFF;

// Sets the program directory ($ZORHOME, else $XDG_DATA_HOME/zormail/, else
// ~/.local/share/zormail/), creating it when missing. Call once at start-up (tests may call
// it again after changing the environment).
void InitPaths();

// Makes `dir` the program directory (created when missing); for a run that must leave the
// user's own directory alone.
void SetProgramDir(const std::string& dir);

// `dir` ending in "/" (an empty one becomes "/").
std::string WithSlash(std::string dir);
// The program directory, ending in "/".
std::string GetProgramDir();
// The user's home folder, ending in "/": $HOME, else the password file's, else "/".
std::string GetHomeDir();
// Where a pack puts the reply packet: the reply directory `replyDir` while new files can be
// made in it, else the home folder.
std::string ReplyPacketFolder(const std::string& replyDir);
// The work directory "<program directory>ZORMAIL.$$$", created when missing.
std::string GetWorkDir();

// Takes the lock that keeps a second instance away from the work directory. False when
// another process holds it. The lock lasts until ReleaseWorkDirLock or the process ends.
bool LockWorkDir();
void ReleaseWorkDirLock();

bool FileExists(const std::string& path);

// Opens a regular file for reading without ever blocking: a FIFO, a device or a directory
// is refused. The descriptor (close-on-exec), or -1 with `reason` saying why in words.
int OpenRegularFile(const std::string& path, std::string& reason);
// Reads up to `size` bytes from `fd`; fewer only at the end of the file or on an error.
std::size_t ReadFully(int fd, char* buffer, std::size_t size);
// True when OpenRegularFile would succeed.
bool CanReadRegularFile(const std::string& path, std::string& reason);

// Reads the file (in the work directory when inWorkDir) into `data`, at most `maxSize`
// bytes; `cut` (when given) tells whether the file held more. 0 on success, -1 on any
// failure (not a regular file among them), and then `data` is empty.
int ReadWholeFile(const std::string& name, bool inWorkDir, std::vector<char>& data,
                  std::size_t maxSize = MaxFileSize, bool* cut = nullptr);
// Replaces the file at `path` by `data` through "<path>.new", synced and renamed over it, so
// that a failed write or a crash leaves the old file whole. 0, or the errno of the failure;
// `created` (when given) tells whether "<path>.new" could be created at all.
int ReplaceFile(const std::string& path, std::span<const char> data, bool* created = nullptr);
// Replaces a file of the user's by `data` the same safe way, and keeps it the user's file: a
// link is followed and keeps pointing at it, its mode and group stay, and the new text is
// written under a name of its own, so that no other file of the folder is touched. 0, or the
// errno of the failure.
int ReplaceUsersFile(const std::string& path, std::span<const char> data);
// Writes all of `data` to `fd`; a write that makes no progress counts as a full disk. 0, or
// the errno.
int WriteAll(int fd, std::span<const char> data);
// Syncs the file `from`, renames it to `to` and syncs the folder. 0, or the errno.
int RenameDurably(const std::string& from, const std::string& to);
// Syncs the folder that holds `path`, so that a new name in it outlives a crash.
int SyncFolderOf(const std::string& path);
// True when the name exists as given or in one of the directories of $PATH.
bool FindOnPath(const std::string& name);
// The directories of $PATH in order, empty entries left out.
std::vector<std::string> PathDirectories();

// Deletes the plain files of the work directory, then removes it when empty. Sends
// UM_STATUSTEXT to `window` while deleting. Returns 0 when the directory was removed.
int CleanWorkDir(WindowHandle window);
// 1 when a packet from an earlier session is in the work directory and the user chose to
// go on with it (Text::ContinueWithOldPacket); otherwise cleans the work directory and returns 0.
int CheckPreviousSession(WindowHandle window);
// Ends the process group of every child this program started. Returns 0.
int KillChildProcesses();

} // namespace zor
