/*
 * Turns a program word into a running child, and ends or reaps it without signalling a process
 * group that is no longer ours. ResolveProgram finds an absolute path, QueryProgramKind reads the
 * file to tell window programs from text ones, and SpawnChild starts it as leader of a new process
 * group and registers its pid. The registry then decides who may be killed: WaitChild takes the
 * pid out before reaping it, while EndChild and KillChildProcesses signal only registered pids.
 * All three hold g_endMutex for that step.
 */
#include "external/ChildProcess.h"

#include "core/Paths.h"
#include "platform/ChildProcesses.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn takes the environment as an argument; passing this one gives children the variables
// of this program.
extern char** environ;

namespace fs = std::filesystem;

namespace zor {

namespace {

// Held while a child is ended or unregistered, so that a kill never reaches a process group
// whose leader has been reaped (and whose id may be reused).
std::mutex g_endMutex;

// Accepts regular files only, through symbolic links too, so a directory of the right name is
// passed over. Execute permission is not tested here: callers ask for it with access().
bool IsRunnableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Direct dependencies that make a program a window program.
constexpr std::array kToolkitLibraries{
    "libX11.so",    "libxcb.so",    "libwayland-client.so", "libgtk-",          "libgdk-",
    "libQt5Gui.so", "libQt6Gui.so", "libQt5Widgets.so",     "libQt6Widgets.so",
};

bool IsToolkitLibrary(const std::string& name) {
    // Matching by prefix lets version suffixes through: "libgtk-3.so.0" starts with "libgtk-",
    // while "libX11-xcb.so.1" does not start with "libX11.so".
    return std::any_of(kToolkitLibraries.begin(), kToolkitLibraries.end(),
                       [&](const char* prefix) { return name.starts_with(prefix); });
}

// Reads the dynamic section of an ELF file through its program headers (section headers
// may be stripped). Every offset comes from the file, so every read is bounds-checked.
class ElfReader {
public:
    // Borrows the descriptor, which must stay open while the reader is used; QueryProgramKind
    // closes it.
    explicit ElfReader(int fd) : m_fd(fd) {}

    // False when the identification bytes are not those of an ELF file.
    bool ReadHeader(const unsigned char* ident) {
        // The literal is split because "E" is a hex digit and would otherwise be read as part of
        // the \x escape.
        if (std::memcmp(ident,
                        "\x7F"
                        "ELF",
                        4) != 0 ||
            (ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2)) {
            return false;
        }
        // Byte 4 is the class (2 for 64-bit) and byte 5 the byte order (1 for little-endian).
        // Later reads depend on both, so ReadHeader must succeed before LinksWindowToolkit is
        // called.
        m_is64 = ident[4] == 2;
        m_little = ident[5] == 1;
        return true;
    }

    // Finds the program header table, whose position and entry layout differ between the 32-bit
    // and 64-bit forms, and collects the loadable segments (type 1) and the dynamic section (type
    // 2). A failed read gives false, so a damaged file counts as a text program.
    bool LinksWindowToolkit() {
        std::uint64_t phoff = 0, phentsize = 0, phnum = 0;
        if (!Field(m_is64 ? 32 : 28, m_is64 ? 8 : 4, phoff) ||
            !Field(m_is64 ? 54 : 42, 2, phentsize) || !Field(m_is64 ? 56 : 44, 2, phnum) ||
            phentsize < (m_is64 ? 56u : 32u)) {
            return false;
        }
        std::uint64_t dynOffset = 0, dynSize = 0;
        for (std::uint64_t i = 0; i < phnum; ++i) {
            Segment s;
            if (!ReadSegment(phoff + i * phentsize, s)) {
                return false;
            }
            if (s.type == 1) {
                m_loads.push_back(s);
            } else if (s.type == 2) {
                dynOffset = s.offset;
                dynSize = s.fileSize;
            }
        }
        // Scanned only after the loop, because FileOffset needs the full list of loadable
        // segments. A statically linked program has no dynamic section and ends here with false.
        return dynSize != 0 && ScanDynamic(dynOffset, dynSize);
    }

private:
    // Both ELF classes are widened to 64 bits, so the code after ReadSegment need not tell them
    // apart.
    struct Segment {
        std::uint64_t type = 0, offset = 0, vaddr = 0, fileSize = 0;
    };

