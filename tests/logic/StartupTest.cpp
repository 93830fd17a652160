/*
 * Checks what happens between the program's start and its first window, and what is cleared away
 * at the end. The parameterised tests feed argument lists to the parser and to the choice of start
 * mode, which also depends on the display variables. The other tests run in a temporary home,
 * where GetWorkDir both names the work directory and creates it, so they call it before putting
 * files there. The leftovers in that directory then decide whether an earlier session can go on.
 */
#include "core/Startup.h"

#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "platform/MessageBox.h"
#include "platform/RecordingMessages.h"
#include "support/MessageRecorder.h"
#include "support/TempHome.h"
#include "support/TestFifo.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zor;

namespace {

struct CommandLineCase {
    std::vector<std::string> args;
    std::string settingsPath;
    std::string packet;
};

// GoogleTest finds this overload through the type of its argument and uses it to name a failing
// case; without it the case would be shown as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    for (const std::string& arg : c.args) {
        *os << '[' << arg << ']';
    }
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

// The settings path is attached to -i in either case, and the first argument that is no option is
// the packet. With A.QWK and B.QWK given, A.QWK is taken. Unknown options such as -x are passed
// over here; refusing them is left to DecideStart.
TEST_P(CommandLineTest, LeftmostOfEachKindWins) {
    const CommandLine result = ParseCommandLine(GetParam().args);
    EXPECT_EQ(result.settingsPath, GetParam().settingsPath);
    EXPECT_EQ(result.packet, GetParam().packet);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(CommandLineCase{{}, "", ""},
                      CommandLineCase{{"-i/tmp/my.ini", "A.QWK", "B.QWK"}, "/tmp/my.ini", "A.QWK"},
                      CommandLineCase{{"-I/tmp/up.ini"}, "/tmp/up.ini", ""},
                      CommandLineCase{{"-ifirst.ini", "-isecond.ini"}, "first.ini", ""},
                      CommandLineCase{{"-x", "-q", "P.QWK"}, "", "P.QWK"},
                      // On Linux a leading slash is a path, never an option.
                      CommandLineCase{{"/home/u/PKT.QWK", "/iother"}, "", "/home/u/PKT.QWK"}));

struct StartCase {
    std::vector<std::string> args;
    DisplayEnvironment environment;
    StartMode mode;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    for (const std::string& arg : c.args) {
        *os << '[' << arg << ']';
    }
    *os << " DISPLAY=" << c.environment.display
        << " WAYLAND_DISPLAY=" << c.environment.waylandDisplay
        << " QT_QPA_PLATFORM=" << c.environment.platform;
}

// Pairs the arguments with the display variables as plain values, so the cases do not depend on
// the desktop the tests run on.
class StartModeTest : public ::testing::TestWithParam<StartCase> {};

// The order of the decisions is what the cases pin down. Help and version come first, even beside
// an unknown option; an unknown option comes before a missing display; listing and searching need
// no display. A platform given as an argument outweighs the variable, so -platform xcb with
// offscreen in the environment still ends in NoDisplay.
TEST_P(StartModeTest, IsDecidedBeforeAnyWindowSystem) {
    EXPECT_EQ(DecideStart(GetParam().args, GetParam().environment), GetParam().mode);
}

// The values stand in the order DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM.
const DisplayEnvironment kX11{":0", "", ""};
const DisplayEnvironment kNone{"", "", ""};

INSTANTIATE_TEST_SUITE_P(
    Arguments, StartModeTest,
    ::testing::Values(
        StartCase{{}, kX11, StartMode::Window},
        StartCase{{"-i/tmp/a.ini", "P.QWK"}, kX11, StartMode::Window},
        StartCase{{"P.QWK", "-i/tmp/a.ini"}, kX11, StartMode::Window},
        StartCase{{}, {"", "wayland-1", ""}, StartMode::Window},
        // Help and version need no display and win over everything else, wherever they stand.
        StartCase{{"P.QWK", "--help"}, kNone, StartMode::Help},
        StartCase{{"-h"}, kNone, StartMode::Help},
        StartCase{{"--bogus", "--version"}, kNone, StartMode::Version},
        StartCase{{"-iX", "--list", "P.QWK"}, kNone, StartMode::List},
        StartCase{{"P.QWK", "-iX", "--list"}, kNone, StartMode::List},
        StartCase{{"--board", "ONE", "--search", "word"}, kNone, StartMode::Search},
        StartCase{{"P.QWK"}, kNone, StartMode::NoDisplay},
        StartCase{{}, {"", "", "xcb"}, StartMode::NoDisplay},
        StartCase{{}, {"", "", "wayland;xcb"}, StartMode::NoDisplay},
        // A platform that needs no window system runs without one.
        StartCase{{}, {"", "", "offscreen"}, StartMode::Window},
        StartCase{{"-platform", "offscreen"}, kNone, StartMode::Window},
        StartCase{{"--platform=minimal", "P.QWK"}, kNone, StartMode::Window},
        StartCase{{"-platform", "xcb"}, {"", "", "offscreen"}, StartMode::NoDisplay},
        // Qt's own options and their values are left to Qt.
        StartCase{{"-style", "Fusion", "-reverse", "P.QWK"}, kX11, StartMode::Window},
        StartCase{{"-style=Fusion"}, kX11, StartMode::Window},
        StartCase{{"-x"}, kX11, StartMode::BadOption},
        StartCase{{"P.QWK", "--bodies"}, kX11, StartMode::BadOption},
        StartCase{{"-style"}, kX11, StartMode::BadOption},
        // Refused before the display is missed: the usage line is the more useful answer.
        StartCase{{"--frobnicate"}, kNone, StartMode::BadOption}));

