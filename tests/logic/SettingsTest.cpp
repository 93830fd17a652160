/*
 * Runs the settings store against a real INI file in a temporary home. The store is state shared
 * by the whole process: OpenSettings loads the file, queries answer from memory, and a write
 * changes memory and then rewrites the file within the same call. Tests therefore prove that a
 * value reached the disk by reopening the file, and that a write was skipped by deleting the file
 * and seeing that it does not come back. Other tests make the write fail and check that the old
 * file stays as it was.
 */
#include "core/Settings.h"

#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Startup.h"
#include "support/MessageRecorder.h"
#include "support/TempHome.h"
#include "support/TestFifo.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own home folder and file name. The file does not exist until a test writes
// it, and each test opens the store itself, since some need to prepare the file first or never
// open it.
class SettingsTest : public ::testing::Test {
protected:
    // The store outlives the fixture object, so a file left open here would still be in use when
    // the next test starts.
    void TearDown() override { zor::CloseSettings(); }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // following OpenSettings reads it. Binary mode keeps line ends exactly as given.
    void WriteFile(const std::string& text) const {
        std::ofstream(m_ini, std::ios::binary) << text;
    }
    std::string ReadFile() const {
        std::ifstream in(m_ini, std::ios::binary);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Closes and reopens, so the values come from the file.
    void Reopen() const {
        zor::CloseSettings();
        zor::OpenSettings(m_ini);
    }

    // Must stay the first member: the two paths below are initialised from it, and members are
    // initialised in the order of declaration.
    zor::test::TempHome m_home;
    const std::string m_dir = m_home.Path();
    const std::string m_ini = m_home.Dir() + "ZORMAIL.INI";
};

// An empty number counts as absent and gives the fallback, but text without digits gives 0.
// Leading blanks and a sign are accepted and reading stops at the first other character, so "
// -12a" is -12. Too large a number stops at the 32-bit limit.
TEST_F(SettingsTest, QueryIntOptionParsesStoredTextLikeDecimalConversion) {
    WriteFile("[ZORMail]\nEmpty=\nWord=abc\nMixed= -12a\nPlus=+7\nHuge=99999999999\n");
    zor::OpenSettings(m_ini);
    EXPECT_EQ(zor::QueryIntOption("Empty", 5), 5);
    EXPECT_EQ(zor::QueryIntOption("Absent", 5), 5);
    EXPECT_EQ(zor::QueryIntOption("Word", 5), 0);
    EXPECT_EQ(zor::QueryIntOption("Mixed", 5), -12);
    EXPECT_EQ(zor::QueryIntOption("Plus", 5), 7);
    EXPECT_EQ(zor::QueryIntOption("Huge", 5), INT32_MAX);
}

// For this comparison an absent key counts as 0. Writing 0 to it therefore succeeds without
// storing anything, and a later query still returns its own fallback, here 5.
TEST_F(SettingsTest, WriteIntOptionSkipsValuesEqualToStoredOrZeroForAbsent) {
    zor::OpenSettings(m_ini);
    EXPECT_TRUE(zor::WriteIntOption("Sort Order", 0));
    EXPECT_FALSE(fs::exists(m_ini)) << "writing 0 to an absent key must store nothing";
    EXPECT_EQ(zor::QueryIntOption("Sort Order", 5), 5);

    EXPECT_TRUE(zor::WriteIntOption("Sort Order", -419));
    // The unchanged value is judged against memory, not the disk: the second write of -419
    // succeeds and yet does not bring the deleted file back.
    fs::remove(m_ini);
    EXPECT_TRUE(zor::WriteIntOption("Sort Order", -419));
    EXPECT_FALSE(fs::exists(m_ini)) << "an unchanged value must not be written";
}

// A colour: black is 0, and an absent key means another colour.
TEST_F(SettingsTest, StoreIntOptionWritesZeroForAnAbsentKeyButNoUnchangedValue) {
    zor::OpenSettings(m_ini);
    EXPECT_TRUE(zor::StoreIntOption("MsgTxtBkGnd", 0));
    Reopen();
    // The fallback differs from the stored value, so a 0 that was lost on the way would show as
    // 0xFFFFFF.
    EXPECT_EQ(zor::QueryIntOption("MsgTxtBkGnd", 0xFFFFFF), 0);
    fs::remove(m_ini);
    EXPECT_TRUE(zor::StoreIntOption("MsgTxtBkGnd", 0));
    EXPECT_FALSE(fs::exists(m_ini)) << "an unchanged value must not be written";
    EXPECT_TRUE(zor::StoreIntOption("MsgTxtBkGnd", 0x123456));
    Reopen();
    EXPECT_EQ(zor::QueryIntOption("MsgTxtBkGnd", 0), 0x123456);
}

TEST_F(SettingsTest, ValuesSurviveReopenWithBlanksInKeysAndEscapedText) {
    zor::OpenSettings(m_ini);
    // Holds a backslash followed by the letter n right before a real line break, and ends in a
    // backslash. Escaping that left backslashes alone would mix these up on reading.
    const std::string awkward = "C:\\DOWN\\n\r\nline2\\";
    const std::vector<std::uint8_t> data = {0x00, 0xFF, 0x10, 0x0A};
    ASSERT_TRUE(zor::WriteStringOption("Reply Path", awkward));
    // Keys differ by case, so this must not replace the value written just before.
    ASSERT_TRUE(zor::WriteStringOption("reply path", "lower"));
    ASSERT_TRUE(zor::WriteIntOption("Toggles", 0x100));
    ASSERT_TRUE(zor::WriteDataOption("MainWnd Position", data));
    Reopen();
    EXPECT_EQ(zor::QueryStringOption("Reply Path", "", 260), awkward);
    EXPECT_EQ(zor::QueryStringOption("reply path", "", 260), "lower");
    EXPECT_EQ(zor::QueryIntOption("Toggles", 0), 0x100);
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(zor::QueryDataOption("MainWnd Position", back, 64));
    EXPECT_EQ(back, data);
    // One "key=value" line per key: the escaped text holds no raw line break.
    const std::string file = ReadFile();
    // The section line and four keys make five line ends; a sixth would mean that a value was
    // stored with a raw break.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 5);
}

// The size counts a closing null as a C buffer would: size 5 leaves four characters, "nano", and
// size 0 leaves none. The fallback is cut the same way. Unlike an empty number, a stored empty
// text is a value and wins over the fallback.
TEST_F(SettingsTest, QueryStringOptionCutsToBufferAndKeepsStoredEmptyText) {
    zor::OpenSettings(m_ini);
    ASSERT_TRUE(zor::WriteStringOption("Editor", "nano -w"));
    EXPECT_EQ(zor::QueryStringOption("Editor", "", 5), "nano");
    EXPECT_EQ(zor::QueryStringOption("Editor", "", 0), "");
    EXPECT_EQ(zor::QueryStringOption("Missing", "fallback", 4), "fal");
    ASSERT_TRUE(zor::WriteStringOption("Editor", ""));
    EXPECT_EQ(zor::QueryStringOption("Editor", "fallback", 260), "");
}

TEST_F(SettingsTest, WriteStringOptionComparesWholeStoredText) {
    zor::OpenSettings(m_ini);
    EXPECT_TRUE(zor::WriteStringOption("Last Tagline", ""));
    EXPECT_FALSE(fs::exists(m_ini)) << "an empty text for an absent key stores nothing";

    // A shorter text that is a prefix of the stored one must still replace it.
    const std::string longText(300, 'x');
    ASSERT_TRUE(zor::WriteStringOption("Last Tagline", longText));
    // The first 254 characters equal the stored ones, so a comparison through a cut buffer could
    // take the text for unchanged. The query below allows 400 so that leftover characters would
    // show.
    ASSERT_TRUE(zor::WriteStringOption("Last Tagline", std::string(254, 'x')));
    Reopen();
    EXPECT_EQ(zor::QueryStringOption("Last Tagline", "", 400), std::string(254, 'x'));
}

TEST_F(SettingsTest, WriteDataOptionSkipsSmallUnchangedDataButAlwaysWritesLongData) {
    zor::OpenSettings(m_ini);
    const std::vector<std::uint8_t> small(8, 0x42);
    const std::vector<std::uint8_t> large(300, 0x17);
    ASSERT_TRUE(zor::WriteDataOption("MainWnd Size", small));
    ASSERT_TRUE(zor::WriteDataOption("PrintSetup", large));

    // With the file gone, its return tells which of the two writes really went to disk: the 8
    // bytes are compared and skipped, the 300 bytes are not.
    fs::remove(m_ini);
    ASSERT_TRUE(zor::WriteDataOption("MainWnd Size", small));
    EXPECT_FALSE(fs::exists(m_ini));
    ASSERT_TRUE(zor::WriteDataOption("PrintSetup", large));
    EXPECT_TRUE(fs::exists(m_ini)) << "data over 256 bytes is written every time";

    std::vector<std::uint8_t> back;
    // Data longer than the limit is cut to it and still counts as found; only an absent key gives
    // false here.
    EXPECT_TRUE(zor::QueryDataOption("PrintSetup", back, 10));
    EXPECT_EQ(back.size(), 10u);
    EXPECT_FALSE(zor::QueryDataOption("Absent", back, 10));
}

TEST_F(SettingsTest, QueryDataOptionRefusesTextThatIsNotHex) {
    WriteFile("[ZORMail]\nPrintFont=12zz\nOdd=abc\n");
    zor::OpenSettings(m_ini);
    // Filled beforehand to show that a refused query also clears the caller's vector.
    std::vector<std::uint8_t> back{1, 2};
    // Letters outside the hex digits spoil the whole value, even after a valid "12", and so does
    // an odd number of digits.
    EXPECT_FALSE(zor::QueryDataOption("PrintFont", back, 64));
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(zor::QueryDataOption("Odd", back, 64));
}

// Of two lines with the same key the first one counts, for reading and for replacing, and the
// second stays as a foreign line. The new Toggles line goes directly after the first Reply Path,
// ahead of that duplicate. The line ending in CR LF keeps its ending although the others have
// none.
TEST_F(SettingsTest, RewriteKeepsUnknownLinesExactly) {
    const std::string original = "; a comment\n"
                                 "[Other]\n"
                                 "Toggles=999\n"
                                 "garbage without equals\n"
                                 "[ZORMail]\n"
                                 "# hash comment=1\n"
                                 "Reply Path=/old\n"
                                 "Reply Path=/duplicate\n"
                                 "not a setting\r\n"
                                 "[Tail]\n"
                                 "x=y\n";
    WriteFile(original);
    zor::OpenSettings(m_ini);
    EXPECT_EQ(zor::QueryIntOption("Toggles", 7), 7) << "keys of other sections are not ours";
    EXPECT_EQ(zor::QueryStringOption("Reply Path", "", 260), "/old");
    ASSERT_TRUE(zor::WriteStringOption("Reply Path", "/new"));
    ASSERT_TRUE(zor::WriteIntOption("Toggles", 16));
    EXPECT_EQ(ReadFile(), "; a comment\n"
                          "[Other]\n"
                          "Toggles=999\n"
                          "garbage without equals\n"
                          "[ZORMail]\n"
                          "# hash comment=1\n"
                          "Reply Path=/new\n"
                          "Toggles=16\n"
                          "Reply Path=/duplicate\n"
                          "not a setting\r\n"
                          "[Tail]\n"
                          "x=y\n");
}

TEST_F(SettingsTest, FileWithoutOurSectionGetsOneAppended) {
    // The last line has no line break, so one has to be added before the section header; otherwise
    // the two would run together as "A=1[ZORMail]".
    WriteFile("[Other]\nA=1");
    zor::OpenSettings(m_ini);
    ASSERT_TRUE(zor::WriteIntOption("Quoting", 4));
    EXPECT_EQ(ReadFile(), "[Other]\nA=1\n[ZORMail]\nQuoting=4\n");
}

TEST_F(SettingsTest, FailedWriteLeavesOldFileIntactAndKeepsValueInMemory) {
    WriteFile("[ZORMail]\nQuoting=2\n");
    zor::OpenSettings(m_ini);
    // Must exist before the failing writes, so that the message they raise is caught.
    zor::test::MessageRecorder messages;

    // A file size limit makes every write of the new file fail, even for root.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write
    // returns an error instead, which is the case wanted here.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    // Only the soft limit is lowered. A process without privileges could not raise the hard limit
    // again afterwards.
    tiny.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The result is kept and checked after the limit is restored, because the limit holds for the
    // whole process, including test output sent to a file.
    const bool written = zor::WriteStringOption("Reply Path", "/some/long/path/to/replies");
    // A second failure, to show that the message is not repeated.
    zor::WriteIntOption("Quoting", 3);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    // The user hears of it once, with the file and the reason.
    const auto shown = messages.Requests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, zor::Text::SettingsWriteFailed);
    EXPECT_NE(shown[0].text.find("'" + m_ini + "': File too large"), std::string::npos)
        << shown[0].text;
    EXPECT_EQ(ReadFile(), "[ZORMail]\nQuoting=2\n");
    EXPECT_EQ(zor::QueryStringOption("Reply Path", "", 260), "/some/long/path/to/replies");
    // No leftover may contain the settings name behind a dot, the mark of the temporary file; the
    // settings file itself has no such dot and passes.
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".ZORMAIL.INI"), std::string::npos)
            << "temporary file left behind: " << entry.path();
    }
    // The next successful write carries the kept value to the file.
    ASSERT_TRUE(zor::WriteIntOption("Quoting", 1));
    Reopen();
    EXPECT_EQ(zor::QueryStringOption("Reply Path", "", 260), "/some/long/path/to/replies");
}

