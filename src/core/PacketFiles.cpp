/*
 * Finds and lists regular files in a directory without regard to letter case. FindPacketFile tries
 * the exact name before scanning, and ListPacketFiles filters the scan by a pattern; nothing is
 * cached between calls.
 */
#include "core/PacketFiles.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <strings.h>

namespace fs = std::filesystem;

namespace zor {

namespace {

std::vector<std::string> PlainFileNames(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so an entry whose type cannot be read is skipped without ending
        // the scan.
        std::error_code typeError;
        if (it->is_regular_file(typeError)) {
            names.push_back(it->path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::string FindPacketFile(const std::string& dir, std::string_view name) {
    // Names come from the packet: one that is a path could reach outside `dir`.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return {};
    }
    const std::string wanted(name);
    std::error_code ec;
    const fs::path exact = fs::path(dir) / wanted;
    if (fs::is_regular_file(exact, ec)) {
        return exact.string();
    }
    // The names are sorted, so the choice does not depend on directory order: for "control.dat",
    // CONTROL.DAT is taken before Control.dat.
    for (const std::string& candidate : PlainFileNames(dir)) {
        if (strcasecmp(candidate.c_str(), wanted.c_str()) == 0) {
            return (fs::path(dir) / candidate).string();
        }
    }
    return {};
}

std::vector<std::string> ListPacketFiles(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> names = PlainFileNames(dir);
    std::erase_if(names, [&](const std::string& name) {
        // Any non-zero result, a pattern error included, drops the name.
        return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0;
    });
    return names;
}

} // namespace zor
