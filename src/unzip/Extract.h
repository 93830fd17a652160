// Writes the members of a ZIP archive flat into one folder, as `unzip -o -j` does, through
// libzip (the container, members read raw) and ISA-L (inflating piece by piece, so that
// memory stays the same whatever a member's size).
#pragma once

#include "MemberName.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <unistd.h>
#include <zip.h>

namespace zorunzip {

class Archive;

// The exit codes, unzip's where unzip has one.
enum ExitCode : int {
    ExitOk = 0,         // every member written
    ExitRefused = 1,    // one or more members refused, each named on the error lines
    ExitDamaged = 3,    // the archive's directory cannot be read
    ExitNoMemory = 4,   // a buffer could not be had
    ExitNotZip = 9,     // no such file, or not a ZIP archive
    ExitUsage = 10,     // unknown option or no archive named
    ExitHandOff = 11,   // never an exit code of ours: `unzip` is to take over
    ExitBomb = 12,      // members overlap (a zip bomb): nothing written
    ExitWriteError = 50 // a member could not be written for a full disk (or quota)
};

// The largest member written: 2^31 - 1 bytes, what the packet readers can hold.
constexpr std::uint64_t MaxMemberSize = 0x7FFFFFFF;

// A member's bytes go through memory in pieces of this size, whatever the member's size.
constexpr std::size_t PieceSize = 1u << 20;

struct Output {
    std::function<void(const std::string&)> line;  // "  inflating: NAME" and the like
    std::function<void(const std::string&)> error; // refusals and warnings
    std::string archiveName;                       // as named in the lines and warnings
    bool lines = true;                             // false for -q
    bool warnings = true;                          // false for -qq
    bool handOff = true; // false: members of other methods are refused, not handed to unzip
    // Writes a member's bytes into its file; tests put a failing write here.
    ssize_t (*write)(int fd, const void* data, std::size_t size) = ::write;
};

// What the rules say of a member before its bytes are read, whoever unpacks it.
struct Verdict {
    zip_stat_t st{};
    FlatName flat;       // the name to write, or a folder, or a refused name
    std::string shown;   // the name in the lines
    std::string refusal; // why it may not be written; empty when it may
};
Verdict JudgeMember(zip_t* archive, zip_uint64_t index);

// Writes every member of `archive` into the folder `dirFd`, after "Archive:  NAME". Refuses
// the whole archive (ExitBomb) when members overlap; returns ExitHandOff, before writing
// anything, when a member uses a method other than stored or deflated; otherwise the exit
// code.
int ExtractMembers(Archive& archive, int dirFd, const Output& out);

// Opens the archive in memory and extracts it into `dirFd` (for the fuzz target and tests).
int ExtractBuffer(const void* data, std::size_t size, int dirFd, const Output& out);

// The exit code and the text for a libzip error at opening.
int OpenErrorCode(int zipError);
std::string OpenErrorText(int zipError);

// "%8sing: %-22s  " as unzip prints a member, without the line end.
std::string MemberLine(const char* verb, const std::string& name);

// A name as it may be shown: control bytes as ^X, as unzip shows them.
std::string Printable(std::string_view raw);

// Creates an entry of a fresh name ".zorunzip-PID-N" + `suffix` through `make`, which
// returns -1 with errno when it fails; EEXIST tries the next name. The name is left in
// `name`; the result is make's.
int MakeFresh(std::string& name, const char* suffix, const std::function<int(const char*)>& make);

// unzip's errorlevel 50 says the disk is full; any other failure refuses the member.
bool IsDiskFull(int error);

// The texts of the refusals for a CRC or a size that does not match the member's.
std::string BadCrc(std::uint32_t crc, std::uint32_t expected);
std::string WrongSize(std::uint64_t size, std::uint64_t expected);

} // namespace zorunzip