// The folder stays writable, so a new file could be put in place of the old one; the file's own
// mode has to be respected. There is no exception for root here, so the refusal cannot rest on the
// system denying access. The value still changes in memory.
TEST_F(SettingsTest, ReadOnlyFileIsNeverReplaced) {
    WriteFile("[ZORMail]\nQuoting=2\n");
    ::chmod(m_ini.c_str(), 0444);
    zor::OpenSettings(m_ini);
    EXPECT_FALSE(zor::WriteIntOption("Quoting", 3));
    EXPECT_EQ(zor::QueryIntOption("Quoting", 0), 3);
    EXPECT_EQ(ReadFile(), "[ZORMail]\nQuoting=2\n");
}

TEST_F(SettingsTest, ReadOnlyDirectoryFailsTheWriteWithoutDamage) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only directories";
    }
    WriteFile("[ZORMail]\nQuoting=2\n");
    zor::OpenSettings(m_ini);
    // The file can be read and its own mode still allows writing, but nothing can be created
    // beside it. The write must fail then, rather than fall back to overwriting the file in place.
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(zor::WriteIntOption("Quoting", 3));
    // Write access is given back before the checks, so the folder can be cleaned up even when one
    // of them fails.
    fs::permissions(m_dir, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(), "[ZORMail]\nQuoting=2\n");
}

