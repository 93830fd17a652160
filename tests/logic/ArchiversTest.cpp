/*
 * Checks how packets are recognised, unpacked and packed through outside archiver programs, and
 * which message the user sees when a step fails. Most tests write a small packet whose first bytes
 * select an archive type, name an unpacker in the settings, then compare the result code, the
 * recorded messages and what is left in the work directory. Small shell scripts stand for
 * unpackers that fail in a chosen way, while the round trip at the end runs the real tools.
 * Unpacking is tested both as one call and split into StartUnpack and FinishUnpack, where the
 * object returned by the first must be kept until the second.
 */
#include "external/Archivers.h"

#include "ArchiverTestSupport.h"
#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "support/Eventually.h"
#include "support/TestFifo.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace zor {
namespace {

using test::ArchiverFixture;
using test::Eventually;
namespace fs = std::filesystem;

class ArchiversTest : public ArchiverFixture {
protected:
    // A file of `size` bytes that begins with `head` (the rest blanks).
    fs::path Packet(const std::string& head, std::size_t size = 64) {
        std::string bytes(size, ' ');
        // Both lengths are cut to size, so a size of 0 gives an empty file and a head longer than
        // the file does not make it grow.
        bytes.replace(0, std::min(head.size(), size), head.substr(0, size));
        // The path is the same on every call within a test, so a later packet replaces an earlier
        // one.
        const fs::path path = m_root / "PACKET.QWK";
        Write(path, bytes);
        return path;
    }
};

// An unpacker of our own, as the settings name it; `body` is the shell script's rest.
void UseUnzipper(const fs::path& path, const std::string& body) {
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before it is made executable and run.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    WriteStringOption("UnZipper", path.string());
}

TEST_F(ArchiversTest, DetectPacketTypeRecognisesSignaturesInTableOrder) {
    struct Case {
        const char* what;
        std::string head;
        std::size_t size;
        int type; // -1: not recognised
    };
    // The order of checks matters for a head that fits two types: "PK-lh5-" has PK at offset 0 and
    // lh at offset 3, and must come out as zip. The arc end marker is built with an explicit
    // length of 2, because its zero byte would otherwise end the string after one character. The
    // 63-byte case carries the same signature as the first one and fails only because it is one
    // byte shorter.
    const Case cases[] = {
        {"zip", "PK\x03\x04", 64, ArchiveZip},
        {"PK wins over lh at offset 3", "PK-lh5-", 64, ArchiveZip},
        {"arj", "\x60\xEA", 64, ArchiveArj},
        {"lha method string", "!\x1A-lh5-", 64, ArchiveLha},
        {"zoo", "ZOO 2.10 Archive.", 64, ArchiveZoo},
        {"arc crunched", "\x1A\x08", 64, ArchiveArc},
        {"arc stored", "\x1A\x02", 64, ArchiveArc},
        {"arc squashed", "\x1A\x09", 64, ArchiveArc},
        {"arc end marker only", std::string("\x1A\x00", 2), 64, -1},
        {"arc unknown method", "\x1A\x1F", 64, -1},
        {"63 bytes", "PK\x03\x04", 63, -1},
        {"empty", "", 0, -1},
        {"text", "Produced by Qmail", 64, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These start values are ones that detection would not produce, so finding them unchanged
        // proves that a failed call writes neither output.
        std::string command = "untouched";
        int type = 99;
        const int result = DetectPacketType(Packet(c.head, c.size).string(), command, type);
        if (c.type < 0) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(command, "untouched");
            EXPECT_EQ(type, 99);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(type, c.type);
            // No unpacker has been written to this test's new settings file, so the command must
            // be the table's fallback.
            EXPECT_EQ(command, UnpackerTable[c.type].command.fallback);
        }
    }
}

TEST_F(ArchiversTest, CommandsComeFromTheSettingsWithTheTableDefaults) {
    WriteStringOption("UnARJer", "arj x -y");
    std::string command;
    int type = -1;
    ASSERT_EQ(DetectPacketType(Packet("\x60\xEA").string(), command, type), 0);
    EXPECT_EQ(command, "arj x -y");

    WriteStringOption("ARCer", "arc a -s");
    ASSERT_EQ(GetPackCommand(command, ArchiveArc), 0);
    EXPECT_EQ(command, "arc a -s");
    // Only the arc packer was set above, so this type still gets its default.
    ASSERT_EQ(GetPackCommand(command, ArchiveLha), 0);
    EXPECT_EQ(command, "jlha a");

    command = "untouched";
    EXPECT_EQ(GetPackCommand(command, ArchiveTypeCount), -1);
    // Converted to unsigned, -1 is the largest value, so the two calls test both the first index
    // past the table and the far end of the range.
    EXPECT_EQ(GetPackCommand(command, static_cast<unsigned>(-1)), -1);
    EXPECT_EQ(command, "untouched");
}

TEST_F(ArchiversTest, UnrecognisedPacketShowsMessage20WithoutRunningAnything) {
    // Were anything run, the missing unzipper would add Text::UnpackerNotFound.
    WriteStringOption("UnZipper", "zor-no-such-unzipper");
    int type = 99;
    // One byte short of the 64 that detection needs, so the zip signature does not count and the
    // result is -42, with type left alone.
    EXPECT_EQ(UnpackPacket(nullptr, Packet("PK\x03\x04", 63).string(), m_workDir, type), -42);
    EXPECT_EQ(type, 99);
    EXPECT_THAT(Shown(), ElementsAre(Text::UnpackerUnknown));
    EXPECT_THAT(Names(m_workDir), IsEmpty());
}

TEST_F(ArchiversTest, UnreadablePacketIsNamedWithTheSystemsReason) {
    WriteStringOption("UnZipper", "zor-no-such-unzipper");
    Write(m_root / "file", "x");
    // Opening a FIFO for reading normally blocks until a writer appears, which is why the calls
    // below run under ReturnsInTime: a call that waited on the pipe would fail the test and not
    // hang it.
    test::TestFifo fifo((m_root / "FIFO.QWK").string());
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {{m_root / "MISSING.QWK", "No such file or directory"},
                 {m_root, "Is a directory"},
                 {m_root / "file" / "x.qwk", "Not a directory"},
                 {fifo.Path(), "not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        int type = 99;
        int result = 0;
        ASSERT_TRUE(fifo.ReturnsInTime(
            [&] { result = UnpackPacket(nullptr, c.path.string(), m_workDir, type); }));
        EXPECT_EQ(result, -43);
        EXPECT_EQ(type, 99);
        // Messages pile up over the loop, so only the last one belongs to this case.
        const MessageBoxRequest shown = LastShown();
        EXPECT_EQ(shown.id, Text::PacketUnreadable);
        EXPECT_THAT(shown.text,
                    testing::HasSubstr("'" + c.path.string() + "' cannot be read: " + c.reason));
    }
    EXPECT_THAT(Names(m_workDir), IsEmpty());
}

TEST_F(ArchiversTest, UnpackWithAMissingProgramShowsMessage17) {
    WriteStringOption("UnZipper", "zor-no-such-unzipper -o");
    int type = -1;
    EXPECT_EQ(UnpackPacket(nullptr, Packet("PK\x03\x04").string(), m_workDir, type), 2);
    // The type is filled in although the call failed, because the packet was recognised before the
    // program was looked for.
    EXPECT_EQ(type, ArchiveZip);
    EXPECT_THAT(Shown(), ElementsAre(Text::UnpackerNotFound));
    EXPECT_THAT(Names(m_workDir), IsEmpty());
}

TEST_F(ArchiversTest, UnzipsErrorlevel50SaysTheDiskIsFull) {
    const struct {
        const char* program;
        Text message;
    } cases[] = {{"zorunzip", Text::ArchiverDiskFull},
                 {"unzip", Text::ArchiverDiskFull},
                 {"other-unzipper", Text::ArchiverFailedSeeOutput}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // Each program gets a folder of its own, and the script's file name is the program name
        // under test.
        const fs::path bin = m_root / "bin" / c.program;
        fs::create_directories(bin);
        // All three scripts print the same text and exit with the same code, so the different
        // messages can come only from the program's name.
        UseUnzipper(bin / c.program, "echo 'cannot write: No space left on device' >&2\nexit 50");
        int type = -1;
        EXPECT_EQ(UnpackPacket(nullptr, Packet("PK\x03\x04").string(), m_workDir, type), -2);
        const MessageBoxRequest shown = LastShown();
        EXPECT_EQ(shown.id, c.message);
        EXPECT_THAT(shown.text, testing::HasSubstr("errorlevel 50"));
        // Comparing two truth values checks both directions: the phrase must be there for a full
        // disk and must be missing otherwise.
        EXPECT_EQ(shown.text.find("the disk is full") != std::string::npos,
                  c.message == Text::ArchiverDiskFull)
            << shown.text;
    }
}

// A packet the unpacker cannot read is named damaged, with the unpacker's own line, before
// the question; other programs' codes keep the plain question.
TEST_F(ArchiversTest, UnreadableArchiveIsNamedDamagedWithTheUnpackersLine) {
    // Both the program name and the exit code count: unzip with 3 means damaged, but unzip with 1
    // and another program with 9 do not.
    const struct {
        const char* program;
        int exitCode;
        Text message;
    } cases[] = {{"zorunzip", 9, Text::PacketDamaged},
                 {"unzip", 3, Text::PacketDamaged},
                 {"unzip", 1, Text::ArchiverFailedSeeOutput},
                 {"other", 9, Text::ArchiverFailedSeeOutput}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.exitCode));
        const fs::path bin = m_root / "bin" / c.program;
        fs::create_directories(bin);
        // The first line goes to standard output and the second to standard error; the message is
        // expected to quote the second.
        UseUnzipper(bin / c.program, "echo 'Archive: x'\necho 'End-of-central-directory signature "
                                     "not found.' >&2\nexit " +
                                         std::to_string(c.exitCode));
        int type = -1;
        EXPECT_EQ(UnpackPacket(nullptr, Packet("PK\x03\x04").string(), m_workDir, type), -2);
        const MessageBoxRequest shown = LastShown();
        EXPECT_EQ(shown.id, c.message);
        EXPECT_THAT(shown.text, testing::HasSubstr("errorlevel " + std::to_string(c.exitCode)));
        if (c.message == Text::PacketDamaged) {
            EXPECT_THAT(shown.text, testing::StartsWith("The packet is damaged or is not a whole "
                                                        "archive"));
            EXPECT_THAT(shown.text,
                        testing::HasSubstr("said: End-of-central-directory signature not found."));
        }
    }
}

