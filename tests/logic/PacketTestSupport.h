// Builders of small packets for the packet reader tests.
#pragma once

#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "packet/Packet.h"
#include "platform/MessageBox.h"
#include "support/MessageRecorder.h"
#include "support/TempHome.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zor::test {

// A raw QWK header block; `blocks` is the text of the block count field.
struct RawHeaderFields {
    char status = ' ';
    std::string number = "1";
    std::string to = "ALL";
    std::string from = "SYSOP";
    std::string subject = "Hello";
    std::string blocks = "2";
    std::uint16_t conference = 0;
    std::uint8_t last = ' ';
    std::uint8_t active = 0xE1;
    std::string time = "10:30";
};

inline void PutField(std::string& block, std::size_t at, std::size_t width,
                     const std::string& text) {
    block.replace(at, width,
                  text.substr(0, width) + std::string(width - std::min(width, text.size()), ' '));
}

inline std::string RawHeader(const RawHeaderFields& fields) {
    std::string block(BlockSize, ' ');
    block[0] = fields.status;
    PutField(block, 1, 7, fields.number);
    PutField(block, 8, 8, "01-02-26");
    PutField(block, 16, 5, fields.time);
    PutField(block, 21, 25, fields.to);
    PutField(block, 46, 25, fields.from);
    PutField(block, 71, 25, fields.subject);
    PutField(block, 108, 8, "0");
    PutField(block, 116, 6, fields.blocks);
    block[122] = static_cast<char>(fields.active);
    block[123] = static_cast<char>(fields.conference & 0xFF);
    block[124] = static_cast<char>(fields.conference >> 8);
    block[125] = 0;
    block[126] = 0;
    block[127] = static_cast<char>(fields.last);
    return block;
}

// A text block of the message body.
inline std::string TextBlock(const std::string& text = "Body") {
    std::string block(BlockSize, ' ');
    block.replace(0, std::min(text.size(), BlockSize), text.substr(0, BlockSize));
    return block;
}

inline std::string FirstBlock() {
    return TextBlock("Produced by a test");
}

// One NDX record for the 0-based block number, in MBF.
inline std::string NdxRecord(std::int32_t block, std::uint8_t conference = 0) {
    std::uint32_t value = static_cast<std::uint32_t>(block + 1);
    int exponent = 152;
    while (value >= 0x1000000u) {
        value >>= 1;
        ++exponent;
    }
    while (value != 0 && value < 0x800000u) {
        value <<= 1;
        --exponent;
    }
    std::string record(5, '\0');
    record[0] = static_cast<char>(value & 0xFF);
    record[1] = static_cast<char>((value >> 8) & 0xFF);
    record[2] = static_cast<char>((value >> 16) & 0x7F);
    record[3] = static_cast<char>(value == 0 ? 0 : exponent);
    record[4] = static_cast<char>(conference);
    return record;
}

inline MessageImage Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A member of a ZIP file as unzip reads it; empty when unzip fails.
inline std::string UnzippedMember(const std::filesystem::path& zip, const std::string& member) {
    const std::string command = "unzip -p '" + zip.string() + "' " + member;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string file;
    char buffer[4096];
    for (std::size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        file.append(buffer, n);
    }
    if (pipe == nullptr || ::pclose(pipe) != 0) {
        return {};
    }
    return file;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// CONTROL.DAT for the user DEMO USER with the given conferences (number, name).
inline std::string ControlText(const std::vector<std::pair<int, std::string>>& conferences) {
    std::string text = "Test BBS\r\nTown\r\n555-1234\r\nSysop\r\n0,TESTBBS\r\n"
                       "01-02-2026,10:30:00\r\nDEMO USER\r\n\r\n0\r\n" +
                       std::to_string(conferences.size()) + "\r\n" +
                       std::to_string(int(conferences.size()) - 1) + "\r\n";
    for (const auto& [number, name] : conferences) {
        text += std::to_string(number) + "\r\n" + name + "\r\n";
    }
    return text + "WELCOME\r\nNEWS\r\nGOODBYE\r\n";
}

// A temporary program directory with settings and a recording message-box hook; packets
// are opened by resuming the files put into the work directory.
class PacketHome {
public:
    PacketHome() {
        OpenSettings(m_home.Dir() + "ZORMAIL.INI");
        // Closing a packet with requests packs replies: never into the test's folder.
        WriteStringOption("Reply Path", m_home.Dir());
    }
    ~PacketHome() { CloseSettings(); }

    std::filesystem::path WorkDir() const { return GetWorkDir(); }
    void Put(const std::string& name, const std::string& bytes) const {
        WriteFile(WorkDir() / name, bytes);
    }
    void CopyFrom(const std::filesystem::path& folder) const {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::filesystem::copy_file(entry.path(), WorkDir() / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::permissions(WorkDir() / entry.path().filename(),
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);
        }
    }
    int Open(std::unique_ptr<Packet>& packet, const std::string& lastPacket = "/tmp/TEST.QWK") {
        WriteStringOption("Last-Pkt", lastPacket);
        return OpenPacket(nullptr, "", packet);
    }

    // What every later message box answers (0: its default answer).
    void Answer(int answer) { m_recorder.SetAnswer(answer); }
    // The message boxes shown so far.
    std::vector<MessageBoxRequest> Messages() const { return m_recorder.Requests(); }

private:
    TempHome m_home;
    MessageRecorder m_recorder;
};

} // namespace zor::test
