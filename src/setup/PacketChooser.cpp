/*
 * Does the file work behind choosing a mail packet, without any widgets. A request is first
 * prepared into a directory plus pattern, from which the starting directory is taken and its files
 * are listed, sorted and formatted. Accepting a choice puts the chosen path in the request, and
 * the next preparation turns it back into directory plus pattern. Renaming and deleting treat a
 * packet and its reading state file as a pair, with the packet always handled first.
 */
#include "setup/PacketChooser.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "packet/ReadingState.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zor {

namespace {

constexpr std::size_t kMaxPattern = 255;
constexpr std::string_view kDefaultPattern = "*.Q??";

// The text up to and including its last "/", or "" without one.
std::string DirectoryPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CurrentDirectory() {
    std::error_code ec;
    return WithSlash(fs::current_path(ec).string());
}

std::tm LocalTime(std::int64_t modified) {
    const auto seconds = static_cast<std::time_t>(modified);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// Without a slash, and not "." or "..", a name cannot lead out of the directory it is appended to.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// lstat does not follow links, so even a link whose target is gone counts as an existing name.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// rename() would silently replace a packet that has the new name.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only these two errors mean that the call or its flag is unsupported. Others, such as EEXIST
    // for a name already taken, are final.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without RENAME_NOREPLACE.
    return !Exists(to) && ::rename(from.c_str(), to.c_str()) == 0;
}

// The reading state kept beside a packet goes with it; one that a packet of the new name
// left behind must not pass to this one.
void MoveStateSideFile(const std::string& from, const std::string& to) {
    const std::string target = StateSidePath(to);
    // ENOENT means the packet had no state file to move. After any other error the target is left
    // alone.
    if (::rename(StateSidePath(from).c_str(), target.c_str()) != 0 && errno == ENOENT) {
        ::unlink(target.c_str());
    }
}

} // namespace

void PreparePacketRequest(PacketRequest& request) {
    if (request.used) {
        request.fullFile = DirectoryPart(request.fullFile) + request.pattern;
        return;
    }
    std::string text = Query(Key::QwkMailPath);
    const std::size_t slash = text.rfind('/');
    if (slash != std::string::npos && slash + 1 < text.size() && !IsDirectory(text)) {
        request.pattern = text.substr(slash + 1, kMaxPattern);
        request.fullFile = std::move(text);
        return;
    }
    request.pattern = kDefaultPattern;
    request.fullFile = WithSlash(std::move(text)) + request.pattern;
}

// A relative directory is resolved against the current one, which is also the fallback when the
// result is not an existing directory. Normalizing works on the text alone and does not resolve
// links.
std::string StartingDirectory(const PacketRequest& request) {
    std::string dir = DirectoryPart(request.fullFile);
    if (dir.empty()) {
        dir = "./";
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(dir, ec).lexically_normal();
    if (ec || !IsDirectory(absolute.string())) {
        return CurrentDirectory();
    }
    return WithSlash(absolute.string());
}

void AcceptPacketChoice(PacketRequest& request, const std::string& path) {
    request.used = true;
    request.fullFile = path;
}

bool IsPacketFileAvailable(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::vector<PacketFileInfo> ListPacketDirectory(const std::string& dir,
                                                const std::string& pattern) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= pattern.size();) {
        const std::size_t end = std::min(pattern.find(';', at), pattern.size());
        if (end > at) {
            std::ranges::move(ListPacketFiles(dir, pattern.substr(at, end - at)),
                              std::back_inserter(names));
        }
        at = end + 1;
    }
    // A file may match several patterns. Sorting puts equal names side by side, which unique needs
    // to remove them.
    std::ranges::sort(names);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<PacketFileInfo> files;
    for (std::string& name : names) {
        struct stat info {};
        // A file that vanished after the listing, or a link without a target, is left out.
        if (::stat((fs::path(dir) / name).c_str(), &info) != 0) {
            continue;
        }
        files.push_back({std::move(name), static_cast<std::int64_t>(info.st_size),
                         static_cast<std::int64_t>(info.st_mtime)});
    }
    return files;
}