TEST_F(ArchiversTest, PackFailuresShowTheirMessages) {
    const fs::path msg = m_root / "TESTBBS.MSG";
    const fs::path rep = m_root / "TESTBBS.REP";
    Write(msg, std::string(256, 'x'));

    // Type 5 has no packer, so the call ends with -1 before any command is run.
    EXPECT_EQ(PackReplies(nullptr, rep.string(), msg.string(), 5), -1);
    EXPECT_THAT(Shown(), ElementsAre(Text::PackerUnknown));

    // A stored empty text (not an absent key) is an empty command.
    WriteStringOption("Zipper", "zip");
    WriteStringOption("Zipper", "");
    EXPECT_EQ(PackReplies(nullptr, rep.string(), msg.string(), ArchiveZip), 2);
    // The recorder still holds the message from the first call, so the list shows both in order.
    EXPECT_THAT(Shown(), ElementsAre(Text::PackerUnknown, Text::PackerNotFound));
    EXPECT_FALSE(fs::exists(rep));
    // A failed pack must leave the user's reply file in place.
    EXPECT_TRUE(fs::exists(msg));
}

TEST_F(ArchiversTest, PackThatStoresNothingIsAFailureEvenWhenThePackerSaysSuccess) {
    if (!FindOnPath("jlha")) {
        GTEST_SKIP() << "jlha is not installed";
    }
    // jlha exits with 0 on a missing input and leaves a one-byte archive.
    const fs::path rep = m_root / "TESTBBS.REP";
    // The input file was never written, and the packer's exit code gives no hint of that, so the
    // failure has to be found by looking at the archive itself.
    EXPECT_EQ(PackReplies(nullptr, rep.string(), (m_root / "TESTBBS.MSG").string(), ArchiveLha),
              -1);
    EXPECT_THAT(Shown(), ElementsAre(Text::PackInternalError));
    // The useless archive must be removed, or it could be taken for a packed reply.
    EXPECT_FALSE(fs::exists(rep));
}