    // Reads an unsigned number of up to 8 bytes, most significant byte first whatever the file's
    // order: the little-endian bytes 34 12 are taken as 12, then 34, giving 0x1234. A short read,
    // as past the end of the file, fails.
    bool Field(std::uint64_t offset, unsigned size, std::uint64_t& value) const {
        unsigned char bytes[8];
        if (::pread(m_fd, bytes, size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size)) {
            return false;
        }
        value = 0;
        for (unsigned i = 0; i < size; ++i) {
            const unsigned char b = m_little ? bytes[size - 1 - i] : bytes[i];
            value = (value << 8) | b;
        }
        return true;
    }

    // The offsets are not simply doubled for 64-bit files: there a flags word follows the type,
    // which moves the file offset to 8.
    bool ReadSegment(std::uint64_t at, Segment& s) const {
        if (m_is64) {
            return Field(at, 4, s.type) && Field(at + 8, 8, s.offset) &&
                   Field(at + 16, 8, s.vaddr) && Field(at + 32, 8, s.fileSize);
        }
        return Field(at, 4, s.type) && Field(at + 4, 4, s.offset) && Field(at + 8, 4, s.vaddr) &&
               Field(at + 16, 4, s.fileSize);
    }

    // Translates a load address to a position in the file. With a segment at vaddr 0x2000, offset
    // 0x1000 and fileSize 0x500, 0x2100 becomes 0x1100 and 0x2500 is outside. Comparing the
    // difference avoids an overflow of vaddr + fileSize.
    bool FileOffset(std::uint64_t vaddr, std::uint64_t& offset) const {
        for (const Segment& s : m_loads) {
            if (vaddr >= s.vaddr && vaddr - s.vaddr < s.fileSize) {
                offset = s.offset + (vaddr - s.vaddr);
                return true;
            }
        }
        return false;
    }

    bool ScanDynamic(std::uint64_t offset, std::uint64_t size) const {
        const unsigned word = m_is64 ? 8 : 4;
        // An entry is a tag and a value, so 512 bytes hold 32 entries in a 64-bit file. The cap
        // bounds the loop when the file claims a huge size.
        const std::uint64_t count = std::min<std::uint64_t>(size / (2 * word), 4096);
        std::vector<std::uint64_t> needed;
        std::uint64_t strtab = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t tag = 0, value = 0;
            if (!Field(offset + i * 2 * word, word, tag) ||
                !Field(offset + i * 2 * word + word, word, value) || tag == 0) {
                break;
            }
            // Tag 1 names a needed library by its offset in the string table, and tag 5 gives that
            // table's address. The table may be listed after the names, so they are resolved only
            // after the loop.
            if (tag == 1) {
                needed.push_back(value);
            } else if (tag == 5) {
                strtab = value;
            }
        }
        std::uint64_t strOffset = 0;
        if (!FileOffset(strtab, strOffset)) {
            return false;
        }
        return std::any_of(needed.begin(), needed.end(), [&](std::uint64_t name) {
            return IsToolkitLibrary(ReadString(strOffset + name));
        });
    }

    // Returns at most 127 bytes, which is enough for a prefix match. A failed read gives an empty
    // string, which matches no toolkit.
    std::string ReadString(std::uint64_t offset) const {
        char buffer[128] = {};
        const ssize_t n = ::pread(m_fd, buffer, sizeof buffer - 1, static_cast<off_t>(offset));
        return n > 0 ? std::string(buffer, ::strnlen(buffer, static_cast<std::size_t>(n)))
                     : std::string();
    }

    int m_fd;
    bool m_is64 = false;
    bool m_little = true;
    std::vector<Segment> m_loads;
};

} // namespace