void SortPacketFiles(std::vector<PacketFileInfo>& files, bool byDate) {
    // std::string compares its bytes as unsigned char.
    std::sort(files.begin(), files.end(),
              [byDate](const PacketFileInfo& a, const PacketFileInfo& b) {
                  // Files with equal times fall through to the name, which keeps their order
                  // definite.
                  if (byDate && a.modified != b.modified) {
                      return a.modified > b.modified;
                  }
                  return a.name < b.name;
              });
}

// Rounds down, so 1536 bytes show as "1K" and anything under 1024 as "0K".
std::string FormatPacketSize(std::int64_t size) {
    return std::to_string(size / 1024) + "K";
}

std::string FormatPacketDate(std::int64_t modified) {
    const std::tm local = LocalTime(modified);
    // tm_mon counts from 0 and tm_year from 1900: the values 2, 5 and 95 give "3-5-1995" for
    // FormatNationalDate to rearrange.
    return FormatNationalDate(std::to_string(local.tm_mon + 1) + "-" +
                              std::to_string(local.tm_mday) + "-" +
                              std::to_string(local.tm_year + 1900));
}

std::string FormatPacketTime(std::int64_t modified) {
    const std::tm local = LocalTime(modified);
    return FormatNationalTime(std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min) +
                              ":" + std::to_string(local.tm_sec));
}

// "/home/mail/" becomes "/", "home", "mail"; empty parts between slashes are dropped.
// DirectoryPath reverses this, so index 1 gives "/home/".
std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> entries{"/"};
    std::size_t start = 0;
    while (start < dir.size()) {
        const std::size_t end = std::min(dir.find('/', start), dir.size());
        if (end > start) {
            entries.push_back(dir.substr(start, end - start));
        }
        start = end + 1;
    }
    return entries;
}

std::string DirectoryPath(const std::vector<std::string>& entries, std::size_t index) {
    std::string path;
    // An index past the end yields the full path.
    for (std::size_t i = 0; i <= index && i < entries.size(); ++i) {
        path = WithSlash(path + entries[i]);
    }
    return path;
}

std::vector<std::string> ListSubdirectories(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // An unreadable directory gives an empty list, and an error midway ends the loop with the
    // names found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        // Names starting with a dot are hidden. A link to a directory is listed too, and a failed
        // type check skips just that entry because it has its own error code.
        if (name.front() != '.' && it->is_directory(typeError)) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t MaxPacketNameLength(std::string_view fileSystem) {
    const std::string type(fileSystem);
    // An unknown file system gets the strict limit as well: eight characters, a dot and three
    // more.
    if (type.empty() || strcasecmp(type.c_str(), "fat") == 0 ||
        strcasecmp(type.c_str(), "msdos") == 0) {
        return 12;
    }
    return NAME_MAX;
}

// Renaming a file to its own name also returns -1, because the target already exists.
int RenamePacketFile(const std::string& dir, const std::string& oldName,
                     const std::string& newName) {
    if (!IsPlainName(oldName) || !IsPlainName(newName)) {
        return -1;
    }
    const std::string from = WithSlash(dir) + oldName;
    const std::string to = WithSlash(dir) + newName;
    if (!RenameWithoutReplacing(from, to)) {
        return -1;
    }
    MoveStateSideFile(from, to);
    return 0;
}

int DeletePacketFile(const std::string& path) {
    // The state file goes only after the packet is gone, so a failed deletion keeps the reading
    // state. Failing to remove the state file does not change the result.
    if (::unlink(path.c_str()) != 0) {
        return -1;
    }
    ::unlink(StateSidePath(path).c_str());
    return 0;
}

bool SortByDateAtStart() {
    return IsToggleSet(Toggle::SortByDate);
}

void StoreSortByDate(bool checked) {
    const auto toggles = QueryStoredBits(Key::Toggles);
    if (toggles == 0 || ((toggles & Toggle::SortByDate) != 0) == checked) {
        return;
    }
    SetToggle(Toggle::SortByDate, checked);
}

} // namespace zor
