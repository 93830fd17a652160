/*
 * Runs the packet chooser's functions on real files in a temporary directory: where to start, what
 * to list and in which order, and how to rename or delete. The fixture opens a settings file and
 * makes a DOWNLOAD folder; options written by a test reach the chooser through those open
 * settings, which are closed again afterwards. A request is prepared first, then asked for its
 * directory, and may be prepared again after a packet was accepted. Sorting, column texts and
 * directory entries are tested on plain values without the fixture.
 */
#include "setup/PacketChooser.h"

#include "core/RawSettings.h"
#include "core/Settings.h"
#include "platform/National.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A program directory with an open settings file and a folder of packets beside it.
class PacketChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        zor::OpenSettings(m_home.Dir() + "ZORMAIL.INI");
        fs::create_directory(Dir("DOWNLOAD"));
    }
    void TearDown() override { zor::CloseSettings(); }

    std::string Dir(const std::string& name) const { return m_home.Dir() + name; }

    // A file of `size` bytes written at `modified` (seconds since the epoch).
    void Write(const std::string& path, std::size_t size, std::int64_t modified = 1700000000) {
        // The temporary stream closes the file at the end of this statement. Were it still open, a
        // later flush could overwrite the time set below.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        // The first entry is the access time and the second the modification time.
        const timespec times[2] = {{static_cast<time_t>(modified), 0},
                                   {static_cast<time_t>(modified), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    zor::test::TempHome m_home;
};

// current_path has no slash at its end, while the chooser's directories do.
std::string Cwd() {
    return fs::current_path().string() + "/";
}

TEST_F(PacketChooserTest, StartingDirectoryAndPatternFromTheMailPath) {
    struct Case {
        std::optional<std::string> mailPath;
        std::string directory;
        const char* pattern;
    };
    const std::string download = Dir("DOWNLOAD/");
    // A path ending in a pattern is split at its last slash, and a bare directory gets the default
    // pattern. If the directory does not exist, the pattern is still kept and only the directory
    // falls back to the current one.
    const Case cases[] = {
        {Dir("DOWNLOAD/*.QW?"), download, "*.QW?"},
        {Dir("DOWNLOAD"), download, "*.Q??"},
        {Dir("DOWNLOAD/"), download, "*.Q??"},
        {Dir("DOWNLOAD/./"), download, "*.Q??"},
        // Not a directory: the last name is taken as the pattern.
        {Dir("DOWNLOAD/BBS"), download, "BBS"},
        {Dir("missing/*.QWK"), Cwd(), "*.QWK"},
        {"./", Cwd(), "*.Q??"},
        {std::nullopt, Cwd(), "*.Q??"},
    };
    for (const Case& c : cases) {
        if (c.mailPath) {
            zor::WriteStringOption("Qwk Mail Path", *c.mailPath);
        } else {
            // A settings file without the key.
            zor::CloseSettings();
            // The rows before have already written the key to the first settings file, so an
            // absent key needs a new file. TearDown then closes this one.
            zor::OpenSettings(Dir("FRESH.INI"));
        }
        // Each row needs a new request, because a used one remembers the directory of the packet
        // it accepted.
        zor::PacketRequest request;
        zor::PreparePacketRequest(request);
        EXPECT_EQ(zor::StartingDirectory(request), c.directory) << c.mailPath.value_or("absent");
        EXPECT_EQ(request.pattern, c.pattern) << c.mailPath.value_or("absent");
    }
}

TEST_F(PacketChooserTest, AfterAnOpenTheNextUseStartsInThatPacketsDirectory) {
    fs::create_directory(Dir("OTHER"));
    zor::WriteStringOption("Qwk Mail Path", Dir("DOWNLOAD/*.QW?"));
    zor::PacketRequest request;
    zor::PreparePacketRequest(request);
    zor::AcceptPacketChoice(request, Dir("OTHER/MYBBS.QWK"));
    EXPECT_EQ(request.fullFile, Dir("OTHER/MYBBS.QWK"));

    // The new setting must have no effect: the request keeps its earlier pattern *.QW? and joins
    // it to the directory of the accepted packet.
    zor::WriteStringOption("Qwk Mail Path", Dir("DOWNLOAD/*.ZIP"));
    zor::PreparePacketRequest(request);
    EXPECT_EQ(request.fullFile, Dir("OTHER/*.QW?"));
    EXPECT_EQ(zor::StartingDirectory(request), Dir("OTHER/"));
    EXPECT_EQ(request.pattern, "*.QW?");
}

TEST_F(PacketChooserTest, ListingTakesMatchingPlainFilesWithSizeAndTime) {
    const std::string dir = Dir("DOWNLOAD/");
    Write(dir + "small.qwk", 1023, 1000);
    Write(dir + "TWO.QWK", 2048, 2000);
    Write(dir + "notes.txt", 10);
    fs::create_directory(dir + "FOLDER.QWK");
    std::vector<zor::PacketFileInfo> files = zor::ListPacketDirectory(dir, "*.Q??");
    // Sorting makes the checks by index independent of the order in which the directory was read.
    zor::SortPacketFiles(files, false);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "TWO.QWK");
    EXPECT_EQ(files[0].size, 2048);
    EXPECT_EQ(files[0].modified, 2000);
    EXPECT_EQ(files[1].name, "small.qwk");
    EXPECT_EQ(zor::FormatPacketSize(files[1].size), "0K");
    // A directory that cannot be found gives an empty list.
    EXPECT_TRUE(zor::ListPacketDirectory(Dir("missing/"), "*").empty());
}

// Blue Wave packets carry the day in their name: one pattern list takes both kinds.
TEST_F(PacketChooserTest, PatternListTakesEveryMatchOnce) {
    const std::string dir = Dir("DOWNLOAD/");
    Write(dir + "TWO.QWK", 2048, 2000);
    Write(dir + "WAVE.SU0", 100, 3000);
    Write(dir + "WAVE.MO1", 100, 4000);
    Write(dir + "notes.txt", 10);
    // TWO.QWK fits both the first and the last pattern but is listed once. The empty pattern
    // between the two semicolons matches nothing, so notes.txt stays out.
    std::vector<zor::PacketFileInfo> files =
        zor::ListPacketDirectory(dir, "*.Q??;*.SU?;;*.MO?;*.QWK");
    zor::SortPacketFiles(files, false);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "TWO.QWK");
    EXPECT_EQ(files[1].name, "WAVE.MO1");
    EXPECT_EQ(files[2].name, "WAVE.SU0");
}

