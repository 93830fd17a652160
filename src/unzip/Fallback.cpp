/*
 * Unpacks an archive through an unzip child process and keeps its output apart until it has been
 * checked. UnpackThroughUnzip makes a fresh folder inside the target, lets RunUnzip fill it, has
 * ConfineStaged rename the files that pass into the target, and then removes the folder with what
 * is left in it. The verdicts on names and members come from JudgeMember, while sizes and CRCs are
 * found by reading the files back. Folders are addressed by descriptor, so this process keeps its
 * own current folder throughout.
 */
#include "Fallback.h"

#include "Archive.h"
#include "Extract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <isa-l/crc.h>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

extern char** environ;

namespace zorunzip {

namespace {

// The names are gathered before any is acted on, so callers can remove or rename entries without
// disturbing a readdir in progress. A folder that cannot be read gives an empty list.
std::vector<std::string> EntryNames(int dirFd) {
    std::vector<std::string> names;
    // closedir also closes the descriptor given to fdopendir, so a duplicate is used and the
    // caller's stays open. Both share one read position, hence the rewinddir.
    const int fd = ::dup(dirFd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

// Removes the entry, with all it holds when it is a folder; links are never followed.
void RemoveEntry(int dirFd, const std::string& name) {
    // Unlinking a folder fails with EISDIR on Linux and EPERM under POSIX; after any other error
    // there is nothing to descend into. The mode is then widened, since a folder without owner
    // permissions could be neither listed nor emptied.
    if (::unlinkat(dirFd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) {
        return;
    }
    ::fchmodat(dirFd, name.c_str(), 0700, 0);
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        for (const std::string& inner : EntryNames(fd)) {
            RemoveEntry(fd, inner);
        }
        ::close(fd);
    }
    ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
}

// The child starts in the staging folder, where a relative path would lead elsewhere: "a.zip" in
// "/home/u" becomes "/home/u/a.zip". If the current folder cannot be told, the path is returned as
// it came.
std::string AbsolutePath(const std::string& path) {
    if (path.starts_with('/')) {
        return path;
    }
    std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
    return here ? std::string(here.get()) + "/" + path : path;
}

// Runs `unzip -o -j` in the folder `dirFd` and waits for it. Its exit code (a shell's
// 128 + N for a signal); nothing when it cannot be started.
std::optional<int> RunUnzip(const std::string& archivePath, int quiet, int dirFd) {
    const std::string archive = AbsolutePath(archivePath);
    std::vector<const char*> argv{"unzip", "-o", "-j"};
    if (quiet > 0) {
        argv.push_back(quiet > 1 ? "-qq" : "-q");
    }
    argv.push_back(archive.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder change happens in the child alone.
    posix_spawn_file_actions_addfchdir_np(&actions, dirFd);
    pid_t pid = 0;
    // Text still buffered here is written out first, so that it comes before unzip's own lines.
    std::fflush(nullptr);
    const int error = ::posix_spawnp(&pid, "unzip", &actions, nullptr,
                                     const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, and there is no child to wait for in that
    // case.
    if (error != 0) {
        return std::nullopt;
    }
    int status = 0;
    // A signal that interrupts the wait must not leave the child unreaped or status unset.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Checks the file that unzip wrote for a member against the member; the refusal, or empty.
std::string CheckStaged(int stagingFd, const std::string& name, const zip_stat_t& st) {
    const int fd = ::openat(stagingFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    // A link count other than 1 means that the file has another name as well, so the mode change
    // below would reach beyond the staged entry.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        if (fd >= 0) {
            ::close(fd);
        }
        return "not a plain file: refused";
    }
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    const std::unique_ptr<unsigned char[]> piece(new unsigned char[PieceSize]);
    // Reading ends at 0 bytes; an interrupted read is tried again. The CRC of one piece is the
    // start value for the next, so the result is that of the whole file.
    for (ssize_t n; (n = ::read(fd, piece.get(), PieceSize)) != 0;) {
        if (n < 0 && errno != EINTR) {
            ::close(fd);
            return std::string("cannot read it back: ") + std::strerror(errno);
        }
        if (n > 0) {
            crc = crc32_gzip_refl(crc, piece.get(), std::size_t(n));
            size += std::uint64_t(n);
        }
    }
    // As zorunzip creates its own files: the archive's modes are not taken over.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    // The size is compared first, so a file cut short is reported by its size and not by its CRC.
    if (size != st.size) {
        return WrongSize(size, st.size);
    }
    return crc == st.crc ? std::string() : BadCrc(crc, std::uint32_t(st.crc));
}

// Moves up what passes the rules, member by member; removes all else. True when something
// unzip wrote was refused.
bool ConfineStaged(Archive& archive, int stagingFd, int dirFd, const Output& out) {
    zip_t* zip = archive.Zip();
    const zip_int64_t count = std::max<zip_int64_t>(zip_get_num_entries(zip, 0), 0);
    std::vector<Verdict> verdicts;
    // With -o the last member of a name is the one whose file stays.
    std::unordered_map<std::string, zip_uint64_t> last;
    // All members are judged before any file is moved, because only then is the last member of
    // each name known. Members "a/x" and "b/x" at 0 and 1 both flatten to "x", and last["x"] ends
    // as 1.
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        verdicts.push_back(JudgeMember(zip, i));
        const FlatName& flat = verdicts.back().flat;
        if (!flat.folder && !flat.refused) {
            last[flat.name] = i;
        }
    }
    bool refused = false;
    const auto refuse = [&](const std::string& name, const std::string& shown,
                            const std::string& reason) {
        RemoveEntry(stagingFd, name);
        out.error(MemberLine("skipp", shown) + reason);
        refused = true;
    };
    for (zip_uint64_t i = 0; i < verdicts.size(); ++i) {
        const Verdict& verdict = verdicts[i];
        const std::string& name = verdict.flat.name;
        // Folders and refused names have an empty name and no file to look for. An earlier member
        // of a repeated name is passed over, as its file was replaced.
        if (name.empty() || last[name] != i) {
            continue;
        }
        struct stat info {};
        if (::fstatat(stagingFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue; // unzip wrote nothing for it, and said so
        }
        // A refusal by the rules stands without the file being read.
        std::string refusal =
            verdict.refusal.empty() ? CheckStaged(stagingFd, name, verdict.st) : verdict.refusal;
        // Staging lies inside the target folder, so the move is a rename that replaces a file of
        // that name in one step.
        if (refusal.empty() && ::renameat(stagingFd, name.c_str(), dirFd, name.c_str()) != 0) {
            refusal = std::string("cannot write: ") + std::strerror(errno);
        }
        if (!refusal.empty()) {
            refuse(name, verdict.shown, refusal);
        }
    }
    // Accepted files have been moved and refused ones removed, so what is still here matches no
    // member's name.
    for (const std::string& name : EntryNames(stagingFd)) {
        refuse(name, Printable(name), "refused: no member goes by that name");
    }
    return refused;
}

} // namespace

std::optional<int> UnpackThroughUnzip(Archive& archive, const std::string& archivePath, int quiet,
                                      int dirFd, const Output& out) {
    std::string staging;
    if (MakeFresh(staging, "",
                  [dirFd](const char* name) { return ::mkdirat(dirFd, name, 0700); }) != 0) {
        // errno is kept at once, since the calls that follow may change it.
        const int error = errno;
        out.error("error:  cannot create a folder to unpack into: " +
                  std::string(std::strerror(error)));
        // A code is returned here, not nothing, because nothing would make main extract by itself.
        return IsDiskFull(error) ? ExitWriteError : ExitRefused;
    }
    const int stagingFd =
        ::openat(dirFd, staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::optional<int> code =
        stagingFd >= 0 ? RunUnzip(archivePath, quiet, stagingFd) : std::nullopt;
    // ConfineStaged must run whatever unzip's exit code is, so it stands before the test for
    // ExitOk; the other way round, a failing unzip would leave its good files unmoved. A code
    // other than 0 is kept.
    if (code && ConfineStaged(archive, stagingFd, dirFd, out) && *code == ExitOk) {
        code = ExitRefused;
    }
    if (stagingFd >= 0) {
        ::close(stagingFd);
    }
    RemoveEntry(dirFd, staging);
    return code;
}

} // namespace zorunzip
