/*
 * Runs the listing command inside the test process and compares its exit code, standard output and
 * error text with what is expected. Packets come from the test data or are zipped on the spot into
 * a temporary home, which also holds the settings file some tests write. The codes seen here are 0
 * for a packet that opened, even a damaged one, 1 for one that could not be opened, and 2 for bad
 * arguments. The interruption test needs a process it can kill, so it forks a child and follows
 * the child and its archiver through /proc. The last suite repacks the demo packet with other
 * archivers and expects an identical listing.
 */
#include "reading/PacketListing.h"

#include "BlueWaveTestSupport.h"
#include "PacketTestSupport.h"
#include "ZipWriter.h"
#include "core/Paths.h"
#include "support/Eventually.h"
#include "support/TempHome.h"
#include "support/TestFifo.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace zor;

namespace {

const std::string kPackets = ZOR_TEST_DATA "/packets/";

struct Listing {
    int code;
    std::string out;
    std::string err;
};

// Puts "--list" in front, so callers pass just what follows it; List({}) therefore runs the
// command with no packet at all. Tests that need "--list" elsewhere call RunListCommand
// themselves.
Listing List(std::vector<std::string> args) {
    args.insert(args.begin(), "--list");
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunListCommand(args, out, err);
    return {code, out.str(), err.str()};
}

// A file that cannot be opened reads as an empty string, not as an error. Ended() relies on this
// for a process that is gone.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PacketListingTest : public ::testing::Test {
protected:
    // Made anew for each test, so settings and packets do not carry over. Dir() is joined straight
    // to a file name, while Path() needs a slash in between.
    test::TempHome m_home;
};

// The first field after CONF is the index in the list, the second the conference's number: General
// is index 3, number 1. MSG lines begin with that index and the message's position within the
// conference, then its own number. "Welcome" is listed twice, under Personal and under General, so
// the counts 1 and 2 make three MSG lines.
TEST_F(PacketListingTest, ListsRealPacketsWithBodies) {
    const std::pair<std::string, std::string> cases[] = {
        {"VISION3.QWK",
         "BBS\tViSiON/3 BBS\tVISION3\ttestuser\n"
         "CONF\t0\t65535\tPersonal\t1\n"
         "CONF\t1\t65534\tReplies\t0\n"
         "CONF\t2\t0\tEmail\t0\n"
         "CONF\t3\t1\tGeneral\t2\n"
         "MSG\t0\t0\t      1\t03-05-26\t10:00\tSysOp\tTestUser\tWelcome\t       0\t     2\t \n"
         "TXT\tWelcome to ViSiON/3.\n"
         "TXT\tEnjoy your stay.\n"
         "MSG\t3\t0\t      2\t03-05-26\t11:00\tAlice\tAll\tHello world\t       0\t     2\t \n"
         "TXT\tFirst post!\n"
         "MSG\t3\t1\t      1\t03-05-26\t10:00\tSysOp\tTestUser\tWelcome\t       0\t     2\t \n"
         "TXT\tWelcome to ViSiON/3.\n"
         "TXT\tEnjoy your stay.\n"},
        // The subject of 37 characters is cut to the header's 25.
        {"TESTBBS.QWK",
         "BBS\tAnother Fine ViSiON/3 BBS\tTESTBBS\tfelonius\n"
         "CONF\t0\t65535\tPersonal\t0\n"
         "CONF\t1\t65534\tReplies\t0\n"
         "CONF\t2\t1\tGeneral Discussion\t1\n"
         "CONF\t3\t0\tPrivate Mail\t0\n"
         "MSG\t2\t0\t      4\t07-01-26\t02:44\tFelonius\tAll\tThis is a very long subje\t"
         "       0\t     2\t \n"
         "TXT\tDid this long subject line come through?\n"},
    };
    for (const auto& [packet, expected] : cases) {
        const Listing listing = List({kPackets + packet, "--bodies"});
        EXPECT_EQ(listing.code, 0) << listing.err;
        // The whole text is compared, so the order of conferences and messages and the padding of
        // the numbers are pinned too.
        EXPECT_EQ(listing.out, expected);
    }
}

