// A program folder of its own for each archiver test: <root>/home is $ZORHOME with its
// settings file open, and every message shown is recorded.
#pragma once

#include "core/Paths.h"
#include "core/Settings.h"
#include "platform/ChildProcesses.h"
#include "support/MessageRecorder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace zor::test {

namespace fs = std::filesystem;

class ArchiverFixture : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zor-archivers-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the string itself, so the pattern holds the real
        // folder name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_home = m_root / "home";
        fs::create_directories(m_home);
        ::setenv("ZORHOME", m_home.c_str(), 1);
        // ZORHOME has to be set before this point, or the paths would not be set up for the test's
        // own home folder.
        InitPaths();
        OpenSettings((m_home / "ZORMAIL.INI").string());
        m_workDir = GetWorkDir();
    }

    void TearDown() override {
        CloseSettings();
        std::error_code ec;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        fs::remove_all(m_root, ec);
    }

    std::vector<Text> Shown() const { return m_messages.Texts(); }
    // Call this only after a message was shown, since back() on an empty list is undefined.
    MessageBoxRequest LastShown() const { return m_messages.Requests().back(); }

    static std::string Slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The names directly inside `dir`.
    static std::vector<std::string> Names(const fs::path& dir) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator has no fixed order, so sorting is what lets tests compare names
        // with ElementsAre.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_root;
    fs::path m_home;
    std::string m_workDir;

private:
    // As a member it exists before SetUp and outlives TearDown, so messages shown in either are
    // recorded too.
    MessageRecorder m_messages;
};

} // namespace zor::test
