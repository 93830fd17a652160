// The input is a ZIP archive; zorunzip's extraction writes its members into a private
// temporary folder, which is emptied after every input and removed at exit. Whatever the
// input, only plain files of at most 2^31 - 1 bytes may appear there.
#include "unzip/Extract.h"

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A plain array, so that it outlives every static destructor the exit handler may follow.
char g_folder[4096];

const char* Folder() {
    if (g_folder[0] == '\0') {
        const std::string pattern =
            (std::filesystem::temp_directory_path() / "zorfuzz-unzip-XXXXXX").string();
        if (pattern.size() >= sizeof g_folder) {
            std::abort();
        }
        pattern.copy(g_folder, pattern.size());
        if (::mkdtemp(g_folder) == nullptr) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_folder, ec);
        });
    }
    return g_folder;
}

// Checks and removes everything the input left in the folder.
void Empty(int dirFd) {
    DIR* dir = ::fdopendir(::dup(dirFd));
    if (dir == nullptr) {
        std::abort();
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_size > std::int64_t(zorunzip::MaxMemberSize) ||
            name.find('/') != std::string::npos) {
            std::abort(); // a link, a folder or a device: never
        }
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(dir);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int dirFd = ::open(Folder(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        std::abort();
    }
    zorunzip::Output out;
    out.line = [](const std::string&) {};
    out.error = [](const std::string&) {};
    out.archiveName = "fuzz.zip";
    // Twice: as zorunzip first tries (other methods hand the archive to unzip, so nothing is
    // written), and as it goes on when unzip cannot be started.
    for (bool handOff : {true, false}) {
        out.handOff = handOff;
        zorunzip::ExtractBuffer(data, size, dirFd, out);
        Empty(dirFd);
    }
    return 0;
}