// A missing file or folder is no error on opening: queries give their fallbacks, and the first
// write that stores something creates both folder levels and the file.
TEST_F(SettingsTest, MissingDirectoryIsCreatedOnFirstWrite) {
    const std::string nested = m_dir + "/a/b/ZORMAIL.INI";
    zor::OpenSettings(nested);
    EXPECT_EQ(zor::QueryIntOption("Quoting", 1), 1);
    ASSERT_TRUE(zor::WriteIntOption("Quoting", 4));
    zor::CloseSettings();
    zor::OpenSettings(nested);
    EXPECT_EQ(zor::QueryIntOption("Quoting", 1), 4);
}

TEST_F(SettingsTest, UnreadableSettingsPathIsNeverOverwritten) {
    fs::create_directory(m_ini); // a directory where the file should be
    std::string reason;
    // A path that exists but cannot be read is different from a missing one: opening gives -1 and
    // the system's reason. Writes then report failure but still change memory, so the session
    // keeps its values.
    EXPECT_EQ(zor::OpenSettings(m_ini, &reason), -1);
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_FALSE(zor::WriteIntOption("Quoting", 4));
    EXPECT_EQ(zor::QueryIntOption("Quoting", 1), 4);
    EXPECT_TRUE(fs::is_directory(m_ini));
}