TEST_F(ArchiversTest, StartUnpackSaysNothingAndLeavesNothingWhenItCannotStart) {
    const std::string zip = Packet("PK\x03\x04").string();
    const struct {
        const char* what;
        std::string packet;
        std::string unzipper;
    } cases[] = {{"missing packet", (m_root / "MISSING.QWK").string(), "zorunzip -o -j"},
                 {"not recognised", Packet("text", 64).string(), "zorunzip -o -j"},
                 {"missing program", zip, "zor-no-such-unzipper -o"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStringOption("UnZipper", c.unzipper);
        EXPECT_EQ(StartUnpack(c.packet, m_workDir), nullptr);
        EXPECT_THAT(Shown(), IsEmpty());
        EXPECT_THAT(Names(m_workDir), IsEmpty());
    }
}

TEST_F(ArchiversTest, StartedUnpackFinishesIntoTheWorkDirectory) {
    const auto unpack = StartUnpack(ZOR_DEMO_PACKET, m_workDir);
    ASSERT_NE(unpack, nullptr);
    int type = -1;
    EXPECT_EQ(FinishUnpack(nullptr, *unpack, type), 0);
    EXPECT_EQ(type, ArchiveZip);
    EXPECT_THAT(Names(m_workDir), testing::IsSupersetOf({"CONTROL.DAT", "MESSAGES.DAT"}));
    // Only plain files may remain, so a folder left over from the unpacking would fail here.
    for (const std::string& name : Names(m_workDir)) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(m_workDir) / name)) << name;
    }
    EXPECT_THAT(Shown(), IsEmpty());
}

