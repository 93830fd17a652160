// The archiver table: which archiver made a packet, and the configured commands that unpack
// a packet into the work directory and pack the reply file into a REP packet.
#pragma once

#include "core/SettingKeys.h"
#include "external/ArchiverRunner.h"
#include "platform/WindowMessage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zor {

// Indexes both archiver tables, in the order recognition tries them.
enum ArchiveType : std::uint16_t {
    ArchiveZip = 0,
    ArchiveArj = 1,
    ArchiveLha = 2,
    ArchiveZoo = 3,
    ArchiveArc = 4,
    ArchiveTypeCount = 5,
};

// One row of the unpacker table: the setting of the command and the signature that
// recognises the family (its bytes, their offset in the file and their count).
struct UnpackerRow {
    const TextSetting& command;
    std::uint8_t signature[16];
    std::uint16_t offset;
    std::uint16_t length;
};

// One row of the packer table: the setting of the command.
struct PackerRow {
    const TextSetting& command;
};

extern const UnpackerRow UnpackerTable[ArchiveTypeCount];
extern const PackerRow PackerTable[ArchiveTypeCount];

// 0 and the configured unpack command and type of the packet, or -1 (outputs untouched).
int DetectPacketType(const std::string& packetPath, std::string& command, int& type);
// 0 and the configured pack command of `type`, or -1 for a type of 5 or more.
int GetPackCommand(std::string& command, unsigned type);

// Unpacks the packet into `workDir` (only plain files directly inside it survive). 0, or the
// code of the failure after its message was shown (-42: not recognised, -43: the file cannot
// be read, -44: zorunzip would refuse its MESSAGES.DAT as too large).
int UnpackPacket(WindowHandle owner, const std::string& packetPath, const std::string& workDir,
                 int& type);
// An unpack begun before anything asked for it (StartUnpack), for FinishUnpack. Destroyed
// unfinished, it ends the archiver and removes what it unpacked.
struct StartedUnpack {
    StartedUnpack() = default;
    StartedUnpack(const StartedUnpack&) = delete;
    StartedUnpack& operator=(const StartedUnpack&) = delete;
    ~StartedUnpack();

    std::string packetPath; // as given to StartUnpack
    std::string workDir;
    std::string staging;
    int type = 0;
    std::unique_ptr<StartedArchiver> run;
};

// Starts unpacking as UnpackPacket would, quietly and with no window to show it. nullptr when
// the packet cannot be read or recognised or its archiver cannot start: UnpackPacket then
// meets the fault and reports it.
std::unique_ptr<StartedUnpack> StartUnpack(const std::string& packetPath,
                                           const std::string& workDir);
// UnpackPacket for an unpack that StartUnpack began, `owner` owning its dialog and messages.
int FinishUnpack(WindowHandle owner, StartedUnpack& unpack, int& type);
// Packs `msgPath`, and the files named `extraMembers` in its folder, into `repPath` with the
// archiver of `type`. 0, or the failure's code after its message was shown.
int PackReplies(WindowHandle owner, const std::string& repPath, const std::string& msgPath,
                unsigned type, const std::vector<std::string>& extraMembers = {});

} // namespace zor
