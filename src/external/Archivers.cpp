#include "external/Archivers.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "external/ArchiverRunner.h"
#include "external/WorkDirGuard.h"
#include "external/ZipDirectory.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace zor {

const UnpackerRow UnpackerTable[ArchiveTypeCount] = {
    {Key::UnZipper, {0x50, 0x4B}, 0, 2},
    {Key::UnArjer, {0x60, 0xEA}, 0, 2},
    {Key::UnLhaer, {0x6C, 0x68}, 3, 2},
    {Key::UnZooer, {0x5A, 0x4F, 0x4F}, 0, 3},
    // The marker byte; the method byte after it is checked by IsArcMethod.
    {Key::UnArcer, {0x1A}, 0, 1},
};

const PackerRow PackerTable[ArchiveTypeCount] = {
    {Key::Zipper}, {Key::Arjer}, {Key::Lhaer}, {Key::Zooer}, {Key::Arcer},
};

namespace {

constexpr std::size_t HeadSize = 64;

// The file's first bytes; false when it has fewer or cannot be read.
bool ReadHead(const std::string& path, std::uint8_t (&head)[HeadSize]) {
    std::string reason;
    const int fd = OpenRegularFile(path, reason);
    if (fd < 0) {
        return false;
    }
    const std::size_t got = ReadFully(fd, reinterpret_cast<char*>(head), HeadSize);
    ::close(fd);
    return got == HeadSize;
}

// An ARC member may be stored (2), packed (3), squeezed (4), crunched (5 to 8) or squashed
// (9); `arc a` itself stores small members, so matching only crunched (8) would refuse our
// own reply packets. 1 is the old stored form; 0 ends an empty archive.
bool IsArcMethod(std::uint8_t method) {
    return method >= 1 && method <= 9;
}

int MatchSignature(const std::uint8_t (&head)[HeadSize]) {
    for (int type = 0; type < ArchiveTypeCount; ++type) {
        const UnpackerRow& row = UnpackerTable[type];
        if (std::memcmp(head + row.offset, row.signature, row.length) == 0 &&
            (type != ArchiveArc || IsArcMethod(head[1]))) {
            return type;
        }
    }
    return -1;
}

// Shows the message that fits a runner result. -2 needs none: the runner has already asked
// the user about the archiver's exit code.
void ReportRunResult(WindowHandle owner, int result, Text notFoundId, Text internalId,
                     Text codeId) {
    if (result == 2 || result == 3) {
        ShowMessage(owner, notFoundId, WarningStyle);
    } else if (result == -1) {
        ShowMessage(owner, internalId, WarningStyle);
    } else if (result != 0 && result != -2) {
        ShowMessage(owner, codeId, WarningStyle, result);
    }
}

constexpr const char* kUnpackTitle = "Unpack QWK Packet";

// What an unpack runs, and where.
struct UnpackPlan {
    std::string command;
    std::string packet; // absolute: the archiver runs in the staging folder
    std::string staging;
    std::string reason;             // why the packet cannot be read
    std::uint64_t messagesSize = 0; // of a MESSAGES.DAT too large to read
};

// zorunzip refuses a member larger than the readers hold, and a packet without its
// MESSAGES.DAT would be named a packet without one: its size is told before unpacking.
std::uint64_t OversizeMessagesFile(const std::string& packetPath, const std::string& command,
                                   int type) {
    const std::string program = command.substr(0, command.find(' '));
    if (type != ArchiveZip || fs::path(program).filename() != "zorunzip") {
        return 0;
    }
    const std::uint64_t size = LargestZipMember(packetPath, "MESSAGES.DAT").value_or(0);
    return size > MaxMessagesFileSize ? size : 0;
}

// Every step before the archiver runs. 0, or the failing step's code: -43 the packet cannot
// be read, -42 it is not recognised, -44 its MESSAGES.DAT is too large, -1 no staging folder.
int PlanUnpack(const std::string& packetPath, const std::string& workDir, UnpackPlan& plan,
               int& type) {
    if (!CanReadRegularFile(packetPath, plan.reason)) {
        return -43;
    }
    if (DetectPacketType(packetPath, plan.command, type) != 0) {
        return -42;
    }
    plan.messagesSize = OversizeMessagesFile(packetPath, plan.command, type);
    if (plan.messagesSize != 0) {
        return -44;
    }
    // The archiver runs inside a private staging folder, so that whatever paths or links
    // its members carry, nothing but plain files reaches the work directory.
    plan.staging = CreateStagingDir(workDir);
    if (plan.staging.empty()) {
        return -1;
    }
    std::error_code ec;
    plan.packet = fs::absolute(packetPath, ec).string();
    return 0;
}

void ReportPlanFailure(WindowHandle owner, const std::string& packetPath, const UnpackPlan& plan,
                       int code) {
    if (code == -43) {
        // A file that cannot be read is no unknown archive: say so, with the system's reason.
        ShowMessage(owner, Text::PacketUnreadable, WarningStyle, packetPath.c_str(),
                    plan.reason.c_str());
    } else if (code == -44) {
        ShowMessage(owner, Text::MessagesFileTooLarge, WarningStyle,
                    std::to_string(plan.messagesSize).c_str(),
                    std::to_string(MaxMessagesFileSize).c_str());
    } else {
        ShowMessage(owner, code == -42 ? Text::UnpackerUnknown : Text::UnpackInternalError,
                    WarningStyle);
    }
}

int EndUnpack(WindowHandle owner, const std::string& workDir, const std::string& staging,
              int result) {
    ConfineUnpack(workDir, staging);
    ReportRunResult(owner, result, Text::UnpackerNotFound, Text::UnpackInternalError,
                    Text::UnpackFailedWithCode);
    return result;
}

// Some packers (jlha) exit with 0 when they stored nothing, so a pack counts only when the
// REP exists and names the member: every family keeps member names uncompressed.
bool RepHoldsMember(const std::string& repPath, const std::string& memberName) {
    std::ifstream rep(repPath, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(rep), std::istreambuf_iterator<char>()};
    const auto caseless = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(bytes.begin(), bytes.end(), memberName.begin(), memberName.end(),
                       caseless) != bytes.end();
}

// A bare name that no packer can take for an option.
std::string MemberArgument(const std::string& name) {
    return name.starts_with('-') ? "./" + name : name;
}

} // namespace