TEST_F(ArchiversTest, StartedUnpackThatFailsIsReportedWhenFinished) {
    UseUnzipper(m_root / "unzipper", "echo damaged >&2; exit 3");
    const auto unpack = StartUnpack(Packet("PK\x03\x04").string(), m_workDir);
    ASSERT_NE(unpack, nullptr);
    // A failure of the started program is held back until FinishUnpack reports it.
    EXPECT_THAT(Shown(), IsEmpty());
    int type = -1;
    EXPECT_EQ(FinishUnpack(nullptr, *unpack, type), -2);
    // Exit code 3 means a damaged packet only for known programs; this script is called unzipper,
    // so the plain message is expected.
    EXPECT_THAT(Shown(), ElementsAre(Text::ArchiverFailedSeeOutput));
    EXPECT_THAT(Names(m_workDir), IsEmpty());
}

TEST_F(ArchiversTest, StartedUnpackNeverFinishedEndsTheUnpackerAndLeavesNothing) {
    // With exec the shell turns into sleep, so the process that was started is the one still
    // running and no grandchild is left behind when it is ended.
    UseUnzipper(m_root / "unzipper", "touch MEMBER.DAT; exec sleep 300");
    auto unpack = StartUnpack(Packet("PK\x03\x04").string(), m_workDir);
    ASSERT_NE(unpack, nullptr);
    // The path is copied out now, because the object that holds the staging folder is destroyed
    // below.
    const fs::path member = fs::path(unpack->staging) / "MEMBER.DAT";
    // Waiting for the member makes sure that the script is running and has written something that
    // needs to be removed.
    ASSERT_TRUE(Eventually([&] { return fs::exists(member); }));
    // Destroying the object must end the program and clean up before it returns, since the checks
    // that follow do not wait.
    unpack.reset();
    EXPECT_TRUE(RegisteredChildProcesses().empty());
    EXPECT_THAT(Names(m_workDir), IsEmpty());
    EXPECT_THAT(Shown(), IsEmpty());
}

