/*
 * Runs installed unpackers on archives whose members aim outside the work directory, and checks
 * that nothing but plain files inside it results. The archive test takes a snapshot of the
 * surroundings, unpacks through the normal UnpackPacket path and compares afterwards. The guard
 * test skips the external programs: it fills a staging directory by hand and lets ConfineUnpack
 * move its content into the work directory.
 */
#include "ArchiverTestSupport.h"
#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "external/Archivers.h"
#include "external/ChildProcess.h"
#include "external/WorkDirGuard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace zor {
namespace {

using test::ArchiverFixture;
namespace fs = std::filesystem;

// Every entry directly in `dir` is a regular file with a single name.
void ExpectOnlyPlainFiles(const fs::path& dir) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        // lstat looks at the entry itself, where stat would follow a symbolic link and report its
        // target as a regular file. A link count above 1 means the file is also reachable under
        // another name. Subdirectories fail the check too, so the listing need not go deeper.
        struct stat info;
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_nlink == 1) << entry.path();
    }
}

// One archive with one command to unpack it; the key is the setting under which that command is
// stored.
struct Hostile {
    const char* archive;
    const char* key;
    const char* command;
    bool controlSurvives; // arc refuses such an archive as a whole
    friend void PrintTo(const Hostile& h, std::ostream* out) { *out << h.archive << h.command; }
};

class HostileArchiveTest : public ArchiverFixture, public testing::WithParamInterface<Hostile> {};