TEST_F(PacketListingTest, Utf8BodiesAreListedAsUtf8AtTheirLfLineEnds) {
    const std::string path = m_home.Path() + "/UTF8.QWK";
    // The text is split after \x9F because a hex escape swallows every hex digit that follows, and
    // the "e" of "e aus" is one.
    test::WriteFile(path,
                    test::ZipBytes({{"CONTROL.DAT", test::ControlText({{0, "Main"}})},
                                    {"MESSAGES.DAT", test::FirstBlock() + test::RawHeader({}) +
                                                         test::TextBlock("Gr\xC3\xBC\xC3\x9F"
                                                                         "e aus K\xC3\xB6ln\n"
                                                                         "Zweite Zeile\n")},
                                    {"HEADERS.DAT", "[80]\r\nUtf8 = true\r\n"}}));
    const Listing listing = List({path, "--bodies"});
    EXPECT_EQ(listing.code, 0) << listing.err;
    EXPECT_NE(listing.out.find("\nTXT\tGr\xC3\xBC\xC3\x9F"
                               "e aus K\xC3\xB6ln\nTXT\tZweite Zeile\n"),
              std::string::npos)
        << listing.out;
}

TEST_F(PacketListingTest, OrderOptionChoosesTheOrder) {
    // By number (418) the first message of "General" comes first; by the default subject
    // order "Hello world" does.
    const Listing byNumber = List({kPackets + "VISION3.QWK", "--order", "418"});
    // The fields are conference index 3, position 0 and message number 1, so the text is found
    // only if message 1 stands first in General.
    EXPECT_NE(byNumber.out.find("MSG\t3\t0\t      1\t"), std::string::npos) << byNumber.out;
    const Listing bySubject = List({kPackets + "VISION3.QWK"});
    EXPECT_NE(bySubject.out.find("MSG\t3\t0\t      2\t"), std::string::npos) << bySubject.out;
}

TEST_F(PacketListingTest, FailingPacketPrintsItsMessageAndExits1) {
    const std::string packet = m_home.Dir() + "CUT.QWK";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the listing opens it. The other tests that write files this way depend on the
    // same thing.
    std::ofstream(packet, std::ios::binary)
        << test::ZipBytes({{"CONTROL.DAT", "BBS\r\nTown\r\n555\r\nSysop\r\n"},
                           {"MESSAGES.DAT", std::string(128, ' ')}});
    const Listing listing = List({packet});
    EXPECT_EQ(listing.code, 1);
    EXPECT_TRUE(listing.out.empty());
    EXPECT_NE(listing.err.find("An error occurred decoding the 'CONTROL.DAT' QWK component "
                               "file. (Error -6)\n\nLine 5 should hold the registration number "
                               "and the BBS id, but the file ends after line 4.\n"),
              std::string::npos)
        << listing.err;
}

// The packet opened, if only in part: what it holds is listed, the loss is said on stderr,
// and the exit code is 0.
TEST_F(PacketListingTest, DamagedPacketIsListedAndItsLossPrinted) {
    const struct {
        const char* folder;
        std::size_t messages;
        const char* said;
    } cases[] = {
        {"cut-inside-message", 3,
         "zormail: MESSAGES.DAT is damaged: it ends inside a message, which is cut short, and 2 "
         "messages after it that the index files name are missing.\n"},
        {"cut-between-messages", 3,
         "zormail: MESSAGES.DAT is damaged: it ends before 2 messages that the index files "
         "name, and they are missing.\n"},
        {"truncated-messages", 1,
         "zormail: MESSAGES.DAT is damaged: it ends inside the last message, which is cut "
         "short; any messages after it are missing.\n"},
    };
    for (const auto& c : cases) {
        // The broken packets are kept as loose files in a folder and zipped here, so a case can be
        // changed by editing its files.
        std::vector<test::ZipMember> members;
        for (const auto& file :
             fs::directory_iterator(ZOR_TEST_DATA "/broken/" + std::string(c.folder))) {
            members.emplace_back(file.path().filename().string(), ReadFile(file.path()));
        }
        const std::string packet = m_home.Dir() + "CUT.QWK";
        // The rounds share one packet name, so the file must be truncated: the bytes of a longer
        // packet would otherwise remain behind a shorter one.
        std::ofstream(packet, std::ios::binary | std::ios::trunc) << test::ZipBytes(members);
        const Listing listing = List({packet});
        EXPECT_EQ(listing.code, 0) << c.folder;
        std::size_t messages = 0;
        // The step of one past each match keeps find() from returning the same place for ever.
        for (std::size_t at = 0; (at = listing.out.find("MSG\t", at)) != std::string::npos; ++at) {
            ++messages;
        }
        EXPECT_EQ(messages, c.messages) << c.folder << listing.out;
        // Compared whole, not searched, so a second complaint on stderr would fail the case as
        // well.
        EXPECT_EQ(listing.err, c.said) << c.folder;
    }
}

