/*
 * Settles where the program keeps its files and provides the file operations that other code
 * builds on. The work directory and its lock file are derived from the program directory at each
 * call, so InitPaths or SetProgramDir must run first. ReadWholeFile reads through OpenRegularFile,
 * while ReplaceFile and ReplaceUsersFile share RenameOverWhenWritten, which syncs a temporary file
 * before renaming it. CleanWorkDir and CheckPreviousSession deal with what an earlier packet left,
 * and offer each file to KeepRecoveryFile before deleting it.
 */
#include "core/Paths.h"

#include "core/PacketFiles.h"
#include "core/RecoveryFiles.h"
#include "core/StatusText.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zor {

namespace {

// Guards g_programDir and g_lockFd. It is not recursive, so code that holds it must not call
// GetProgramDir or anything built on it.
std::mutex g_pathMutex;
std::string g_programDir;
int g_lockFd = -1;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Env gives an empty text for an unset variable too, so both cases fall through to the next
// choice. XDG_DATA_HOME=/data gives "/data/zormail/".
std::string DefaultProgramDir() {
    if (std::string home = Env("ZORHOME"); !home.empty()) {
        return WithSlash(home);
    }
    if (std::string data = Env("XDG_DATA_HOME"); !data.empty()) {
        return WithSlash(data) + "zormail/";
    }
    return WithSlash(Env("HOME")) + ".local/share/zormail/";
}

std::string WorkDirPath() {
    return GetProgramDir() + "ZORMAIL.$$$";
}

} // namespace

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

void InitPaths() {
    SetProgramDir(DefaultProgramDir());
}

void SetProgramDir(const std::string& programDir) {
    std::string dir = WithSlash(programDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::lock_guard lock(g_pathMutex);
    g_programDir = std::move(dir);
}

std::string GetProgramDir() {
    std::lock_guard lock(g_pathMutex);
    return g_programDir;
}

std::string GetHomeDir() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : "/";
    }
    return WithSlash(home);
}

