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

private:
    std::string m_path;
};

} // namespace zor::test
