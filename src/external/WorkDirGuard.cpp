#include "external/WorkDirGuard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace zor {

namespace {

std::string Folded(const std::string& name) {
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folded;
}

// A plain file that nothing else shares: regular (not followed through a link) and with
// one name only, so moving it cannot expose a file that lives elsewhere.
bool IsPlainFile(const fs::path& path, struct stat& info) {
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

// The regular files below `root`, shallower first, then by name; links are never followed.
std::vector<fs::path> CollectFiles(const fs::path& root) {
    std::vector<fs::path> level{root};
    std::vector<fs::path> files;
    while (!level.empty()) {
        std::vector<fs::path> here;
        std::vector<fs::path> next;
        for (const fs::path& dir : level) {
            // Archives may restore a folder as 0500 or 0000; we must read it and move out of it.
            ::chmod(dir.c_str(), 0700);
            std::error_code ec;
            for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
                const fs::file_status status = entry.symlink_status(ec);
                if (fs::is_directory(status)) {
                    next.push_back(entry.path());
                } else if (fs::is_regular_file(status)) {
                    here.push_back(entry.path());
                }
            }
        }
        std::sort(here.begin(), here.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
        files.insert(files.end(), here.begin(), here.end());
        std::sort(next.begin(), next.end());
        level = std::move(next);
    }
    return files;
}

// The work directory's entries by folded name, so that a member replaces an existing file
// whatever its letter case; listed once for the whole unpack.
class WorkDirNames {
public:
    explicit WorkDirNames(const fs::path& workDir) {
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(workDir, ec)) {
            const std::string name = entry.path().filename().string();
            m_names.emplace(Folded(name), name);
        }
    }
    // The existing entry for `name`, or `name` itself, which is then recorded.
    std::string Take(const std::string& name) {
        return m_names.emplace(Folded(name), name).first->second;
    }

private:
    std::unordered_map<std::string, std::string> m_names;
};

bool MoveUp(const fs::path& file, const fs::path& workDir, WorkDirNames& names) {
    struct stat info;
    const std::string name = file.filename().string();
    if (name.empty() || name == "." || name == ".." || !IsPlainFile(file, info)) {
        return false;
    }
    // rename never follows a link at the target, and cannot replace a folder.
    const fs::path target = workDir / names.Take(name);
    if (::rename(file.c_str(), target.c_str()) != 0) {
        return false;
    }
    // Archive modes may deny the reader, or carry execute and set-id bits it never needs.
    const mode_t mode = (info.st_mode & 0644) | 0600;
    if ((info.st_mode & 07777) != mode) {
        ::chmod(target.c_str(), mode);
    }
    return true;
}

// Leaves only plain files directly inside the work directory.
void SweepWorkDir(const fs::path& workDir) {
    std::error_code ec;
    std::vector<fs::path> strays;
    for (const fs::directory_entry& entry : fs::directory_iterator(workDir, ec)) {
        struct stat info;
        if (!IsPlainFile(entry.path(), info)) {
            strays.push_back(entry.path());
        }
    }
    for (const fs::path& stray : strays) {
        fs::remove_all(stray, ec); // never follows links
    }
}

} // namespace

std::string CreateStagingDir(const std::string& workDir) {
    std::string pattern = (fs::path(workDir) / ".unpack-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

int ConfineUnpack(const std::string& workDir, const std::string& stagingDir) {
    const fs::path work(workDir);
    WorkDirNames names(work);
    std::unordered_set<std::string> taken;
    int moved = 0;
    for (const fs::path& file : CollectFiles(stagingDir)) {
        const std::string folded = Folded(file.filename().string());
        if (taken.count(folded) == 0 && MoveUp(file, work, names)) {
            taken.insert(folded);
            ++moved;
        }
    }
    std::error_code ec;
    fs::remove_all(stagingDir, ec);
    SweepWorkDir(work);
    return moved;
}

} // namespace zor
