// The file name that `unzip -o -j` (UnZip 6.00 as Debian builds it) gives a ZIP member.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorunzip {

// The host numbers of the ZIP "version made by" field that decide how a name is read.
constexpr std::uint8_t HostFat = 0;
constexpr std::uint8_t HostHpfs = 6;

struct FlatName {
    std::string name;         // the name to write; empty when refused or a folder
    bool folder = false;      // a folder entry: skipped without a word
    bool refused = false;     // empty, "." or ".." once flattened
    bool backslashes = false; // a DOS name whose "\" were taken for folder separators
};

// `raw` is the central directory's name as stored, or the UTF-8 name of a valid Info-ZIP
// Unicode Path field (0x7075), which unzip prefers too. `utf8`: the name is marked UTF-8
// (bit 11, or it came from that field) and is kept as it is. Other names from FAT and HPFS
// hosts are OEM text that unzip turns into ISO-8859-1 bytes (not UTF-8), and so do we;
// other hosts' names are kept as bytes. Unlike unzip, a FAT name marked UTF-8 by bit 11 is
// not converted (unzip garbles it), and the host version is not looked at (unzip converts
// NTFS names of "version made by" 5.0, and not FAT names of 2.5, 2.6 and 4.0 that carry
// Unix attributes; libzip does not tell that version). Then
// "\" of a DOS name without "/" separates folders, the folders are dropped, control bytes,
// DEL and 0xFF are dropped, and a VMS version (";" and digits at the end) is cut off.
FlatName FlattenName(std::string_view raw, std::uint8_t host, bool utf8);

// The ISO-8859-1 byte UnZip writes for an OEM (code page 850/437) byte; 0xFF for 0x98, which
// the control filter then drops.
unsigned char OemToIso(unsigned char oem);

} // namespace zorunzip