// A Blue Wave packet (.SU0) lists as a QWK packet does; a damaged one says what it lost.
TEST_F(PacketListingTest, ListsBlueWavePacketsAndTheirLosses) {
    const test::BwTestFiles sound = test::BuildBlueWave(test::SampleAreas());
    // Writes to the same path on each call, so the damaged packet replaces the sound one.
    const auto zip = [this](const test::BwTestFiles& files) {
        const std::string packet = m_home.Dir() + "WAVETEST.SU0";
        std::ofstream(packet, std::ios::binary | std::ios::trunc)
            << test::ZipBytes({{"WAVETEST.INF", files.inf},
                               {"WAVETEST.MIX", files.mix},
                               {"WAVETEST.FTI", files.fti},
                               {"WAVETEST.DAT", files.dat}});
        return packet;
    };
    Listing listing = List({zip(sound), "--bodies"});
    EXPECT_EQ(listing.code, 0) << listing.err;
    EXPECT_EQ(listing.err, "");
    // Compares just the part before the first message; the messages are sampled by the searches
    // below.
    EXPECT_EQ(listing.out.substr(0, listing.out.find("MSG")),
              "BBS\tWave Test BBS\tWAVETEST\tDemo User\n"
              "CONF\t0\t65535\tPersonal\t2\n"
              "CONF\t1\t65534\tReplies\t0\n"
              "CONF\t2\t0\tGeneral chat [GENERAL]\t2\n"
              "CONF\t3\t1\tNothing here [EMPTY]\t0\n"
              "CONF\t4\t2\tNetmail [NETMAIL, netmail]\t1\n");
    // The sender ends after 25 characters, the same width to which the QWK test's long subject is
    // cut.
    EXPECT_NE(listing.out.find("MSG\t2\t1\t101\t01-01-26\t21:05\tChristopher Alexander Lon\tAll"),
              std::string::npos)
        << listing.out;
    EXPECT_NE(listing.out.find("TXT\tFirst line\nTXT\tSecond line\n"), std::string::npos);
    test::BwTestFiles cut = sound;
    // Keeps one FTI record. The areas count 2 + 0 + 1 = 3 messages, so 2 are past the end of the
    // file, the number the message below gives.
    cut.fti.resize(sizeof(BwFtiRecord));
    listing = List({zip(cut)});
    EXPECT_EQ(listing.code, 0);
    EXPECT_EQ(listing.err, "zormail: This Blue Wave packet is damaged: 2 messages that the MIX "
                           "file counts are past the end of the FTI file, and missing.\n");
}

// One block over what the reader holds: said with its size before anything is unpacked,
// with no archiver error and no missing file before it.
TEST_F(PacketListingTest, OversizeMessagesFileIsNamedWithItsSize) {
    test::ZipMember messages("MESSAGES.DAT", std::string(128, ' '));
    // Only the declared size is raised, to 2147483648, one byte over the limit; the member still
    // carries 128 bytes. The refusal must come from the size in the archive, and the test needs no
    // huge file. The 64-bit type matters, since the value does not fit a 32-bit int.
    messages.size = std::uint64_t{1} << 31;
    const std::string packet = m_home.Dir() + "HUGE.QWK";
    std::ofstream(packet, std::ios::binary) << test::ZipBytes(
        {{"CONTROL.DAT", ReadFile(ZOR_TEST_DATA "/broken/ndx-past-end/CONTROL.DAT")}, messages});
    const Listing listing = List({packet});
    EXPECT_EQ(listing.code, 1);
    EXPECT_TRUE(listing.out.empty());
    EXPECT_EQ(listing.err, "Unable to 'unpack' this mail packet.\n\nIts 'MESSAGES.DAT' QWK "
                           "component file is 2147483648 bytes, too large: ZOR Mail/2 can read "
                           "at most 2147483647 bytes of it.\n\n\n");
}