std::string ResolveProgram(const std::string& word) {
    if (word.empty()) {
        return {};
    }
    // Absolute, because the child starts in another directory than ours.
    std::error_code ec;
    // A word with a slash skips the search, and its execute permission is left for
    // QueryProgramKind to report. From /srv, "./bin/ed" becomes "/srv/bin/ed".
    if (word.find('/') != std::string::npos) {
        return IsRunnableFile(word) ? fs::absolute(word, ec).lexically_normal().string()
                                    : std::string();
    }
    // The folder of the running program comes before PATH, so that the programs installed
    // beside it (zorunzip) are found on a fresh machine and straight from the build folder.
    static const std::string ownDir = [] {
        std::error_code linkError;
        const fs::path self = fs::read_symlink("/proc/self/exe", linkError);
        return linkError ? std::string() : self.parent_path().string();
    }();
    std::vector<std::string> dirs = PathDirectories();
    if (!ownDir.empty()) {
        dirs.insert(dirs.begin(), ownDir);
    }
    for (const std::string& dir : dirs) {
        const std::string candidate = dir + "/" + word;
        // As a shell does, a file that may not be executed is passed over.
        if (IsRunnableFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) {
            return fs::absolute(candidate, ec).lexically_normal().string();
        }
    }
    return {};
}

// `kind` is written only on success.
int QueryProgramKind(const std::string& path, ProgramKind& kind) {
    if (::access(path.c_str(), X_OK) != 0) {
        return errno;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    unsigned char ident[16] = {};
    const ssize_t n = ::read(fd, ident, sizeof ident);
    int result = 0;
    ElfReader elf(fd);
    if (n >= 2 && ident[0] == '#' && ident[1] == '!') {
        kind = ProgramKind::Text;
    } else if (n == static_cast<ssize_t>(sizeof ident) && elf.ReadHeader(ident)) {
        kind = elf.LinksWindowToolkit() ? ProgramKind::Window : ProgramKind::Text;
    } else {
        // A readable file that is neither a script nor ELF, an empty one included, gives ENOEXEC.
        result = n < 0 ? errno : ENOEXEC;
    }
    ::close(fd);
    return result;
}

int SpawnChild(const ChildStart& start, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // File actions run in the order added, so the pipes must be copied to 1 and 2 before
    // everything from 3 up is closed.
    if (start.stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, start.stdoutFd, 1);
    }
    if (start.stderrFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, start.stderrFd, 2);
    }
    // Nothing of ours but the pipes reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!start.workDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, start.workDir.c_str());
    }
    // Own process group; signal dispositions and mask as a fresh program expects them.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) {
        sigaddset(&defaults, sig);
    }
    // Group 0 means a new group whose id is the child's own pid; this is why kill(-pid) reaches
    // the child and its descendants in that group.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without its flag, each attribute set above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& arg : start.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // posix_spawn returns the error number itself, and `pid` is meaningful only when that is 0.
    const int result =
        posix_spawn(&pid, start.program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (result == 0) {
        RegisterChildProcess(pid);
    }
    return result;
}

// Works in three steps: wait while leaving the child a zombie, unregister it under the lock, then
// reap it. The zombie keeps the pid from being reused, so a concurrent EndChild either signals the
// right group or finds nothing registered.
int WaitChild(pid_t pid) {
    // Wait without reaping first: the process group stays ours until it is unregistered.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    {
        std::lock_guard lock(g_endMutex);
        UnregisterChildProcess(pid);
    }
    int status = 0;
    pid_t waited = -1;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != pid) {
        return WaitFailed; // reaped elsewhere: its result is unknown, so never a success
    }
    if (WIFSIGNALED(status)) {
        // A child ended by SIGKILL (9) gives 137, as in a shell.
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
}

// Only signals: the child stays registered until its WaitChild call, which is still needed to reap
// it.
void EndChild(pid_t pid) {
    std::lock_guard lock(g_endMutex);
    const std::vector<pid_t> children = RegisteredChildProcesses();
    if (std::find(children.begin(), children.end(), pid) != children.end()) {
        ::kill(-pid, SIGKILL);
    }
}

// Signals every registered group and returns without waiting for any of them to end.
int KillChildProcesses() {
    std::lock_guard lock(g_endMutex);
    for (pid_t group : RegisteredChildProcesses()) {
        ::kill(-group, SIGKILL);
    }
    return 0;
}

} // namespace zor