std::string ReplyPacketFolder(const std::string& replyDir) {
    struct stat info {};
    // Making a file in a folder needs both write and search permission. An empty or missing
    // replyDir fails stat and gives the home folder.
    const bool takesFiles = ::stat(replyDir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                            ::access(replyDir.c_str(), W_OK | X_OK) == 0;
    return takesFiles ? WithSlash(replyDir) : GetHomeDir();
}

std::string GetWorkDir() {
    std::string dir = WorkDirPath();
    // Recreated on demand after a clean-up; an existing directory is fine.
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

bool LockWorkDir() {
    // The lock file sits beside the work directory, which is removed and recreated.
    const std::string path = WorkDirPath() + ".lock";
    // WorkDirPath has taken and released g_pathMutex by now; calling it under this lock would
    // deadlock.
    std::lock_guard lock(g_pathMutex);
    if (g_lockFd >= 0) {
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Without a lock file (read-only program directory) nobody can hold it either.
        return true;
    }
    // LOCK_NB makes a lock held elsewhere fail at once. The lock lasts while the descriptor is
    // open, so g_lockFd keeps it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    g_lockFd = fd;
    return true;
}

void ReleaseWorkDirLock() {
    std::lock_guard lock(g_pathMutex);
    if (g_lockFd >= 0) {
        ::close(g_lockFd);
        g_lockFd = -1;
    }
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

int OpenRegularFile(const std::string& path, std::string& reason) {
    // O_NONBLOCK so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    // The check is made on the open descriptor, so it speaks of the very file that will be read,
    // even if the name changes meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// read may return fewer bytes than asked for, so the loop goes on until the buffer is full, the
// file ends or an error other than EINTR comes.
std::size_t ReadFully(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool CanReadRegularFile(const std::string& path, std::string& reason) {
    const int fd = OpenRegularFile(path, reason);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

int ReadWholeFile(const std::string& name, bool inWorkDir, std::vector<char>& data,
                  std::size_t maxSize, bool* cut) {
    data.clear();
    const std::string path = inWorkDir ? GetWorkDir() + "/" + name : name;
    std::string reason;
    const int fd = OpenRegularFile(path, reason);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    int result = -1;
    if (::fstat(fd, &st) == 0) {
        const auto fileSize = static_cast<std::size_t>(st.st_size);
        const std::size_t size = std::min(fileSize, maxSize);
        std::vector<char> buffer(size);
        const std::size_t done = ReadFully(fd, buffer.data(), size);
        // A file that shrank after fstat gives fewer bytes than expected and counts as a failure,
        // with `data` left empty. A 250-byte file with maxSize 100 gives 100 bytes and sets `cut`.
        if (done == size) {
            data = std::move(buffer);
            result = 0;
            if (cut != nullptr) {
                *cut = fileSize > size;
            }
        }
    }
    ::close(fd);
    return result;
}

std::vector<std::string> PathDirectories() {
    const std::string path = Env("PATH");
    std::vector<std::string> dirs;
    std::size_t start = 0;
    // "/bin::/usr/bin" (14 characters) is cut at 4, 5 and 14. The piece between the two colons is
    // empty and left out; start then becomes 15, which ends the loop.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        if (end > start) {
            dirs.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return dirs;
}

bool FindOnPath(const std::string& name) {
    if (FileExists(name)) {
        return true;
    }
    if (name.empty() || name.find('/') != std::string::npos) {
        return false;
    }
    const std::vector<std::string> dirs = PathDirectories();
    return std::any_of(dirs.begin(), dirs.end(),
                       [&](const std::string& dir) { return FileExists(WithSlash(dir) + name); });
}

int SyncFolderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int RenameDurably(const std::string& from, const std::string& to) {
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // The contents must reach the disk before the new name does, or a crash could leave `to`
    // naming an incomplete file.
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error == 0 && ::rename(from.c_str(), to.c_str()) != 0) {
        error = errno;
    }
    return error != 0 ? error : SyncFolderOf(to);
}

int WriteAll(int fd, std::span<const char> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n == 0 || errno != EINTR) {
            return n == 0 ? ENOSPC : errno;
        }
    }
    return 0;
}

namespace {

// Writes `data` into the open `temporary`, syncs and closes it and renames it over `target`;
// on any failure the temporary goes and the target stays as it was. 0, or the errno.
int RenameOverWhenWritten(int fd, const std::string& temporary, const std::string& target,
                          std::span<const char> data) {
    int error = WriteAll(fd, data);
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    // The new file is already in place here; an error now means that its name may not outlive a
    // crash.
    return SyncFolderOf(target);
}

} // namespace

int ReplaceFile(const std::string& path, std::span<const char> data, bool* created) {
    const std::string temporary = path + ".new";
    // O_TRUNC drops what a crashed run left in the temporary. The replaced file gets the mode of
    // this new one, not its old mode.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (created != nullptr) {
        *created = fd >= 0;
    }
    if (fd < 0) {
        return errno;
    }
    return RenameOverWhenWritten(fd, temporary, path, data);
}

int ReplaceUsersFile(const std::string& path, std::span<const char> data) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    struct stat target {};
    if (resolved == nullptr || ::stat(resolved.get(), &target) != 0) {
        return errno;
    }
    const std::string real = resolved.get();
    const std::size_t slash = real.rfind('/');
    // "/home/u/sig.txt" gives "/home/u/.sig.txt.XXXXXX", in the same folder because rename cannot
    // cross file systems. mkostemp fills in the X's in place.
    std::string temporary = real.substr(0, slash + 1) + "." + real.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // A user can hand the file only to a group of their own; failing that it gets theirs.
    [[maybe_unused]] const int owned = ::fchown(fd, target.st_uid, target.st_gid);
    // The mode is set after the owner, because fchown may clear the set-user-ID and set-group-ID
    // bits.
    if (::fchmod(fd, target.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    }
    return RenameOverWhenWritten(fd, temporary, real, data);
}

int CleanWorkDir(WindowHandle window) {
    const std::string dir = GetWorkDir();
    // Never clean a directory that is not our own work directory (guards a bad $ZORHOME).
    if (dir.size() < 7 || fs::path(dir).filename() != "ZORMAIL.$$$") {
        return -1;
    }
    // The names are gathered first, so that the directory does not change while it is being
    // iterated.
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::error_code typeError;
        // is_regular_file follows links, so is_symlink is asked as well to catch links that lead
        // to a folder or nowhere; fs::remove takes away the link itself.
        if (entry.is_regular_file(typeError) || entry.is_symlink(typeError)) {
            files.push_back(entry.path());
        }
    }
    if (!files.empty()) {
        SendStatusText(window, StatusWords("Cleaning Up..."));
        for (const auto& file : files) {
            // Replies that never reached a reply packet are kept, not deleted.
            if (KeepRecoveryFile(window, file.string()) == 0) {
                // 0 means the file holds no replies to keep or has been moved away; in the second
                // case remove finds nothing, which is no error.
                fs::remove(file, ec);
            }
        }
        SendStatusText(window, StatusText());
    }
    // rmdir takes only an empty directory, so a subfolder or a reply file that could not be kept
    // makes the result -1.
    return ::rmdir(dir.c_str()) == 0 ? 0 : -1;
}

int CheckPreviousSession(WindowHandle window) {
    // A packet is left behind only by Quick Exit or a crash; ask whether to go on with it.
    const std::string dir = GetWorkDir();
    const bool haveMessages = !FindPacketFile(dir, "MESSAGES.DAT").empty();
    const bool haveControl = !FindPacketFile(dir, "CONTROL.DAT").empty();
    // The user is asked only when both files are there; one alone is no packet to go on with.
    if (haveMessages && haveControl &&
        ShowMessage(window, Text::ContinueWithOldPacket, QuestionStyle) == MBID_YES) {
        return 1;
    }
    CleanWorkDir(window);
    return 0;
}

} // namespace zor