TEST_F(SettingsTest, FifoSettingsFileIsRefusedWithoutWaitingForAWriter) {
    zor::test::TestFifo fifo(m_ini);
    zor::test::MessageRecorder messages;
    // Opening a FIFO for reading normally waits until some process opens it for writing, which
    // would hang the program at its start. OpenSettingsFile must come back by itself and report
    // the failure as a message.
    ASSERT_TRUE(fifo.ReturnsInTime([&] { zor::OpenSettingsFile(m_ini); }));
    ASSERT_EQ(messages.Texts(), std::vector<zor::Text>{zor::Text::SettingsReadFailed});
    EXPECT_NE(messages.Requests()[0].text.find("not a regular file"), std::string::npos);
    EXPECT_FALSE(zor::WriteIntOption("Quoting", 4));
    struct stat info {};
    // lstat looks at the entry itself: a write that replaced the FIFO by a regular file would show
    // here.
    ASSERT_EQ(::lstat(m_ini.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(SettingsTest, MemoryOnlySettingsAreReadButNeverWritten) {
    WriteFile("[ZORMail]\nQuoting=2\n");
    ASSERT_EQ(zor::OpenSettings(m_ini, nullptr, zor::SettingsWrites::MemoryOnly), 0);
    zor::WriteIntOption("Quoting", 5);
    EXPECT_EQ(zor::QueryIntOption("Quoting", 0), 5);
    // Closing must not save the changed value either, so the file is compared only after it.
    zor::CloseSettings();
    EXPECT_EQ(ReadFile(), "[ZORMail]\nQuoting=2\n");
}

// With no file opened, a write is not even kept in memory: the query still gives its fallback.
// After an open that failed, as in the directory test, values are kept.
TEST_F(SettingsTest, WithoutOpenFileQueriesGiveFallbacksAndWritesAreDropped) {
    EXPECT_FALSE(zor::WriteIntOption("Quoting", 4));
    EXPECT_EQ(zor::QueryIntOption("Quoting", 1), 1);
    EXPECT_EQ(zor::SettingsPath(), "");
}

TEST_F(SettingsTest, TogglesFallBackOnlyWhileAbsent) {
    zor::OpenSettings(m_ini);
    EXPECT_TRUE(zor::IsToggleSet(zor::Toggle::TaglinesEnabled));
    EXPECT_TRUE(zor::IsToggleSet(zor::Toggle::InternalEditor));
    EXPECT_FALSE(zor::IsToggleSet(zor::Toggle::TwitFilter));

    // The first change stores the key, and from then on the defaults no longer apply. Only the
    // changed bit is stored, not the defaults with it, so the value is 0x100 and taglines, on a
    // moment ago, are now off.
    zor::SetToggle(zor::Toggle::KeepMessageListOpen, true);
    EXPECT_EQ(zor::QueryIntOption("Toggles", 0), 0x100);
    EXPECT_FALSE(zor::IsToggleSet(zor::Toggle::TaglinesEnabled));
    EXPECT_FALSE(zor::IsToggleSet(zor::Toggle::SaveWindowSettings));

    // These two bits join 0x100 to make 0x20110; clearing 0x100 then leaves 0x20010, so neither
    // call disturbs the other bits.
    zor::SetToggle(zor::Toggle::TaglinesEnabled | zor::Toggle::ExpandTabs, true);
    zor::SetToggle(zor::Toggle::KeepMessageListOpen, false);
    EXPECT_EQ(zor::QueryIntOption("Toggles", 0), 0x20010);
}

TEST_F(SettingsTest, ConcurrentWritersLoseNothing) {
    zor::OpenSettings(m_ini);
    constexpr int kThreads = 8;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int k = 0; k < kKeys; ++k) {
                // The added 1 matters: thread 0 would otherwise write 0 for its first key, and 0
                // for an absent key is not stored.
                zor::WriteIntOption("Key " + std::to_string(t) + " " + std::to_string(k),
                                    t * 1000 + k + 1);
                // The threads share this one value, so reading it, setting the bit and storing it
                // must be one locked step. Otherwise two threads could start from the same old
                // value and one bit would be lost. Eight threads set bits 0 to 7, which gives
                // 0xFF.
                zor::SetToggle(1u << t, true);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Runs only after the joins, as it closes the store that the threads were using.
    Reopen();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            EXPECT_EQ(zor::QueryIntOption("Key " + std::to_string(t) + " " + std::to_string(k), 0),
                      t * 1000 + k + 1);
        }
    }
    EXPECT_EQ(zor::QueryIntOption("Toggles", 0), 0xFF);
}

// Family members keep the names that settings files already hold.
TEST_F(SettingsTest, FamilyMembersAreStoredUnderTheirWindowOrSlotName) {
    zor::OpenSettings(m_ini);
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
    // Written through the family and read back below by the full key, which fixes how names are
    // joined: a window name comes before its suffix, as in "OpenDlg Size", while a slot number
    // comes last, as in "Save Find 3".
    zor::Write(zor::Key::WindowSize, "OpenDlg", bytes);
    zor::Write(zor::Key::WindowBaseFont, "MsgEditReply", bytes);
    // Store rather than Write, since Write would skip a 0 for an absent key and black would be
    // lost.
    zor::Store(zor::Key::WindowBackground, "ConfDlg", 0);
    zor::Write(zor::Key::FindSlot, "3", "found");
    zor::Write(zor::Key::SaveFileSlot, "9", "saved.txt");
    Reopen();
    std::vector<std::uint8_t> stored;
    EXPECT_TRUE(zor::QueryDataOption("OpenDlg Size", stored, 4));
    EXPECT_EQ(stored, bytes);
    EXPECT_TRUE(zor::QueryDataOption("MsgEditReply BaseFont", stored, 4));
    EXPECT_EQ(zor::QueryIntOption("ConfDlg BkGnd", 5), 0) << "black is stored";
    EXPECT_EQ(zor::Query(zor::Key::WindowBackground, "MsgDlg"), -1) << "absent: not applied";
    EXPECT_EQ(zor::QueryStringOption("Save Find 3", "", 256), "found");
    EXPECT_EQ(zor::QueryStringOption("Save File 9", "", 260), "saved.txt");
}

// A setup page shows its own value for an absent key; the readers keep theirs.
TEST_F(SettingsTest, ShownValuesStandInOnlyForAbsentKeys) {
    zor::OpenSettings(m_ini);
    // The same absent key gives 72 to the code that reads it and 70 to the setup page. Once 100 is
    // stored, the page shows 100.
    EXPECT_EQ(zor::Query(zor::Key::ReplyLineLength), 72);
    EXPECT_EQ(zor::QueryShown(zor::Key::ReplyLineLength), 70);
    EXPECT_EQ(zor::QueryShown(zor::Key::Toggles) & zor::Toggle::ExpandTabs, 0u);
    EXPECT_TRUE(zor::IsToggleSet(zor::Toggle::ExpandTabs));
    EXPECT_EQ(zor::QueryStored(zor::Key::Editor), std::nullopt);
    zor::Write(zor::Key::ReplyLineLength, 100);
    // Needed before the empty text: emptying a key that is absent would store nothing, and
    // QueryStored would still give nullopt.
    zor::Write(zor::Key::Editor, "nano");
    zor::Write(zor::Key::Editor, "");
    EXPECT_EQ(zor::QueryShown(zor::Key::ReplyLineLength), 100);
    EXPECT_EQ(zor::QueryStored(zor::Key::Editor), std::string()) << "an emptied editor stays empty";
}

} // namespace