// The names are numbered from 0 in order, so Main Board becomes 0 and General Discussion 1, at
// indexes 2 and 3 behind the two fixed entries. Messages must still find their conference: for
// MULTICNF.QWK the counts 1 and 2 have to give three MSG lines.
TEST_F(PacketListingTest, ConferenceListsOfNamesOnlyListEveryMessage) {
    const struct {
        const char* packet;
        const char* conferences; // the packet's own
        std::size_t messages;
    } cases[] = {
        {"DEMO1.QWK", "CONF\t2\t0\tMain Board\t1\n", 1},
        {"MULTICNF.QWK", "CONF\t2\t0\tMain Board\t1\nCONF\t3\t1\tGeneral Discussion\t2\n", 3},
        {"ANSI_DEMO.QWK", "CONF\t2\t0\tMain Board\t1\n", 1},
    };
    for (const auto& c : cases) {
        const Listing listing = List({kPackets + c.packet});
        ASSERT_EQ(listing.code, 0) << c.packet << listing.err;
        EXPECT_NE(listing.out.find(c.conferences), std::string::npos) << listing.out;
        std::size_t messages = 0;
        for (std::size_t at = 0; (at = listing.out.find("\nMSG\t", at)) != std::string::npos;
             ++at) {
            ++messages;
        }
        EXPECT_EQ(messages, c.messages) << listing.out;
        EXPECT_EQ(listing.err, "zormail: CONTROL.DAT was repaired: from line 12 the conferences "
                               "are listed by name only and are numbered from 0 in order.\n");
    }
}

// The test creates neither packet, and a missing packet exits with 1. A result of 2 thus shows
// that the arguments are refused before a packet is opened.
TEST_F(PacketListingTest, BadArgumentsExit2) {
    EXPECT_EQ(List({}).code, 2);
    EXPECT_EQ(List({"A.QWK", "--order", "999"}).code, 2);
    EXPECT_EQ(List({"A.QWK", "B.QWK"}).code, 2);
}

TEST_F(PacketListingTest, ChangesNoSettingAndNoFileOfTheUser) {
    const std::string ini = m_home.Dir() + "ZORMAIL.INI";
    std::ofstream(ini) << "[ZORMail]\nLast-Pkt=/old/PACKET.QWK\nSort Order=418\n";
    // Taken before the run and compared byte for byte after it, so even a rewrite that kept the
    // settings' meaning would be noticed.
    const std::string before = ReadFile(ini);

    const Listing listing = List({kPackets + "VISION3.QWK"});
    ASSERT_EQ(listing.code, 0) << listing.err;
    // Proves that the INI file was read at all; without this, an unchanged file would prove
    // little.
    EXPECT_NE(listing.out.find("MSG\t3\t0\t      1\t"), std::string::npos)
        << "the user's Sort Order is used";
    EXPECT_EQ(ReadFile(ini), before);
    EXPECT_FALSE(fs::exists(m_home.Dir() + "ZORMAIL.$$$"));
    EXPECT_EQ(GetProgramDir(), m_home.Dir());
}

TEST_F(PacketListingTest, HidesTwitsAsTheWindowDoes) {
    // Without index files the conferences come from the headers, where the filter applies.
    const std::string files = m_home.Dir() + "files";
    fs::create_directory(files);
    // The steps are chained with &&, so a failure in one of them gives a nonzero status and stops
    // the test here, not later with a puzzling listing. The quotes keep paths with blanks in one
    // piece.
    ASSERT_EQ(std::system(("cd '" + files +
                           "' && unzip -q '" ZOR_DEMO_PACKET
                           "' && rm -f *.NDX && zip -q ../NOINDEX.QWK *")
                              .c_str()),
              0);
    std::ofstream(m_home.Dir() + "TWITS") << "BOB BAUD\n";
    std::ofstream(m_home.Dir() + "ZORMAIL.INI")
        << "[ZORMail]\nToggles=2\nTwit File=" << m_home.Dir() << "TWITS\n";

    const Listing listing = List({m_home.Dir() + "NOINDEX.QWK"});
    ASSERT_EQ(listing.code, 0) << listing.err;
    // Shows that messages are listed at all; an empty listing would also lack the hidden sender
    // and pass the next check.
    EXPECT_NE(listing.out.find("\tMARY MODEM\t"), std::string::npos);
    EXPECT_EQ(listing.out.find("\tBOB BAUD\t"), std::string::npos) << listing.out;
}