// Writes one byte, so the file is not empty, and replaces the content of a file that is already
// there.
void Touch(const std::string& path) {
    std::ofstream(path) << "x";
}

class WorkDirTest : public ::testing::Test {
protected:
    // Dir() ends in a slash, so file names are appended to it directly; the path from GetWorkDir
    // has none and needs one added.
    test::TempHome m_home;
};

TEST_F(WorkDirTest, WorkDirIsRecreatedOnDemand) {
    const std::string dir = GetWorkDir();
    EXPECT_EQ(dir, m_home.Dir() + "ZORMAIL.$$$");
    EXPECT_EQ(CleanWorkDir(nullptr), 0);
    // This has to be looked at before the next GetWorkDir, which would create the directory again.
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(fs::is_directory(GetWorkDir()));
}

TEST_F(WorkDirTest, CleanKeepsDirectoryHoldingASubdirectoryButDeletesItsFiles) {
    const std::string dir = GetWorkDir();
    Touch(dir + "/CONTROL.DAT");
    fs::create_directory(dir + "/sub");
    RecordingMessages messages;
    const WindowHandle window = RecordingMessages::FakeWindow(1);

    // A subdirectory is not removed, so the work directory cannot go either and the result is not
    // 0. The plain files beside it are deleted all the same.
    EXPECT_NE(CleanWorkDir(window), 0);
    EXPECT_TRUE(fs::is_directory(dir + "/sub"));
    EXPECT_FALSE(fs::exists(dir + "/CONTROL.DAT"));
    const auto sent = messages.Messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].msg, UM_STATUSTEXT);
}

