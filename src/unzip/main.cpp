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
// descriptors included; libdeflate to inflate). An archive with a member of any other method
// (implode, shrink, reduce, deflate64, bzip2, ...) is handed whole to `unzip -o -j` from
// PATH before anything is written, so that unzip's lines and exit code are ours; when unzip
// cannot be started, those members are refused and the others written.
//
// Exit codes (unzip's where unzip has one):
//   0  every member written
//   1  one or more members refused, the others written
//   3  the archive's directory is damaged
//   4  out of memory
//   9  the archive cannot be opened, or is no ZIP archive
//   10 bad options
//   50 a member could not be written: the disk is full (or the user's quota)
#include "Extract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

constexpr const char* kUsage = "usage: zorunzip [-o] [-j] [-q[q]] ARCHIVE\n";

void PrintLine(std::FILE* to, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// Replaces this process with `unzip -o -j ARCHIVE`. Returns only when unzip cannot start.
void HandToUnzip(const std::string& archive, int quiet) {
    std::vector<const char*> argv{"unzip", "-o", "-j"};
    if (quiet > 0) {
        argv.push_back(quiet > 1 ? "-qq" : "-q");
    }
    argv.push_back(archive.c_str());
    argv.push_back(nullptr);
    ::execvp("unzip", const_cast<char* const*>(argv.data()));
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
    int zipError = 0;
    zip_t* zip = ::stat(archive.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                     ? zip_open(archive.c_str(), ZIP_RDONLY, &zipError)
                     : nullptr;
    if (zip == nullptr) {
        if (zipError == 0) {
            std::fprintf(stderr, "zorunzip:  cannot find or open %s.\n", archive.c_str());
            return zorunzip::ExitNotZip;
        }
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
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (zorunzip::NeedsUnzip(zip)) {
        zip_discard(zip);
        std::fflush(nullptr);
        HandToUnzip(archive, quiet);
        // unzip cannot be started: the members of other methods are refused instead.
        zip = zip_open(archive.c_str(), ZIP_RDONLY, &zipError);
        if (zip == nullptr) {
            return zorunzip::OpenErrorCode(zipError);
        }
    }
    if (quiet == 0) {
        PrintLine(stdout, "Archive:  " + archive);
    }
    out.handOff = false;
    const int code = zorunzip::ExtractMembers(zip, size, AT_FDCWD, out);
    zip_discard(zip);
    return code;
}