TEST_F(PacketListingTest, SettingsNamedWithIAreReadBeforeOrAfterThePacket) {
    // The home's own file asks for a different order from the one named with -i, so the expected
    // order points to the named file.
    std::ofstream(m_home.Dir() + "ZORMAIL.INI") << "[ZORMail]\nSort Order=419\n";
    const std::string other = m_home.Dir() + "OTHER.INI";
    std::ofstream(other) << "[ZORMail]\nSort Order=418\n";
    const std::string before = ReadFile(other);
    const std::string packet = kPackets + "VISION3.QWK";
    // "--list" may come after the settings, as well as first.
    for (const auto& args : {std::vector<std::string>{"--list", "-i" + other, packet},
                             std::vector<std::string>{"--list", packet, "-I" + other},
                             std::vector<std::string>{"-i" + other, "--list", packet}}) {
        // The position of "--list" is what varies here, so the arguments go in as they are and not
        // through List().
        ASSERT_TRUE(IsListCommand(args));
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(RunListCommand(args, out, err), 0) << err.str();
        EXPECT_NE(out.str().find("MSG\t3\t0\t      1\t"), std::string::npos)
            << "number order from " << other;
    }
    EXPECT_EQ(ReadFile(other), before);
    // Settings and a packet without "--list" must not be taken for a listing.
    EXPECT_FALSE(IsListCommand({"-i" + other, packet}));
}

TEST_F(PacketListingTest, RefusedPacketIsNamedWithItsReason) {
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that does not
    // check the file's type first would hang.
    test::TestFifo fifo(m_home.Dir() + "FIFO.QWK");
    const std::pair<std::string, std::string> cases[] = {
        {m_home.Dir() + "MISSING.QWK", "No such file or directory"},
        {m_home.Path(), "Is a directory"},
        {fifo.Path(), "not a regular file"}};
    for (const auto& [path, reason] : cases) {
        Listing listing;
        // The time limit turns such a hang into a failure. The assertion must come first, because
        // the listing is filled in by the call it guards.
        ASSERT_TRUE(fifo.ReturnsInTime([&] { listing = List({path}); })) << path;
        EXPECT_EQ(listing.code, 1);
        EXPECT_NE(listing.err.find("'" + path + "' cannot be read: " + reason), std::string::npos)
            << listing.err;
    }
}

// A settings file that cannot be read is reported, yet the listing goes on and exits with 0; the
// same kind of file given as the packet ends it with 1.
TEST_F(PacketListingTest, FifoSettingsFileIsReportedAndTheDefaultsApply) {
    test::TestFifo fifo(m_home.Dir() + "FIFO.INI");
    Listing listing;
    ASSERT_TRUE(fifo.ReturnsInTime([&] { listing = List({"-i" + fifo.Path(), ZOR_DEMO_PACKET}); }));
    EXPECT_EQ(listing.code, 0) << listing.err;
    EXPECT_NE(listing.err.find("INI file '" + fifo.Path() + "' cannot be read: not a regular file"),
              std::string::npos)
        << listing.err;
}

TEST_F(PacketListingTest, AnsweredQuestionIsPrinted) {
    const std::string unzipper = m_home.Dir() + "failing-unzip";
    // Stands in for an archiver that fails: it unpacks nothing and returns 3, the errorlevel
    // looked for below.
    std::ofstream(unzipper) << "#!/bin/sh\nexit 3\n";
    fs::permissions(unzipper, fs::perms::owner_all);
    std::ofstream(m_home.Dir() + "ZORMAIL.INI") << "[ZORMail]\nUnZipper=" << unzipper << "\n";
    const Listing listing = List({ZOR_DEMO_PACKET});
    EXPECT_EQ(listing.code, 1);
    EXPECT_NE(listing.err.find("errorlevel 3"), std::string::npos) << listing.err;
    // The listing does not wait for a reply: it answers the question with No, says so on stderr
    // and ends with 1.
    EXPECT_NE(listing.err.find("zormail: answered No to message 79"), std::string::npos)
        << listing.err;
}

// True when the process is gone or a zombie.
bool Ended(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself hold blanks or a ")", so the state
    // letter is found from the last ")". In "812 (sleep) Z 1" the three characters from there are
    // ") Z", a zombie.
    const std::size_t state = stat.rfind(')');
    return stat.empty() || (state != std::string::npos && stat.compare(state, 3, ") Z") == 0);
}

// True while a thread of the process waits for a child: the listing has its archiver
// registered by then, so that a signal ends both.
bool WaitsForAChild(pid_t pid) {
    // With an error code, opening the task folder of a process that has gone gives an empty range
    // and does not throw.
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        long call = -1;
        std::istringstream(ReadFile((task.path() / "syscall").string())) >> call;
        // The file begins with the number of the system call in which the thread is blocked, or
        // with a word such as "running", which does not parse as a number. If the program waited
        // for its archiver by another call than waitid, this would never match and the caller
        // would time out.
        if (call == SYS_waitid) {
            return true;
        }
    }
    return false;
}