int DetectPacketType(const std::string& packetPath, std::string& command, int& type) {
    std::uint8_t head[HeadSize];
    if (!ReadHead(packetPath, head)) {
        return -1;
    }
    const int found = MatchSignature(head);
    if (found < 0) {
        return -1;
    }
    const UnpackerRow& row = UnpackerTable[found];
    command = Query(row.command);
    type = found;
    return 0;
}

int GetPackCommand(std::string& command, unsigned type) {
    if (type >= ArchiveTypeCount) {
        return -1;
    }
    const PackerRow& row = PackerTable[type];
    command = Query(row.command);
    return 0;
}

int UnpackPacket(WindowHandle owner, const std::string& packetPath, const std::string& workDir,
                 int& type) {
    UnpackPlan plan;
    if (const int r = PlanUnpack(packetPath, workDir, plan, type); r != 0) {
        ReportPlanFailure(owner, packetPath, plan, r);
        return r;
    }
    const int result = RunArchiver(owner, plan.command, {plan.packet}, kUnpackTitle, plan.staging);
    return EndUnpack(owner, workDir, plan.staging, result);
}

StartedUnpack::~StartedUnpack() {
    run.reset();
    if (!staging.empty()) {
        std::error_code ec;
        fs::remove_all(staging, ec);
    }
}

std::unique_ptr<StartedUnpack> StartUnpack(const std::string& packetPath,
                                           const std::string& workDir) {
    auto unpack = std::make_unique<StartedUnpack>();
    UnpackPlan plan;
    if (PlanUnpack(packetPath, workDir, plan, unpack->type) != 0) {
        return nullptr;
    }
    unpack->packetPath = packetPath;
    unpack->workDir = workDir;
    unpack->staging = plan.staging;
    unpack->run = StartArchiver(plan.command, {plan.packet}, kUnpackTitle, plan.staging);
    return unpack->run ? std::move(unpack) : nullptr;
}

int FinishUnpack(WindowHandle owner, StartedUnpack& unpack, int& type) {
    type = unpack.type;
    const int result = FinishArchiver(owner, *unpack.run);
    // ConfineUnpack removes the staging folder.
    return EndUnpack(owner, unpack.workDir, std::exchange(unpack.staging, {}), result);
}

int PackReplies(WindowHandle owner, const std::string& repPath, const std::string& msgPath,
                unsigned type, const std::vector<std::string>& extraMembers) {
    std::string command;
    if (GetPackCommand(command, type) != 0) {
        ShowMessage(owner, Text::PackerUnknown, WarningStyle);
        return -1;
    }
    // Packing from the MSG file's own folder by its bare name stores BBSID.MSG, never a path.
    std::error_code ec;
    const fs::path msg = fs::absolute(msgPath, ec);
    const std::string rep = fs::absolute(repPath, ec).string();
    const std::string member = msg.filename().string();
    std::vector<std::string> paths{rep, MemberArgument(member)};
    for (const std::string& extra : extraMembers) {
        paths.push_back(MemberArgument(extra));
    }
    int result = RunArchiver(owner, command, paths, "Pack QWK Packet", msg.parent_path().string());
    if (result == 0 && !RepHoldsMember(rep, member)) {
        fs::remove(rep, ec);
        result = -1;
    }
    ReportRunResult(owner, result, Text::PackerNotFound, Text::PackInternalError,
                    Text::PackFailedWithCode);
    return result;
}

} // namespace zor
