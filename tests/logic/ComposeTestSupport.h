// Settings, a work directory and small packets for the reply-text tests.
#pragma once

#include "core/RawSettings.h"
#include "core/Settings.h"
#include "packet/Packet.h"
#include "support/MessageRecorder.h"
#include "support/PacketBuilder.h"
#include "support/TempHome.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>

namespace zor::test {

// A fresh program directory with its own settings file; message boxes are recorded.
class ComposeTest : public ::testing::Test {
protected:
    ComposeTest() { OpenSettings(m_home.Dir() + "ZORMAIL.INI"); }
    ~ComposeTest() override { CloseSettings(); }

    static void SetToggles(std::uint32_t bits) { WriteIntOption("Toggles", std::int32_t(bits)); }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempHome m_home;
    MessageRecorder m_recorder;
};

} // namespace zor::test