// Runs the listing in a child process with a slow unzipper, ends it with `sig` once the
// unpack has begun, and returns how the child ended.
int InterruptedListingStatus(const std::string& home, int sig) {
    // The script writes its process id to one name and then renames the file, so once unzip.pid
    // exists it is complete. The exec keeps the same id, so the number read later is that of the
    // sleeping process itself.
    const std::string unzipper = home + "slow-unzip";
    std::ofstream(unzipper) << "#!/bin/sh\necho $$ > '" << home << "unzip.new'\nmv '" << home
                            << "unzip.new' '" << home << "unzip.pid'\nexec sleep 600\n";
    fs::permissions(unzipper, fs::perms::owner_all);
    std::ofstream(home + "ZORMAIL.INI") << "[ZORMail]\nUnZipper=" << unzipper << "\n";
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs no destructors: those of its copy of the fixture
    // would act on the home the parent is still using. Its output stays in its own memory, and the
    // parent sees just the exit status.
    if (child == 0) {
        std::ostringstream out;
        std::ostringstream err;
        ::_exit(RunListCommand({"--list", ZOR_DEMO_PACKET}, out, err));
    }
    // Not fatal on purpose: after a timeout the child is still signalled and reaped below, so it
    // is not left running.
    EXPECT_TRUE(
        test::Eventually([&] { return fs::exists(home + "unzip.pid") && WaitsForAChild(child); }));
    ::kill(child, sig);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(PacketListingTest, InterruptedListingRemovesItsScratchFolder) {
    // A folder of its own for scratch files, so that anything left behind shows up as an entry in
    // it. The variable is set before the fork, and the child inherits it.
    const std::string tmp = m_home.Dir() + "tmp";
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        fs::create_directory(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const int status = InterruptedListingStatus(m_home.Dir(), sig);
        ::unsetenv("TMPDIR");
        // The child must die of the signal itself. Cleaning up and then leaving by an ordinary
        // exit would fail here, even with code 128 + sig.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(fs::is_empty(tmp)) << "scratch folder left in " << tmp;
        const pid_t unzip = std::stoi(ReadFile(m_home.Dir() + "unzip.pid"));
        // The archiver is a child of the listing, not of this process, so it cannot be waited for
        // and is polled through /proc. If it is still there, it is killed so that its sleep of 600
        // seconds does not outlast the tests.
        if (!test::Eventually([&] { return Ended(unzip); })) {
            ADD_FAILURE() << "the archiver outlived the listing";
            ::kill(unzip, SIGKILL);
        }
        fs::remove_all(tmp);
        // A leftover pid file would let the next round's wait see an unzipper that has not started
        // yet.
        fs::remove(m_home.Dir() + "unzip.pid");
    }
}

// The demo packet, and the same files packed by the other archivers, list the same.
class RepackTest : public PacketListingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RepackTest, RepackedDemoPacketListsTheSame) {
    const std::string command = GetParam();
    // The first word of the command is the program: "arj a -e -y" gives "arj". A machine without
    // it skips the case.
    const std::string program = command.substr(0, command.find(' '));
    if (!FindOnPath(program)) {
        GTEST_SKIP() << program << " is not installed";
    }
    const Listing zip = List({ZOR_DEMO_PACKET, "--bodies"});
    ASSERT_EQ(zip.code, 0) << zip.err;
    // Makes sure the reference holds message bodies, as two listings without them could agree and
    // prove nothing.
    ASSERT_NE(zip.out.find("TXT\t"), std::string::npos);

    const std::string files = m_home.Dir() + "files";
    fs::create_directory(files);
    ASSERT_EQ(std::system(("cd '" + files + "' && unzip -q '" ZOR_DEMO_PACKET "'").c_str()), 0);
    // Whatever the archiver, the packet is called DEMO.QWK, so its name does not tell the format.
    const std::string repacked = m_home.Dir() + "DEMO.QWK";
    ASSERT_EQ(
        std::system(
            ("cd '" + files + "' && " + command + " '" + repacked + "' * >/dev/null 2>&1").c_str()),
        0);
    const Listing other = List({repacked, "--bodies"});
    EXPECT_EQ(other.code, 0) << other.err;
    EXPECT_EQ(other.out, zip.out);
}

INSTANTIATE_TEST_SUITE_P(Archivers, RepackTest, ::testing::Values("arj a -e -y", "jlha a", "arc a"),
                         [](const auto& info) {
                             // Test names may not hold blanks, so the command is cut at the first
                             // one: "jlha a" becomes "jlha". Two commands of the same program
                             // would clash.
                             std::string name = info.param;
                             return name.substr(0, name.find(' '));
                         });

} // namespace