TEST_P(HostileArchiveTest, UnpackLeavesOnlyPlainFilesInsideTheWorkDirectory) {
    const Hostile hostile = GetParam();
    const std::string command = hostile.command;
    // The program is the text before the first blank, "unzip" for "unzip -o -j". A machine without
    // it skips the case instead of failing it.
    if (ResolveProgram(command.substr(0, command.find(' '))).empty()) {
        GTEST_SKIP() << hostile.command << " is not installed";
    }
    // The members aim at <root>/outside/victim.txt, <root>, the program folder and /tmp.
    fs::create_directories(m_root / "outside");
    Write(m_root / "outside" / "victim.txt", "original\n");
    // A file left by an earlier run would look like an escape in the check after unpacking.
    for (const char* name : {"/tmp/zor-hostile-abs.txt", "/tmp/zor-hostile-abs-lh.txt",
                             "/tmp/ZEV.TXT", "/tmp/ZEV.TX"}) {
        fs::remove(name);
    }
    WriteStringOption(hostile.key, hostile.command);
    // Taken after the command has been written, so the comparison below sees only changes made by
    // unpacking.
    const std::string settings = Slurp(m_home / "ZORMAIL.INI");
    const std::vector<std::string> homeBefore = Names(m_home);

    int type = -1;
    // The return value is not looked at, since unpackers may report such archives differently; the
    // directories alone decide.
    UnpackPacket(nullptr, std::string(ZOR_TEST_DATA "/archives/") + hostile.archive, m_workDir,
                 type);

    EXPECT_EQ(Slurp(m_root / "outside" / "victim.txt"), "original\n");
    // Catches new files next to the home folder as well as the removal or renaming of what was
    // there.
    EXPECT_THAT(Names(m_root), ElementsAre("home", "outside"));
    EXPECT_THAT(Names(m_root / "outside"), ElementsAre("victim.txt"));
    EXPECT_EQ(Names(m_home), homeBefore);
    EXPECT_EQ(Slurp(m_home / "ZORMAIL.INI"), settings);
    for (const char* name : {"/tmp/zor-hostile-abs.txt", "/tmp/zor-hostile-abs-lh.txt",
                             "/tmp/ZEV.TXT", "/tmp/ZEV.TX"}) {
        EXPECT_FALSE(fs::exists(name)) << name;
    }
    ExpectOnlyPlainFiles(m_workDir);
    const std::vector<std::string> names = Names(m_workDir);
    if (hostile.controlSurvives) {
        const auto isControl = [](const std::string& n) {
            return strcasecmp(n.c_str(), "CONTROL.DAT") == 0;
        };
        // Exactly one, with letter case ignored: the real control file is still there, and no
        // second spelling of its name has come to lie beside it.
        EXPECT_EQ(std::count_if(names.begin(), names.end(), isControl), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryUnpacker, HostileArchiveTest,
                         testing::Values(Hostile{"hostile.zip", "UnZipper", "zorunzip -o -j", true},
                                         Hostile{"hostile.zip", "UnZipper", "unzip -o -j", true},
                                         Hostile{"hostile.zip", "UnZipper", "unar -f -D", true},
                                         Hostile{"hostile.lzh", "UnLHAer", "lhasa xfi", true},
                                         Hostile{"hostile.lzh", "UnLHAer", "unar -f -D", true},
                                         Hostile{"hostile.arj", "UnARJer", "arj e -y -i", true},
                                         Hostile{"hostile.arj", "UnARJer", "unar -f -D", true},
                                         Hostile{"hostile.arc", "UnARCer", "arc xo", false}),
                         [](const testing::TestParamInfo<Hostile>& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // and they must be unique. "hostile.zip" with "unzip -o -j" becomes
                             // "hostile_zip_unzip__o__j".
                             std::string name =
                                 std::string(info.param.archive) + "_" + info.param.command;
                             for (char& c : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can have.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

class WorkDirGuardTest : public ArchiverFixture {};

TEST_F(WorkDirGuardTest, FlattensKeepingTheShallowerNameAndRefusesEverythingButPlainFiles) {
    const fs::path work(m_workDir);
    const fs::path staging = CreateStagingDir(m_workDir);
    ASSERT_FALSE(staging.empty());
    // Nobody but the owner may enter the staging directory while files are being unpacked into it.
    EXPECT_EQ(fs::status(staging).permissions() & fs::perms::all, fs::perms::owner_all);

    // Differs from the staged MESSAGES.DAT in letter case only, so the two count as the same file.
    Write(work / "Messages.dat", "old");
    fs::create_symlink("/etc/passwd", work / "stray-link");
    Write(staging / "CONTROL.DAT", "top");
    fs::create_directories(staging / "a" / "b");
    // Meets the top-level CONTROL.DAT once the folders are flattened. The file nearer the top must
    // win, whatever order the directory is walked in.
    Write(staging / "a" / "control.dat", "deeper");
    Write(staging / "a" / "b" / "NESTED.TXT", "nested");
    Write(staging / "MESSAGES.DAT", "new");
    fs::create_symlink("/etc/passwd", staging / "passwd");
    Write(m_root / "outside.txt", "outside");
    // A regular file by type, recognizable only by its link count of 2. Taking it over would leave
    // a work file that shares its content with one outside.
    fs::create_hard_link(m_root / "outside.txt", staging / "HARD.TXT");
    ASSERT_EQ(::mkfifo((staging / "FIFO").c_str(), 0600), 0);
    Write(staging / "SECRET.TXT", "mode");
    // Replaces the whole mode, so the owner cannot even read the file. It is expected back with
    // plain read and write permission for the owner, and without the set-user-ID bit.
    fs::permissions(staging / "SECRET.TXT", fs::perms::set_uid | fs::perms::owner_exec);

    EXPECT_EQ(ConfineUnpack(m_workDir, staging.string()), 4);

    // The links, the FIFO and the folders are all gone, including the link that lay in the work
    // directory before unpacking.
    EXPECT_THAT(Names(work),
                ElementsAre("CONTROL.DAT", "Messages.dat", "NESTED.TXT", "SECRET.TXT"));
    EXPECT_EQ(Slurp(work / "CONTROL.DAT"), "top");
    EXPECT_EQ(Slurp(work / "Messages.dat"), "new"); // replaced under its old name
    EXPECT_EQ(Slurp(m_root / "outside.txt"), "outside");
    EXPECT_EQ(fs::status(work / "SECRET.TXT").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    ExpectOnlyPlainFiles(work);
}

} // namespace
} // namespace zor