// Packer and unpacker are separate because some families use a different tool for each direction,
// such as jlha and lhasa.
struct Family {
    ArchiveType type;
    const char* packer;
    const char* unpacker;
    // GoogleTest finds this function through the argument's type and prints the packer's name as
    // the parameter.
    friend void PrintTo(const Family& family, std::ostream* out) { *out << family.packer; }
};

class ArchiverRoundTrip : public ArchiversTest, public testing::WithParamInterface<Family> {};

TEST_P(ArchiverRoundTrip, PacksTheBareMsgNameAndUnpacksTheSameBytes) {
    const Family family = GetParam();
    for (const char* tool : {family.packer, family.unpacker}) {
        if (!FindOnPath(tool)) {
            // The skip leaves the test body at once, but only for this family; the others still
            // run.
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    // A reply file of some length, as a real one is.
    std::string body;
    for (int i = 0; i < 40; ++i) {
        // The byte E3 is not valid ASCII, so a tool that converted text on the way would change
        // the body.
        body += "TESTBBS     Reply number " + std::to_string(i) + " of the round trip.\xE3";
    }
    // Rounds the length up to a multiple of 128 and fills with blanks: the 40 lines make 1870
    // bytes, (1870 + 127) / 128 is 15, and the body becomes 1920 bytes.
    body.resize(128 * ((body.size() + 127) / 128), ' ');
    // The blank, the semicolon and $(x) would split or change the command if a shell read this
    // path unquoted.
    const fs::path replyDir = m_root / "reply dir; $(x)";
    fs::create_directories(replyDir);
    const fs::path msg = replyDir / "TESTBBS.MSG";
    const fs::path rep = replyDir / "TESTBBS.REP";
    Write(msg, body);

    ASSERT_EQ(PackReplies(nullptr, rep.string(), msg.string(), family.type), 0);
    EXPECT_THAT(Names(replyDir), ElementsAre("TESTBBS.MSG", "TESTBBS.REP"));
    const std::string packed = Slurp(rep);
    // Archives keep member names uncompressed, so a plain search of the bytes shows which name was
    // stored.
    EXPECT_NE(packed.find("TESTBBS.MSG"), std::string::npos);
    EXPECT_EQ(packed.find("reply dir"), std::string::npos) << "a folder was stored";

    int type = -1;
    ASSERT_EQ(UnpackPacket(nullptr, rep.string(), m_workDir, type), 0);
    EXPECT_EQ(type, family.type);
    const std::vector<std::string> names = Names(m_workDir);
    // This has to stop the test on failure, because names[0] is read next.
    ASSERT_EQ(names.size(), 1u);
    // Case is ignored, so a tool that changes the case of the name still passes.
    EXPECT_TRUE(strcasecmp(names[0].c_str(), "TESTBBS.MSG") == 0) << names[0];
    EXPECT_EQ(Slurp(fs::path(m_workDir) / names[0]), body);
    EXPECT_THAT(Shown(), IsEmpty());
}

// The packer's name becomes the end of each test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryFamily, ArchiverRoundTrip,
    testing::Values(Family{ArchiveZip, "zip", "unzip"}, Family{ArchiveArj, "arj", "arj"},
                    Family{ArchiveLha, "jlha", "lhasa"}, Family{ArchiveZoo, "zoo", "unar"},
                    Family{ArchiveArc, "arc", "arc"}),
    [](const testing::TestParamInfo<Family>& info) { return std::string(info.param.packer); });

} // namespace
} // namespace zor
