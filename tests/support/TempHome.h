// A fresh program directory for one test: $ZORHOME points at a new temporary folder, which
// is removed afterwards.
#pragma once

#include "core/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zor::test {

class TempHome {
public:
    TempHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorhome-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
        ::setenv("ZORHOME", m_path.c_str(), 1);
        InitPaths();
    }
    ~TempHome() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The program directory, ending in "/".
    std::string Dir() const { return m_path + "/"; }
    // The same without the "/".
    const std::string& Path() const { return m_path; }

    // A writable copy of `source` in the program directory, named `name`; empty when it
    // cannot be made. Packets the test opens get their reading state saved onto them, which
    // must not reach the file that every test shares.
    std::string CopyIn(const std::string& source, const std::string& name) const {
        namespace fs = std::filesystem;
        const std::string copy = Dir() + name;
        std::error_code ec;
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, ec);
        return ec ? std::string() : copy;
    }

private:
    std::string m_path;
};

} // namespace zor::test