TEST(PacketFileOrder, ByDateNewestFirstElseByNameInByteOrder) {
    const std::int64_t day = 1700000000;
    // Two files share the time day + 3600, which makes the name decide between them when sorting
    // by date.
    std::vector<zor::PacketFileInfo> files = {{"b.qwk", 0, day + 60},
                                              {"a.qwk", 0, day + 3600},
                                              {"C.qwk", 0, day - 86400},
                                              {"d.qwk", 0, day + 3600},
                                              {"\xE4.qwk", 0, day}};
    zor::SortPacketFiles(files, true);
    std::vector<std::string> names;
    for (const auto& file : files) {
        names.push_back(file.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.qwk", "d.qwk", "b.qwk", "\xE4.qwk", "C.qwk"}));

    zor::SortPacketFiles(files, false);
    names.clear();
    for (const auto& file : files) {
        names.push_back(file.name);
    }
    // Bytes are compared as unsigned values: C (0x43) comes before a (0x61), and 0xE4 comes last,
    // where a signed comparison would put it first.
    EXPECT_EQ(names, (std::vector<std::string>{"C.qwk", "a.qwk", "b.qwk", "d.qwk", "\xE4.qwk"}));
}

TEST(PacketFileColumns, SizeInWholeKilobytesAndNationalDateAndTime) {
    // Sizes are divided by 1024 and rounded down: 5000000000 / 1024 is 4882812.5 and shows as
    // 4882812K. That size also needs more than 32 bits.
    const std::pair<std::int64_t, const char*> sizes[] = {{0, "0K"},    {1023, "0K"},
                                                          {1024, "1K"}, {2047, "1K"},
                                                          {2048, "2K"}, {5000000000, "4882812K"}};
    for (const auto& [size, text] : sizes) {
        EXPECT_EQ(zor::FormatPacketSize(size), text) << size;
    }

    const char* tz = std::getenv("TZ");
    // Copied because setenv may invalidate the text that getenv returned.
    const std::string savedTz = tz != nullptr ? tz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The test fixes both the time zone and the national settings, so the expected texts do not
    // depend on the machine.
    const zor::NationalSettings national{1, ".", true, ":"};
    zor::SetNationalSettingsForTest(&national);
    // 2023-11-14 22:13:21 UTC
    EXPECT_EQ(zor::FormatPacketDate(1700000001), "14.11.2023");
    EXPECT_EQ(zor::FormatPacketTime(1700000001), "22:13:21");
    // The override is global and points to a local variable, so it must be removed before the test
    // ends.
    zor::SetNationalSettingsForTest(nullptr);
    // An unset TZ has to be unset again, since an empty one does not mean the same.
    if (tz != nullptr) {
        ::setenv("TZ", savedTz.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST(DirectoryList, EntriesFromTheRootAndThePathOfAnEntry) {
    const std::vector<std::string> entries = zor::DirectoryEntries("/home/user/mail/");
    EXPECT_EQ(entries, (std::vector<std::string>{"/", "home", "user", "mail"}));
    EXPECT_EQ(zor::DirectoryPath(entries, 0), "/");
    // The root is an entry of its own and already a slash, so entries 0 to 2 join to /home/user/
    // without a doubled slash.
    EXPECT_EQ(zor::DirectoryPath(entries, 2), "/home/user/");
    EXPECT_EQ(zor::DirectoryPath(entries, 3), "/home/user/mail/");
    EXPECT_EQ(zor::DirectoryEntries("/"), (std::vector<std::string>{"/"}));
}

TEST_F(PacketChooserTest, SubdirectoriesAreSortedAndHiddenOnesLeftOut) {
    const std::string dir = Dir("DOWNLOAD/");
    for (const char* name : {"zeta", "Alpha", ".cache"}) {
        fs::create_directory(dir + name);
    }
    // A plain file must not show up among the subdirectories.
    Write(dir + "file.qwk", 1);
    EXPECT_EQ(zor::ListSubdirectories(dir), (std::vector<std::string>{"Alpha", "zeta"}));
}

TEST(PacketRename, NameLimitByFileSystem) {
    // Case does not matter in the type, and an empty type gets the strict limit. 12 is an 8.3
    // name: eight characters, the dot and three more.
    const std::pair<const char*, std::size_t> cases[] = {{"FAT", 12}, {"msdos", 12}, {"MSDOS", 12},
                                                         {"", 12},    {"vfat", 255}, {"ext4", 255}};
    for (const auto& [type, limit] : cases) {
        EXPECT_EQ(zor::MaxPacketNameLength(type), limit) << type;
    }
}

TEST_F(PacketChooserTest, RenameKeepsTheOldNameWhenItCannotRename) {
    const std::string dir = Dir("DOWNLOAD/");
    Write(dir + "OLD.QWK", 5);
    Write(dir + "TAKEN.QWK", 7);
    struct Case {
        const char* from;
        const char* to;
        int result;
    };
    // The rows share one directory and run in order. The rename that succeeds has to be last,
    // because it uses up OLD.QWK.
    const Case cases[] = {
        {"OLD.QWK", "TAKEN.QWK", -1}, // never over another packet
        {"OLD.QWK", "sub/NEW.QWK", -1}, {"OLD.QWK", "", -1},       {"OLD.QWK", "..", -1},
        {"GONE.QWK", "NEW.QWK", -1},    {"OLD.QWK", "NEW.QWK", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zor::RenamePacketFile(dir, c.from, c.to), c.result) << c.from << " " << c.to;
    }
    EXPECT_FALSE(fs::exists(dir + "OLD.QWK"));
    // The sizes 5 and 7 tell the files apart: the renamed packet kept its content and TAKEN.QWK
    // was not overwritten.
    EXPECT_EQ(fs::file_size(dir + "NEW.QWK"), 5u);
    EXPECT_EQ(fs::file_size(dir + "TAKEN.QWK"), 7u);
}

TEST_F(PacketChooserTest, DeleteAndAvailability) {
    const std::string path = Dir("DOWNLOAD/A.QWK");
    Write(path, 1);
    EXPECT_TRUE(zor::IsPacketFileAvailable(path));
    EXPECT_FALSE(zor::IsPacketFileAvailable(Dir("DOWNLOAD")));
    EXPECT_EQ(zor::DeletePacketFile(path), 0);
    EXPECT_FALSE(zor::IsPacketFileAvailable(path));
    // Deleting a file that is already gone is reported as a failure.
    EXPECT_EQ(zor::DeletePacketFile(path), -1);
}

// The reading state saved beside a packet belongs to it under its name.
TEST_F(PacketChooserTest, StateSideFileFollowsRenameAndDelete) {
    const std::string dir = Dir("DOWNLOAD/");
    const auto side = [&](const std::string& name) { return dir + name + ".zor"; };
    Write(dir + "OLD.QWK", 5);
    Write(side("OLD.QWK"), 3);
    Write(dir + "BARE.QWK", 5);
    Write(side("GONE.QWK"), 4); // left by a packet deleted by hand

    EXPECT_EQ(zor::RenamePacketFile(dir, "OLD.QWK", "NEW.QWK"), 0);
    EXPECT_FALSE(fs::exists(side("OLD.QWK")));
    EXPECT_EQ(fs::file_size(side("NEW.QWK")), 3u);
    // BARE.QWK has no state of its own, so the stale file under the new name must go, or the
    // packet would take over a stranger's reading state.
    EXPECT_EQ(zor::RenamePacketFile(dir, "BARE.QWK", "GONE.QWK"), 0);
    EXPECT_FALSE(fs::exists(side("GONE.QWK"))) << "not another packet's state";
    // A failed rename leaves both where they were.
    EXPECT_EQ(zor::RenamePacketFile(dir, "NEW.QWK", "GONE.QWK"), -1);
    EXPECT_TRUE(fs::exists(side("NEW.QWK")));

    EXPECT_EQ(zor::DeletePacketFile(dir + "NEW.QWK"), 0);
    EXPECT_FALSE(fs::exists(side("NEW.QWK")));
    Write(side("MISSING.QWK"), 1);
    // No packet was deleted here, so the state file under that name has to stay.
    EXPECT_EQ(zor::DeletePacketFile(dir + "MISSING.QWK"), -1);
    EXPECT_TRUE(fs::exists(side("MISSING.QWK")));
}

TEST_F(PacketChooserTest, SortByDateIsStoredOnlyInTogglesThatAreNotZero) {
    // Sorting by date is this one bit of the Toggles value; the other bits must survive a change.
    constexpr std::int32_t bit = 0x00100000;
    struct Case {
        std::optional<std::int32_t> toggles; // nullopt: absent
        bool atStart;
        bool checked;
        std::optional<std::int32_t> after;
    };
    // A stored 0 is only written over another value.
    const Case cases[] = {
        {std::nullopt, true, false, std::nullopt},
        {1, false, true, 1 | bit},
        {1 | bit, true, false, 1},
        {1 | bit, true, true, 1 | bit},
        {bit, true, false, 0},
        {0, false, true, 0},
    };
    for (const Case& c : cases) {
        if (c.toggles) {
            zor::WriteIntOption("Toggles", *c.toggles);
        }
        EXPECT_EQ(zor::SortByDateAtStart(), c.atStart) << c.toggles.value_or(-1);
        zor::StoreSortByDate(c.checked);
        // The default -1 stands for an absent key, on both sides of the comparison.
        EXPECT_EQ(zor::QueryIntOption("Toggles", -1), c.after.value_or(-1))
            << c.toggles.value_or(-1);
    }
}

} // namespace
