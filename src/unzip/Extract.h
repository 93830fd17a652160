// Writes the members of a ZIP archive flat into one folder, as `unzip -o -j` does, through
// libzip (the container, members read raw) and libdeflate (inflating into the output buffer).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unistd.h>

struct zip;

namespace zorunzip {

// The exit codes, unzip's where unzip has one.
enum ExitCode : int {
    ExitOk = 0,         // every member written
    ExitRefused = 1,    // one or more members refused, each named on the error lines
    ExitDamaged = 3,    // the archive's directory cannot be read
    ExitNoMemory = 4,   // a buffer could not be had
    ExitNotZip = 9,     // no such file, or not a ZIP archive
    ExitUsage = 10,     // unknown option or no archive named
    ExitHandOff = 11,   // never an exit code of ours: `unzip` is to take over
    ExitWriteError = 50 // a member could not be written for a full disk (or quota)
};

// The largest member written: 2^31 - 1 bytes, what the packet readers can hold.
constexpr std::uint64_t MaxMemberSize = 0x7FFFFFFF;

struct Output {
    std::function<void(const std::string&)> line;  // "  inflating: NAME" and the like
    std::function<void(const std::string&)> error; // refusals and warnings
    std::string archiveName;                       // as named in the warnings
    bool lines = true;                             // false for -q
    bool warnings = true;                          // false for -qq
    bool handOff = true; // false: members of other methods are refused, not handed to unzip
    // Writes a member's bytes into its file; tests put a failing write here.
    ssize_t (*write)(int fd, const void* data, std::size_t size) = ::write;
};

// True when a member that is no folder is neither stored nor deflated: imploded, shrunk,
// reduced, deflate64, bzip2, LZMA and the like, which `unzip` is to unpack.
bool NeedsUnzip(zip* archive);

// Writes every member of `archive` into the folder `dirFd`. `archiveSize` bounds what a
// member may claim. Returns ExitHandOff, before writing anything, when a member uses a
// method other than stored or deflated; otherwise the exit code.
int ExtractMembers(zip* archive, std::uint64_t archiveSize, int dirFd, const Output& out);

// Opens the archive in memory and extracts it into `dirFd` (for the fuzz target and tests).
int ExtractBuffer(const void* data, std::size_t size, int dirFd, const Output& out);

// The exit code and the text for a libzip error at opening.
int OpenErrorCode(int zipError);
std::string OpenErrorText(int zipError);

// "%8sing: %-22s  " as unzip prints a member, without the line end.
std::string MemberLine(const char* verb, const std::string& name);

} // namespace zorunzip
