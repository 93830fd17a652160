// The rules of the open-packet dialog that need no window: where it starts and with which
// pattern, what its packet and directory lists hold, and how it deletes and renames packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// The dialog's request, kept for the whole run.
struct PacketRequest {
    std::string fullFile; // the starting directory and pattern; the chosen file after Open
    std::string pattern;  // at most 255 characters
    bool used = false;    // set by the first successful Open
};

// Sets the full-file text and the pattern for the next showing of the dialog: from
// "Qwk Mail Path" until a packet was opened, afterwards the last packet's directory.
void PreparePacketRequest(PacketRequest& request);
// The absolute directory, ending in "/", of the full-file text; the current directory when
// that one does not exist.
std::string StartingDirectory(const PacketRequest& request);
// Open: the chosen file becomes the full-file text.
void AcceptPacketChoice(PacketRequest& request, const std::string& path);

// True when `path` names an existing regular file: what Open and a dropped file accept.
bool IsPacketFileAvailable(const std::string& path);

struct PacketFileInfo {
    std::string name;
    std::int64_t size = 0;
    std::int64_t modified = 0; // last write, seconds since the epoch
};

// The plain files of `dir` matching `pattern` without regard to letter case, each once; the
// pattern may be a list separated by ';' ("*.Q??;*.SU?"). A file whose information cannot
// be read is left out.
std::vector<PacketFileInfo> ListPacketDirectory(const std::string& dir, const std::string& pattern);
// byDate: newest first (equal times by name); otherwise by name in ascending byte order.
void SortPacketFiles(std::vector<PacketFileInfo>& files, bool byDate);
// "%dK", the size divided by 1024 and rounded down.
std::string FormatPacketSize(std::int64_t size);
// The local date and time of a last write in the national forms.
std::string FormatPacketDate(std::int64_t modified);
std::string FormatPacketTime(std::int64_t modified);

// The directory list: the root "/" and then one entry per directory down to `dir`.
std::vector<std::string> DirectoryEntries(const std::string& dir);
// Entries 0 to `index`, each followed by "/" unless it ends in one.
std::string DirectoryPath(const std::vector<std::string>& entries, std::size_t index);
// The names of the directories inside `dir` that are not hidden, sorted.
std::vector<std::string> ListSubdirectories(const std::string& dir);

// How long a new name may be on a file system of this type ("" when it cannot be queried):
// 12 where only 8.3 names are kept, else the platform's limit.
std::size_t MaxPacketNameLength(std::string_view fileSystem);
// Renames dir + oldName to dir + newName, never over an existing file and never out of
// `dir`; the reading state's side file follows. 0 on success, -1 when the file keeps its old
// name.
int RenamePacketFile(const std::string& dir, const std::string& oldName,
                     const std::string& newName);
// 0 when the file was deleted; its reading state's side file goes with it.
int DeletePacketFile(const std::string& path);

// "~Sort by Date" as the dialog opens: bit 0x00100000 of "Toggles", set while it is absent.
bool SortByDateAtStart();
// As the dialog closes: the bit follows the check box, written only when "Toggles" is
// stored and not 0 and the bit changes.
void StoreSortByDate(bool checked);

} // namespace zor
