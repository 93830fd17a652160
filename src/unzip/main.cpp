// zorunzip: ZOR Mail's own ZIP unpacker, the default "UnZipper".
//
// Usage: zorunzip [-o] [-j] [-q[q]] ARCHIVE
//
// It does what `unzip -o -j ARCHIVE` does in the current directory, and nothing else: every
// member is written flat by its base name, replacing a file of that name (never writing
// through a link), and one line per member is printed ("  inflating: NAME", " extracting:
// NAME" for a stored one). -o and -j are accepted and change nothing; -q leaves out those
// lines, -qq the warnings too. It never creates a folder, a link or a device.
//
// Each member's CRC-32 and sizes are checked. A member whose sizes lie, that would exceed
// 2^31 - 1 bytes, whose CRC is bad, that is a symbolic link or encrypted, or whose name is
// nothing once flattened, is refused with a line on standard error that names it; the other
// members are still written. Names are read as Debian's unzip reads them (see MemberName.h).
//
// Stored and deflated members are read here (libzip for the container, ZIP64 and data
// descriptors included; ISA-L to inflate), piece by piece: memory stays within a few MB
// whatever a member's size. An archive with a member of any other method (implode, shrink,
// reduce, deflate64, bzip2, ...) is handed whole to `unzip -o -j` from PATH, so that unzip's
// lines and exit code are ours; it writes into a private folder inside the current one, and
// only what passes the rules above is moved up (Fallback.h). When unzip cannot be started,
// those members are refused and the others written.
//
// An archive whose members overlap one another or the central directory (a zip bomb) is
// refused whole, with a line that says so, before anything is written.
//
// Exit codes (unzip's where unzip has one):
//   0  every member written
//   1  one or more members refused, the others written
//   3  the archive's directory is damaged
//   4  out of memory
//   9  the archive cannot be opened, or is no ZIP archive
//   10 bad options
//   12 members overlap: refused as a zip bomb, nothing written
//   50 a member could not be written: the disk is full (or the user's quota)
#include "Archive.h"
#include "Extract.h"
#include "Fallback.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kUsage = "usage: zorunzip [-o] [-j] [-q[q]] ARCHIVE\n";

void PrintLine(std::FILE* to, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

} // namespace

int main(int argc, char** argv) {
    int quiet = 0;
    std::string archive;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h" || word == "--help") {
            std::fputs(kUsage, stdout);
            return zorunzip::ExitOk;
        }
        if (word.size() > 1 && word[0] == '-') {
            for (char c : word.substr(1)) {
                if (c == 'q') {
                    ++quiet;
                } else if (c != 'o' && c != 'j') {
                    std::fprintf(stderr, "zorunzip: unknown option -%c\n%s", c, kUsage);
                    return zorunzip::ExitUsage;
                }
            }
        } else if (archive.empty()) {
            archive = word;
        } else {
            std::fprintf(stderr, "zorunzip: only a whole archive is unpacked\n%s", kUsage);
            return zorunzip::ExitUsage;
        }
    }
    if (archive.empty()) {
        std::fputs(kUsage, stderr);
        return zorunzip::ExitUsage;
    }

    struct stat info {};
    const int fd = ::stat(archive.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                       ? ::open(archive.c_str(), O_RDONLY | O_CLOEXEC)
                       : -1;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::fprintf(stderr, "zorunzip:  cannot find or open %s.\n", archive.c_str());
        return zorunzip::ExitNotZip;
    }
    int zipError = 0;
    const auto zip =
        zorunzip::Archive::OpenFile(fd, static_cast<std::uint64_t>(info.st_size), zipError);
    if (!zip) {
        std::fprintf(stderr, "zorunzip:  %s: %s\n", archive.c_str(),
                     zorunzip::OpenErrorText(zipError).c_str());
        return zorunzip::OpenErrorCode(zipError);
    }

    zorunzip::Output out;
    out.line = [](const std::string& text) { PrintLine(stdout, text); };
    out.error = [](const std::string& text) { PrintLine(stderr, text); };
    out.archiveName = archive;
    out.lines = quiet == 0;
    out.warnings = quiet < 2;
    const int code = zorunzip::ExtractMembers(*zip, AT_FDCWD, out);
    if (code != zorunzip::ExitHandOff) {
        return code;
    }
    if (const auto unzipped = zorunzip::UnpackThroughUnzip(*zip, archive, quiet, AT_FDCWD, out)) {
        return *unzipped;
    }
    // unzip cannot be started: the members of other methods are refused instead.
    out.handOff = false;
    return zorunzip::ExtractMembers(*zip, AT_FDCWD, out);
}
