// A private work directory for the fuzz targets, so that they need no program settings.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zor::fuzz {

inline const std::string& FuzzDir() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorfuzz-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    return dir;
}

inline void WriteFuzzFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream(FuzzDir() + "/" + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

} // namespace zor::fuzz