TEST_F(WorkDirTest, PreviousSessionAnsweredNoIsCleanedAway) {
    const std::string dir = GetWorkDir();
    Touch(dir + "/MESSAGES.DAT");
    // The name is in lower case on purpose: the question is still asked, so the packet's files are
    // found whatever their case.
    Touch(dir + "/control.dat");
    test::MessageRecorder answers(MBID_NO);
    // 0 means there is no session to go on with, and by then the directory has been cleaned away;
    // 1 means the old packet is kept for reading.
    EXPECT_EQ(CheckPreviousSession(nullptr), 0);
    EXPECT_EQ(answers.Texts(), std::vector<Text>{Text::ContinueWithOldPacket});
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(WorkDirTest, PreviousSessionAnsweredYesIsKept) {
    const std::string dir = GetWorkDir();
    Touch(dir + "/MESSAGES.DAT");
    Touch(dir + "/CONTROL.DAT");
    test::MessageRecorder answers(MBID_YES);
    EXPECT_EQ(CheckPreviousSession(nullptr), 1);
    EXPECT_TRUE(fs::exists(dir + "/MESSAGES.DAT"));
}

TEST_F(WorkDirTest, IncompletePacketIsCleanedWithoutAsking) {
    const std::string dir = GetWorkDir();
    Touch(dir + "/CONTROL.DAT");
    // The recorder would answer yes, so a question asked by mistake would show up in its list of
    // texts.
    test::MessageRecorder answers(MBID_YES);
    EXPECT_EQ(CheckPreviousSession(nullptr), 0);
    EXPECT_TRUE(answers.Texts().empty());
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(WorkDirTest, LockStopsASecondInstance) {
    const std::string lockPath = m_home.Dir() + "ZORMAIL.$$$.lock";
    // Another process's lock is an open file description of its own.
    const int other = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    // LOCK_NB makes a lock that is already held fail at once instead of blocking the test.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(LockWorkDir());
    ::close(other);
    // Closing the only descriptor of the other description has released its lock, so the same file
    // can now be locked here.
    EXPECT_TRUE(LockWorkDir());
    ReleaseWorkDirLock();
}

TEST_F(WorkDirTest, ShutdownAfterQuickExitKeepsThePacket) {
    const std::string dir = GetWorkDir();
    Touch(dir + "/MESSAGES.DAT");
    // The argument tells a quick exit, which leaves the packet for the next start, from a normal
    // one, which empties and removes the directory.
    ShutDown(true);
    EXPECT_TRUE(fs::exists(dir + "/MESSAGES.DAT"));
    ShutDown(false);
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(WorkDirTest, ReadWholeFileReadsEmptyAndMissingFiles) {
    // Starts with one byte so that the test can tell an emptied vector from an untouched one.
    std::vector<char> data{'x'};
    Touch(GetWorkDir() + "/EMPTY");
    std::ofstream(GetWorkDir() + "/EMPTY", std::ios::trunc);
    // With true the name is looked up in the work directory; with false it is taken as a full
    // path. An empty file is a success with no data, unlike a missing one, which gives -1.
    EXPECT_EQ(ReadWholeFile("EMPTY", true, data), 0);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(ReadWholeFile(m_home.Dir() + "missing", false, data), -1);
    EXPECT_EQ(ReadWholeFile(m_home.Dir(), false, data), -1) << "a directory is no file";
}

TEST_F(WorkDirTest, ReadWholeFileRefusesAFifoAtOnce) {
    test::TestFifo fifo(GetWorkDir() + "/CONTROL.DAT");
    std::vector<char> data;
    int result = 0;
    // Opening a FIFO for reading normally waits for a writer, so the call runs under a time limit.
    ASSERT_TRUE(fifo.ReturnsInTime([&] { result = ReadWholeFile("CONTROL.DAT", true, data); }));
    EXPECT_EQ(result, -1);
}

TEST_F(WorkDirTest, ReadWholeFileReadsNoMoreThanItsLimitAndSaysSo) {
    std::ofstream(GetWorkDir() + "/BIG") << std::string(1000, 'b');
    std::vector<char> data;
    bool cut = false;
    ASSERT_EQ(ReadWholeFile("BIG", true, data, 256, &cut), 0);
    EXPECT_EQ(data.size(), 256u);
    EXPECT_TRUE(cut);
    // A file of exactly the limit's size is whole, not cut. The flag is still true from the call
    // before, so the reader must also write false.
    ASSERT_EQ(ReadWholeFile("BIG", true, data, 1000, &cut), 0);
    EXPECT_EQ(data.size(), 1000u);
    EXPECT_FALSE(cut);
}

TEST_F(WorkDirTest, FindOnPathLooksInEveryPathDirectory) {
    EXPECT_TRUE(FindOnPath("sh"));
    // A name with a slash is checked as a path of its own; an empty name is never found.
    EXPECT_TRUE(FindOnPath("/bin/sh"));
    EXPECT_FALSE(FindOnPath("no-such-program-zor"));
    EXPECT_FALSE(FindOnPath(""));
}

TEST_F(WorkDirTest, ReadOnlySettingsFileAnsweredNoStaysReadOnly) {
    const std::string path = m_home.Dir() + "ZORMAIL.INI";
    std::ofstream(path) << "[ZORMail]\nSort Order=420\n";
    ::chmod(path.c_str(), 0444);
    {
        // The inner block ends this recorder before the one that answers yes is set up.
        test::MessageRecorder answers(MBID_NO);
        OpenSettingsFile(path);
        EXPECT_EQ(answers.Texts(), std::vector<Text>{Text::SettingsReadOnly});
    }
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // The default of 419 differs from the 420 in the file, so the result proves that the read-only
    // file was really read.
    EXPECT_EQ(QueryIntOption("Sort Order", 419), 420) << "still opened";
    CloseSettings();

    test::MessageRecorder answers(MBID_YES);
    OpenSettingsFile(path);
    ::stat(path.c_str(), &st);
    // After a yes the owner's write permission is set on the file itself.
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    CloseSettings();
}

TEST_F(WorkDirTest, StartupLogNamesTheDirectoriesOnlyWhenAsked) {
    ::unsetenv("ZORDEBUG");
    WriteStartupLog("/usr/bin/zormail");
    EXPECT_FALSE(fs::exists(m_home.Dir() + "ZORDIR.LOG"));
    ::setenv("ZORDEBUG", "", 1);
    // The variable is set but empty: its presence switches the log on, not its value.
    WriteStartupLog("/usr/bin/zormail");
    ::unsetenv("ZORDEBUG");
    std::ifstream log(m_home.Dir() + "ZORDIR.LOG");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "Using '/usr/bin/zormail' as arg 0, temppath = '" + m_home.Dir() +
                        "ZORMAIL.$$$', startpath = '" + m_home.Dir() + "'");
}

} // namespace
