// zorunzip, the default UnZipper, on a table of small ZIP archives made here, and every
// sample packet listed through it and through `unzip -o -j`.
#include "ZipWriter.h"
#include "core/Paths.h"
#include "external/ChildProcess.h"
#include "reading/PacketListing.h"
#include "support/TempHome.h"
#include "unzip/Extract.h"
#include "unzip/MemberName.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::ZipBytes;
using test::ZipMember;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// A file that cannot be opened reads as an empty string, so a missing member shows up as a failed
// comparison and not as an exception.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// a program is started on it.
void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Directory order is unspecified; sorting lets the tests compare with ElementsAre.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Between single quotes the shell takes each character as it is, except the quote itself. That one
// is written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

struct RunResult {
    // Stays apart from real exit codes: -1 means the program did not exit by itself, for instance
    // because a signal ended it.
    int code = -1;
    std::string out;
    std::string err;
};

// Runs `program` on `archive` in `dir` as the runner would: no shell of its own, the folder
// as the current directory.
RunResult RunIn(const fs::path& dir, const std::string& program, const fs::path& archive,
                const std::string& options = "-o -j") {
    // The captured output goes beside `dir`, not into it, or Names(dir) would list it among the
    // unpacked members.
    const fs::path out = dir.parent_path() / "out.txt";
    const fs::path err = dir.parent_path() / "err.txt";
    // The options stay unquoted so that the shell splits them into words, while paths are quoted.
    // With /dev/null as input, a program that asks a question gets end of file and does not hang
    // the test.
    const std::string command = "cd " + Quote(dir) + " && " + Quote(program) + " " + options + " " +
                                Quote(archive) + " >" + Quote(out) + " 2>" + Quote(err) +
                                " </dev/null";
    const int status = std::system(command.c_str());
    RunResult run;
    // std::system returns a wait status, not the exit code, so it has to be taken apart first.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
}

// Each test has a fresh root with an empty `out` folder in it. Archives, captured output and files
// that must stay untouched lie in the root, outside the folder unpacked into, so a member that
// escapes can be seen.
class ZorUnzipTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zor-zorunzip-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // buffer, and the root can be taken from it only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_dir = m_root / "out";
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The form with an error code does not throw when something cannot be removed.
        fs::remove_all(m_root, ec);
    }

    // A second call with the same name replaces the first archive, so a test that makes several
    // must unpack each before it makes the next.
    fs::path Archive(const std::string& bytes, const std::string& name = "TEST.ZIP") {
        Write(m_root / name, bytes);
        return m_root / name;
    }

    RunResult Unzip(const fs::path& archive, const std::string& options = "-o -j") {
        return RunIn(m_dir, ZOR_UNZIP_PROGRAM, archive, options);
    }

    fs::path m_root;
    fs::path m_dir;
};

// MemberLine adds the rest of the verb: "skipp" gives "skipping: ". As the expected lines come
// from the program's own function, the comparison with the real unzip is what checks their layout.
std::string Line(const char* verb, const std::string& name) {
    return zorunzip::MemberLine(verb, name) + "\n";
}

// About 90 KB that compress well but differ from sentence to sentence, so a piece lost or moved
// would show. The last byte of each sentence is above 0x7F.
const std::string kMessages = [] {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += "Message " + std::to_string(i) + " of the packet, in blocks of 128.\xE3";
    }
    return text;
}();

// The second member lies in folders of its own, yet both its file and its output line carry the
// bare name.
TEST_F(ZorUnzipTest, StoredAndDeflatedMembersAreWrittenFlatWithUnzipsLines) {
    ZipMember control{"CONTROL.DAT", "BBS\r\n"};
    ZipMember messages{"sub/dir/MESSAGES.DAT", kMessages, 8};
    const fs::path archive = Archive(ZipBytes({control, messages}));
    const RunResult run = Unzip(archive);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Archive:  " + archive.string() + "\n" + Line(" extract", "CONTROL.DAT") +
                           Line("  inflat", "MESSAGES.DAT"));
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(Names(m_dir), ElementsAre("CONTROL.DAT", "MESSAGES.DAT"));
    EXPECT_EQ(Slurp(m_dir / "MESSAGES.DAT"), kMessages);
    if (FindOnPath("unzip")) {
        // Runs over the files just written, which -o allows without asking; its output is what
        // gets compared.
        const RunResult theirs = RunIn(m_dir, "unzip", archive);
        EXPECT_EQ(theirs.out, run.out);
    }
}

// The ZIP64 member has 0xFFFFFFFF in its ordinary size fields and the real values in the extra
// field. The streamed members have zeros in their local headers. The `true` adds the ZIP64 end
// records, whose counts must be used because the ordinary end record then holds 0xFFFF.
TEST_F(ZorUnzipTest, ReadsZip64AndDataDescriptors) {
    ZipMember big{"ZIP64.DAT", kMessages, 8};
    big.zip64 = true;
    // Cut to differ from the first member, so that data taken from the wrong one would be noticed.
    ZipMember streamed{"STREAMED.DAT", kMessages.substr(100), 8};
    streamed.descriptor = true;
    // Stored bytes have no end mark as a deflate stream has, so with a blank local header the
    // length must come from the central directory.
    ZipMember storedStream{"STORED.DAT", "stored and streamed"};
    storedStream.descriptor = true;
    const RunResult run = Unzip(Archive(ZipBytes({big, streamed, storedStream}, true)));
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Slurp(m_dir / "ZIP64.DAT"), kMessages);
    EXPECT_EQ(Slurp(m_dir / "STREAMED.DAT"), kMessages.substr(100));
    EXPECT_EQ(Slurp(m_dir / "STORED.DAT"), "stored and streamed");
}

TEST_F(ZorUnzipTest, ReadsWhatZipMakesWithZip64AndDataDescriptors) {
    if (!FindOnPath("zip")) {
        GTEST_SKIP() << "zip is not installed";
    }
    const fs::path files = m_root / "files";
    fs::create_directories(files);
    Write(files / "MESSAGES.DAT", kMessages);
    const fs::path z64 = m_root / "Z64.ZIP";
    const fs::path dd = m_root / "DD.ZIP";
    const fs::path piped = m_root / "PIPED.ZIP";
    // -fz forces ZIP64 fields and -fd data descriptors. The third call reads standard input and
    // writes standard output, so zip cannot go back to fill in sizes, and it names the member "-".
    ASSERT_EQ(std::system(("cd " + Quote(files) + " && zip -q -fz " + Quote(z64) +
                           " MESSAGES.DAT && zip -q -fd " + Quote(dd) +
                           " MESSAGES.DAT && zip -q - - <MESSAGES.DAT >" + Quote(piped))
                              .c_str()),
              0);
    for (const fs::path& archive : {z64, dd}) {
        const RunResult run = Unzip(archive);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(Slurp(m_dir / "MESSAGES.DAT"), kMessages);
        // Without this the second archive could pass on the file left by the first.
        fs::remove(m_dir / "MESSAGES.DAT");
    }
    const RunResult run = Unzip(piped);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Slurp(m_dir / "-"), kMessages);
}

TEST_F(ZorUnzipTest, MembersWhoseSizesLieAreRefusedAndTheOthersWritten) {
    ZipMember good{"CONTROL.DAT", "BBS\r\n"};
    ZipMember longer{"LONGER.DAT", kMessages, 8};
    longer.size = kMessages.size() + 10; // the data ends before
    ZipMember shorter{"SHORTER.DAT", kMessages, 8};
    shorter.size = kMessages.size() - 10; // the data goes on
    // The text has 20 bytes. A stored member's two sizes must be equal, so 30 is a lie that shows
    // before unpacking.
    ZipMember stored{"STORED.DAT", "twenty bytes stored."};
    stored.size = 30;
    // A range past the end of the archive costs this one member. A range that stays inside but
    // runs over its neighbours refuses the whole archive, as the overlap test shows.
    ZipMember beyond{"BEYOND.DAT", "past the end", 0};
    beyond.packedSize = 1u << 20; // more than the archive holds
    beyond.size = 1u << 20;
    ZipMember bomb{"BOMB.DAT", "x", 8};
    bomb.size = 100000000; // far more than deflate makes of 3 bytes
    ZipMember huge{"HUGE.DAT", "small", 0};
    huge.zip64 = true;
    // 3000000000 still fits in 32 bits, so the ZIP64 field is not what refuses it. It is above the
    // limit of 2147483647 bytes for a member, and that is checked with a message of its own.
    huge.size = 3000000000u;
    huge.packedSize = 3000000000u;
    // Its uncompressed size is true; the fault appears when the stream runs out, hence "bad
    // compressed data" and not "sizes lie".
    ZipMember cut{"CUT.DAT", kMessages, 8};
    cut.packedSize = test::Deflate(kMessages).size() / 2; // the stream ends before its end
    // Stands behind all the refused members to show that the run goes on after them.
    ZipMember last{"LAST.TXT", "still written"};
    const RunResult run = Unzip(
        Archive(ZipBytes({good, longer, shorter, stored, beyond, bomb, huge, cut, last}, true)));
    // Code 1 says that some members were refused while the rest were written.
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(Names(m_dir), ElementsAre("CONTROL.DAT", "LAST.TXT"));
    EXPECT_EQ(Slurp(m_dir / "LAST.TXT"), "still written");
    EXPECT_THAT(run.err,
                HasSubstr(zorunzip::MemberLine("skipp", "CUT.DAT") + "bad compressed data"));
    for (const char* name : {"LONGER.DAT", "SHORTER.DAT", "STORED.DAT", "BEYOND.DAT", "BOMB.DAT"}) {
        EXPECT_THAT(run.err, HasSubstr("skipping: " + std::string(name))) << run.err;
    }
    EXPECT_THAT(run.err, HasSubstr("sizes lie"));
    EXPECT_THAT(run.err, HasSubstr(zorunzip::MemberLine("skipp", "HUGE.DAT") +
                                   "too large: 3000000000 bytes, more than 2147483647"));
}

TEST_F(ZorUnzipTest, BadCrcIsRefusedAndNotWritten) {
    ZipMember bad{"MESSAGES.DAT", kMessages, 8};
    bad.crc = 0x12345678;
    ZipMember badStored{"STORED.DAT", "stored"};
    badStored.crc = 0;
    ZipMember good{"CONTROL.DAT", "BBS\r\n"};
    // Large members go through memory in several pieces.
    std::string large;
    // Whole copies are added until 6 MB are reached, so the text ends a little above that, at 70
    // copies.
    while (large.size() < (6u << 20)) {
        large += kMessages;
    }
    // A CRC is known only after the last piece. By then earlier pieces have been through, and
    // still no file of that name may remain.
    ZipMember badLarge{"BADLARGE.DAT", large, 8};
    badLarge.crc = 0x0BADC0DE;
    ZipMember goodLarge{"LARGE.DAT", large, 8};
    ZipMember storedLarge{"STOREDLARGE.DAT", large};
    const RunResult run =
        Unzip(Archive(ZipBytes({bad, badStored, good, badLarge, goodLarge, storedLarge})));
    EXPECT_EQ(run.code, 1);
    // Partly written files would show here under whatever name they had.
    EXPECT_THAT(Names(m_dir), ElementsAre("CONTROL.DAT", "LARGE.DAT", "STOREDLARGE.DAT"));
    EXPECT_EQ(Slurp(m_dir / "LARGE.DAT"), large);
    EXPECT_EQ(Slurp(m_dir / "STOREDLARGE.DAT"), large);
    EXPECT_THAT(run.err, HasSubstr(zorunzip::MemberLine("skipp", "BADLARGE.DAT") + "bad CRC"));
    EXPECT_THAT(run.err, HasSubstr(zorunzip::MemberLine("skipp", "MESSAGES.DAT") + "bad CRC"));
    EXPECT_THAT(run.err, HasSubstr(zorunzip::MemberLine("skipp", "STORED.DAT") + "bad CRC"));
}

// A field of /proc/self/status, in kB.
long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The colon is part of the match, so a field whose name merely begins the same is not
        // taken. stol skips the blanks before the number and stops at the unit.
        if (line.starts_with(field + ":")) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    // No such field. The caller checks for a positive value before it trusts the difference.
    return -1;
}

// A member far larger than the pieces it is unpacked in: memory stays within a few MB
// whatever the member's size (once it held the whole member). The peak is this process's,
// reset to its current size first (a child's peak would count the memory of this process,
// from which it was started, too).
TEST_F(ZorUnzipTest, AMemberOfHundredsOfMegabytesUnpacksInAFewMegabytes) {
    constexpr std::uint64_t kMatches = 1'000'000;
    const std::uint64_t size = 1 + 258 * kMatches; // 258 MB of zeros, from 1.6 MB
    std::uint32_t crc = 0;
    {
        // The CRC is built up a megabyte at a time, the last round taking the 50305 bytes that
        // remain. The inner block frees the buffer before memory is measured.
        const std::string zeros(1u << 20, '\0');
        for (std::uint64_t done = 0; done < size; done += zeros.size()) {
            crc = libdeflate_crc32(crc, zeros.data(),
                                   std::min<std::uint64_t>(zeros.size(), size - done));
        }
    }
    // The member's data is left empty because the packed bytes are ready made. Size and CRC must
    // then be set by hand, or ZipBytes would record those of an empty member.
    ZipMember big{"ZEROS.DAT", "", 8, test::DeflatedZeros(kMatches)};
    big.size = size;
    big.crc = crc;
    // Made before the measurement, so the archive counts in the starting size and not in the
    // growth.
    const std::string zip = ZipBytes({big});
    zorunzip::Output out;
    // ExtractBuffer is called in this process, not through the program, so that the memory read
    // below is the unpacker's. An error it reports fails the test at once.
    out.line = [](const std::string&) {};
    out.error = [](const std::string& text) { ADD_FAILURE() << text; };
    const int dir = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);

    // On Linux, writing 5 here sets the peak VmHWM back to the current resident size. Without it
    // an earlier, higher peak from building the archive could be measured instead.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS");
    const int code = zorunzip::ExtractBuffer(zip.data(), zip.size(), dir, out);
    const long peak = StatusKb("VmHWM");
    ::close(dir);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(fs::file_size(m_dir / "ZEROS.DAT"), size);
    ASSERT_GT(before, 0);
    // The bound is 16 MB against a member of 258 MB, so holding the whole member could not pass.
    EXPECT_LT(peak - before, 16 * 1024) << "kB more than before the unpack, at the peak";
}

// Members that share bytes make a small archive unpack into far more than it holds (a zip
// bomb): such an archive is refused whole, before anything is written.
TEST_F(ZorUnzipTest, MembersThatOverlapAreRefusedAsAZipBombAndNothingIsWritten) {
    const std::string kernel(1u << 20, 'A');
    ZipMember first{"FIRST.DAT", kernel, 8};
    ZipMember second{"SECOND.DAT", kernel, 8};
    // Its directory entry leads to the header of FIRST.DAT. Size and CRC are true for those bytes,
    // so nothing but the overlap gives it away.
    second.sharesHeaderOf = 0;
    // A member whose data runs on over the next member's header and data.
    ZipMember covering{"COVERING.DAT", "covers the next one", 8};
    // 30 bytes are the fixed part of the next local header, and 8 more reach into what follows it.
    covering.packedSize = test::Deflate(covering.data).size() + 30 + 8;
    ZipMember covered{"COVERED.DAT", "covered"};
    // A member whose data runs on into the central directory behind it.
    ZipMember intoDirectory{"INTO.DAT", "into the directory"};
    intoDirectory.packedSize = intoDirectory.data.size() + 10;
    // Both sizes are raised alike. With unequal sizes a stored member could be refused for that
    // alone, and the overlap would go untested.
    intoDirectory.size = intoDirectory.packedSize;
    const struct {
        std::vector<ZipMember> members;
        const char* overlap;
    } cases[] = {
        {{first, second, {"OTHER.DAT", "other"}}, "FIRST.DAT and SECOND.DAT overlap"},
        {{{"CONTROL.DAT", "BBS"}, covering, covered}, "COVERING.DAT and COVERED.DAT overlap"},
        {{{"CONTROL.DAT", "BBS"}, intoDirectory}, "INTO.DAT and the central directory overlap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlap);
        const RunResult run = Unzip(Archive(ZipBytes(c.members)));
        // Code 12 refuses the archive as a whole, unlike code 1 for single members.
        EXPECT_EQ(run.code, 12);
        EXPECT_THAT(run.err, HasSubstr(c.overlap));
        EXPECT_THAT(run.err, HasSubstr("zip bomb"));
        // CONTROL.DAT comes first in two of the cases and is sound in itself. That it is missing
        // shows the overlap check ends before writing begins.
        EXPECT_THAT(Names(m_dir), IsEmpty());
    }
}

// Each name is cut to its last part. A backslash separates folders in the DOS name, which has host
// 0, and the entry "folder/" makes no file or folder. "a/.." is cut to "..", which cannot be a
// file name, so it is refused and not renamed.
TEST_F(ZorUnzipTest, PathsAreFlattenedAndNothingIsWrittenOutside) {
    fs::create_directories(m_root / "outside");
    Write(m_root / "outside" / "VICTIM.TXT", "original");
    const fs::path absolute = m_root / "outside" / "ABSOLUTE.TXT";
    const RunResult run = Unzip(Archive(ZipBytes({
        {"../../outside/VICTIM.TXT", "overwritten"},
        {absolute.string(), "absolute"},
        {"a/b/c/NESTED.TXT", "nested"},
        {"DOS\\PATH.TXT", "dos", 0, "", 0, 0},
        {"folder/", ""},
        {"a/..", "dots"},
    })));
    EXPECT_EQ(run.code, 1) << "the name \"..\" is refused";
    EXPECT_THAT(run.err, HasSubstr("skipping: a/.."));
    // VICTIM.TXT is written, but into the unpack folder; the one outside keeps its text.
    EXPECT_THAT(Names(m_dir), ElementsAre("ABSOLUTE.TXT", "NESTED.TXT", "PATH.TXT", "VICTIM.TXT"));
    EXPECT_EQ(Slurp(m_root / "outside" / "VICTIM.TXT"), "original");
    EXPECT_FALSE(fs::exists(absolute));
    // The root holds just what the test itself put there. Sorting is by bytes, so capitals come
    // first and "out.txt" stands before "outside".
    EXPECT_THAT(Names(m_root), ElementsAre("TEST.ZIP", "err.txt", "out", "out.txt", "outside"));
}

TEST_F(ZorUnzipTest, SymlinkMembersAreRefusedAndLinksOnDiskNeverFollowed) {
    ZipMember link{"LINK", "../outside/VICTIM.TXT"};
    // The upper 16 bits hold the Unix mode, and 0120000 in it marks a symbolic link. The member's
    // data is the target of the link.
    link.external = 0120777u << 16;
    fs::create_directories(m_root / "outside");
    Write(m_root / "outside" / "VICTIM.TXT", "original");
    // A link already in the folder, by the name of a member: replaced, not written through.
    fs::create_symlink(m_root / "outside" / "VICTIM.TXT", m_dir / "CONTROL.DAT");
    Write(m_dir / "OLD.DAT", "old");
    // Both names share one file on disk. Writing into OLD.DAT in place would change HARDLINK as
    // well, so the old name must be replaced by a new file.
    fs::create_hard_link(m_dir / "OLD.DAT", m_root / "outside" / "HARDLINK");
    const RunResult run =
        Unzip(Archive(ZipBytes({link, {"CONTROL.DAT", "new"}, {"OLD.DAT", "new"}})));
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr(zorunzip::MemberLine("skipp", "LINK") + "symbolic link"));
    EXPECT_THAT(Names(m_dir), ElementsAre("CONTROL.DAT", "OLD.DAT"));
    // Writing through the link would leave it a link and would change VICTIM.TXT outside.
    EXPECT_FALSE(fs::is_symlink(m_dir / "CONTROL.DAT"));
    EXPECT_EQ(Slurp(m_dir / "CONTROL.DAT"), "new");
    EXPECT_EQ(Slurp(m_dir / "OLD.DAT"), "new");
    EXPECT_EQ(Slurp(m_root / "outside" / "VICTIM.TXT"), "original");
    EXPECT_EQ(Slurp(m_root / "outside" / "HARDLINK"), "old");
}

// The same rule as above on an archive that zip itself made; -y makes it store the link and not
// the file the link leads to.
TEST_F(ZorUnzipTest, ASymlinkThatZipStoresIsRefused) {
    if (!FindOnPath("zip")) {
        GTEST_SKIP() << "zip is not installed";
    }
    const fs::path files = m_root / "files";
    fs::create_directories(files);
    Write(files / "CONTROL.DAT", "BBS");
    fs::create_symlink("/etc/passwd", files / "PASSWD");
    const fs::path archive = m_root / "LINK.ZIP";
    ASSERT_EQ(std::system(
                  ("cd " + Quote(files) + " && zip -q -y " + Quote(archive) + " CONTROL.DAT PASSWD")
                      .c_str()),
              0);
    const RunResult run = Unzip(archive);
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(Names(m_dir), ElementsAre("CONTROL.DAT"));
    EXPECT_THAT(run.err, HasSubstr("skipping: PASSWD"));
}

TEST_F(ZorUnzipTest, Cp437AndUtf8NamesAreWrittenAsDebiansUnzipWritesThem) {
    // A DOS name: CP437 0x84 is "ä", which unzip writes as ISO-8859-1 0xE4, as do we.
    ZipMember dos{"M\x84RZ.TXT", "dos", 0, "", 0, 0};
    // A UTF-8 name (bit 11) from a Unix host, and a Unix name of bytes, are kept as they are.
    ZipMember utf8{"J\xC3\xA4N.TXT", "utf8", 0, "", 0x800, 3};
    // The same byte 0x84 as in the DOS name, but from a Unix host, so it is not converted.
    ZipMember bytes{"B\x84.TXT", "bytes", 0, "", 0, 3};
    const fs::path archive = Archive(ZipBytes({dos, utf8, bytes}));
    const RunResult run = Unzip(archive);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(Names(m_dir), ElementsAre("B\x84.TXT", "J\xC3\xA4N.TXT", "M\xE4RZ.TXT"));
    EXPECT_THAT(run.out, HasSubstr(Line(" extract", "M\xE4RZ.TXT")));
    if (FindOnPath("unzip")) {
        // A folder of its own, so the names that unzip writes can be compared with ours one for
        // one.
        const fs::path theirs = m_root / "theirs";
        fs::create_directories(theirs);
        const RunResult reference = RunIn(theirs, "unzip", archive);
        EXPECT_EQ(Names(theirs), Names(m_dir));
        EXPECT_EQ(reference.out, run.out);
    }
}

TEST_F(ZorUnzipTest, AnImplodedMemberHandsTheWholePacketToUnzip) {
    if (!FindOnPath("unzip")) {
        GTEST_SKIP() << "unzip is not installed";
    }
    const std::string text = "HELLO FROM PKZIP 1.10\r\n";
    // Method 6 is one that zorunzip leaves to unzip. A single such member hands over the whole
    // archive, including the stored CONTROL.DAT.
    ZipMember imploded{"IMPLODE.TXT", text, 6, test::Implode(text), 0, 0};
    const fs::path archive = Archive(ZipBytes({{"CONTROL.DAT", "BBS\r\n"}, imploded}));
    const RunResult run = Unzip(archive);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("exploding: IMPLODE.TXT"));
    EXPECT_EQ(Slurp(m_dir / "IMPLODE.TXT"), text);
    EXPECT_EQ(Slurp(m_dir / "CONTROL.DAT"), "BBS\r\n");
    const fs::path theirs = m_root / "theirs";
    fs::create_directories(theirs);
    const RunResult reference = RunIn(theirs, "unzip", archive);
    // Equal output also means that the line naming the archive appears once, although two programs
    // had a part in it.
    EXPECT_EQ(run.out, reference.out);
    EXPECT_EQ(run.code, reference.code);
}

TEST_F(ZorUnzipTest, WithoutUnzipOtherMethodsAreRefusedAndTheRestWritten) {
    ZipMember imploded{"IMPLODE.TXT", "text", 6, test::Implode("text"), 0, 0};
    const fs::path archive = Archive(ZipBytes({{"CONTROL.DAT", "BBS\r\n"}, imploded}));
    const std::string program = ZOR_UNZIP_PROGRAM;
    // env starts zorunzip with a PATH on which no unzip can be found. The assignment and the
    // program go in as options, in front of the archive, so zorunzip gets no options of its own
    // here.
    const RunResult run = RunIn(m_dir, "/usr/bin/env", archive, "PATH=/nonexistent " + program);
    // Having no unzip is no failure of the whole run: members it can unpack itself are written,
    // and the others are refused one by one.
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(Names(m_dir), ElementsAre("CONTROL.DAT"));
    EXPECT_THAT(run.err, HasSubstr("skipping: IMPLODE.TXT"));
}

// What unzip writes for an archive handed to it obeys our rules too: no links, no member
// whose CRC is bad, no modes taken from the archive, nothing left of its staging folder.
TEST_F(ZorUnzipTest, WhatUnzipWritesForOtherMethodsKeepsToTheSameRules) {
    if (!FindOnPath("unzip")) {
        GTEST_SKIP() << "unzip is not installed";
    }
    const std::string text = "HELLO FROM PKZIP 1.10\r\n";
    ZipMember imploded{"IMPLODE.TXT", text, 6, test::Implode(text), 0, 3};
    // A regular file with mode 0755 and the set-user-ID bit, none of which may reach the written
    // file.
    imploded.external = 0104755u << 16;
    ZipMember badCrc{"BADCRC.TXT", text, 6, test::Implode(text), 0, 3};
    // The data is sound and only the recorded CRC is wrong, so the member has to be refused after
    // unzip has unpacked it or by unzip's own check.
    badCrc.crc = 0x12345678;
    ZipMember link{"LINK", "../outside/VICTIM.TXT"};
    link.external = 0120777u << 16;
    fs::create_directories(m_root / "outside");
    Write(m_root / "outside" / "VICTIM.TXT", "original");
    const RunResult run =
        Unzip(Archive(ZipBytes({{"CONTROL.DAT", "BBS\r\n"}, imploded, badCrc, link})));
    EXPECT_NE(run.code, 0);
    EXPECT_THAT(run.out, HasSubstr("exploding: IMPLODE.TXT"));
    // Names lists folders too, so a staging folder left behind in here would fail the test.
    EXPECT_THAT(Names(m_dir), ElementsAre("CONTROL.DAT", "IMPLODE.TXT"));
    EXPECT_EQ(Slurp(m_dir / "IMPLODE.TXT"), text);
    EXPECT_EQ(Slurp(m_root / "outside" / "VICTIM.TXT"), "original");
    EXPECT_THAT(run.err, HasSubstr(zorunzip::MemberLine("skipp", "BADCRC.TXT") + "bad CRC"));
    EXPECT_THAT(run.err, HasSubstr(zorunzip::MemberLine("skipp", "LINK") + "symbolic link"));
    // umask can be read only by setting it, so the old value is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // These are the permissions of a plainly created file: with a mask of 022, 0666 becomes 0644.
    EXPECT_EQ(fs::status(m_dir / "IMPLODE.TXT").permissions(), fs::perms(0666 & ~mask));
}

TEST_F(ZorUnzipTest, ALinkThatZipStoresBesideBzip2MembersIsRefused) {
    if (!FindOnPath("unzip") || !FindOnPath("zip")) {
        GTEST_SKIP() << "unzip or zip is not installed";
    }
    const fs::path files = m_root / "files";
    fs::create_directories(files);
    Write(files / "MESSAGES.DAT", kMessages);
    fs::create_symlink("/etc/passwd", files / "PASSWD");
    const fs::path archive = m_root / "BZIP2.ZIP";
    // -Z bzip2 packs the large file by a method that zorunzip leaves to unzip, and -y stores the
    // link as a link. The link rule must hold on that way through as well.
    ASSERT_EQ(std::system(("cd " + Quote(files) + " && zip -q -y -Z bzip2 " + Quote(archive) +
                           " MESSAGES.DAT PASSWD")
                              .c_str()),
              0);
    const RunResult run = Unzip(archive);
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(Names(m_dir), ElementsAre("MESSAGES.DAT"));
    EXPECT_EQ(Slurp(m_dir / "MESSAGES.DAT"), kMessages);
    EXPECT_THAT(run.err, HasSubstr(zorunzip::MemberLine("skipp", "PASSWD") + "symbolic link"));
}

TEST_F(ZorUnzipTest, OptionsAndBadArchivesGetUnzipsExitCodes) {
    // Code 9 stands for no usable archive, be it a missing file or one that has the right first
    // bytes but no directory. Code 10 stands for wrong use: an unknown option, or more names than
    // the one archive.
    EXPECT_EQ(Unzip(m_root / "MISSING.ZIP").code, 9);
    EXPECT_EQ(Unzip(Archive("PK\x03\x04 but nothing of a zip archive after that")).code, 9);
    EXPECT_EQ(Unzip(Archive(ZipBytes({{"A", "a"}})), "-x").code, 10);
    EXPECT_EQ(Unzip(Archive(ZipBytes({{"A", "a"}})), "-o -j A B").code, 10);
    // -qq silences the archive and member lines, but the file is still written.
    const RunResult quiet = Unzip(Archive(ZipBytes({{"A", "a"}})), "-qq");
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(Slurp(m_dir / "A"), "a");
}

// A write that fails as on a full disk (or another failure) reaches the exit code, and
// leaves no file behind.
TEST_F(ZorUnzipTest, AFullDiskIsErrorlevel50AndOtherWriteFailuresRefuseTheMember) {
    // Each function stands in for the system's write: it sets errno and returns -1 without writing
    // a byte. A full disk and a used-up quota both end with 50, while an input/output error counts
    // as a refused member, code 1.
    const struct {
        ssize_t (*write)(int, const void*, std::size_t);
        int code;
        const char* reason;
    } cases[] = {
        {[](int, const void*, std::size_t) -> ssize_t { return errno = ENOSPC, -1; }, 50,
         "cannot write: No space left on device"},
        {[](int, const void*, std::size_t) -> ssize_t { return errno = EDQUOT, -1; }, 50,
         "cannot write: Disk quota exceeded"},
        {[](int, const void*, std::size_t) -> ssize_t { return errno = EIO, -1; }, 1,
         "cannot write: Input/output error"},
    };
    const std::string zip = ZipBytes({{"CONTROL.DAT", "BBS"}, {"MESSAGES.DAT", kMessages, 8}});
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        zorunzip::Output out;
        out.line = [](const std::string&) {};
        out.error = [&errors](const std::string& text) { errors.push_back(text); };
        out.write = c.write;
        // ExtractBuffer works in the folder behind this descriptor. The test opens it and closes
        // it again in each round.
        const int dir = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir, 0);
        EXPECT_EQ(zorunzip::ExtractBuffer(zip.data(), zip.size(), dir, out), c.code) << c.reason;
        ::close(dir);
        // Two errors are reported in all three cases, and the first carries the system's reason.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_THAT(errors[0], HasSubstr(c.reason));
        // The write fails when a file may already have been created, so an empty or partial one
        // must be removed again.
        EXPECT_THAT(Names(m_dir), IsEmpty());
    }
}

TEST(ResolveProgram, LooksInTheRunningProgramsFolderBeforePath) {
    // The test program's folder is not on PATH; zorunzip is found the same way beside zormail.
    std::error_code ec;
    // /proc/self/exe is a link to the running program, which gives the full path to expect.
    EXPECT_EQ(ResolveProgram("zorlogic_tests"), fs::read_symlink("/proc/self/exe", ec).string());
}

// The second argument is the host that made the archive, 0 for FAT and 3 for Unix. It decides
// whether backslashes separate folders and whether the bytes of the name are converted.
TEST(ZorUnzipNames, FlattenAsUnzipDoes) {
    using zorunzip::FlattenName;
    EXPECT_EQ(FlattenName("a/b/C.TXT", 3, false).name, "C.TXT");
    EXPECT_EQ(FlattenName("a\\b\\C.TXT", 0, false).name, "C.TXT");
    // Tells the caller that backslashes were taken as separators.
    EXPECT_TRUE(FlattenName("a\\b\\C.TXT", 0, false).backslashes);
    EXPECT_EQ(FlattenName("a\\b\\C.TXT", 3, false).name, "a\\b\\C.TXT");
    // Once the name has a forward slash, a backslash is an ordinary character, even for host 0.
    EXPECT_EQ(FlattenName("/x\\C.TXT", 0, false).name, "x\\C.TXT");
    // Control characters are dropped. The literal is split because \x takes all hexadecimal digits
    // that follow, and the B would be read as part of the number.
    EXPECT_EQ(FlattenName("A\x01"
                          "B\x7F.TXT",
                          3, false)
                  .name,
              "AB.TXT");
    // A semicolon followed by digits is cut off as a version number; in the next line a letter
    // follows, so the name stays whole.
    EXPECT_EQ(FlattenName("FILE.TXT;12", 3, false).name, "FILE.TXT");
    EXPECT_EQ(FlattenName("A;B", 3, false).name, "A;B");
    EXPECT_EQ(FlattenName("\x98.TXT", 0, false).name, ".TXT"); // 0xFF, then dropped
    // Host 6 has its names converted just as host 0 has; with `true` as the last argument, in the
    // next line, the byte is kept.
    EXPECT_EQ(FlattenName("\x84", 6, false).name, "\xE4");
    EXPECT_EQ(FlattenName("\x84", 0, true).name, "\x84");
    EXPECT_TRUE(FlattenName("dir/", 3, false).folder);
    EXPECT_TRUE(FlattenName("DIR\\", 0, false).folder);
    // The last two become empty only through the cleaning: one loses its control character, the
    // other its version number. The check on the name must therefore come after these steps.
    for (const char* name : {"", ".", "..", "a/..", "x/\x01", ";1"}) {
        EXPECT_TRUE(FlattenName(name, 3, false).refused) << name;
    }
}

// The same packets list the same whichever unzipper unpacks them.
class UnzipperListingTest : public testing::Test {
protected:
    struct Listing {
        int code;
        std::string out;
        std::string err;
        bool operator==(const Listing&) const = default;
    };

    // The configuration is written anew on each call, before the command runs, so two calls in a
    // row can use different unzippers on the same packet.
    Listing List(const std::string& packet, const std::string& unzipper) {
        std::ofstream(m_home.Dir() + "ZORMAIL.INI") << "[ZORMail]\nUnZipper=" << unzipper << "\n";
        std::ostringstream out, err;
        const int code = RunListCommand({"--list", packet, "--bodies"}, out, err);
        return {code, out.str(), err.str()};
    }

    test::TempHome m_home;
};

TEST_F(UnzipperListingTest, EverySamplePacketListsTheSameAsThroughUnzip) {
    if (!FindOnPath("unzip") || !FindOnPath("zip")) {
        GTEST_SKIP() << "unzip or zip is not installed";
    }
    // If zorunzip could not be found, the comparison below would say nothing about it.
    ASSERT_FALSE(ResolveProgram("zorunzip").empty());
    std::vector<std::string> packets{ZOR_DEMO_PACKET};
    for (const fs::directory_entry& e : fs::directory_iterator(ZOR_TEST_DATA "/packets")) {
        if (e.path().extension() == ".QWK") {
            packets.push_back(e.path().string());
        }
    }
    const std::string zipped = m_home.Dir() + "zipped";
    fs::create_directories(zipped);
    for (const fs::directory_entry& e : fs::directory_iterator(ZOR_TEST_DATA "/samples")) {
        if (e.is_directory()) {
            const std::string packet = zipped + "/" + e.path().filename().string() + ".QWK";
            // Sample folders are zipped here to serve as packets. -j leaves out the paths and -X
            // the extra file attributes.
            ASSERT_EQ(
                std::system(
                    ("cd " + Quote(e.path()) + " && zip -q -j -X " + Quote(packet) + " *").c_str()),
                0);
            packets.push_back(packet);
        }
    }
    std::sort(packets.begin(), packets.end());
    // Guards against a data folder that has lost most of its packets, when the loop would pass
    // with little tested.
    ASSERT_GE(packets.size(), 12u);
    int listed = 0;
    for (const std::string& packet : packets) {
        SCOPED_TRACE(packet);
        const Listing theirs = List(packet, "unzip -o -j");
        const Listing ours = List(packet, "zorunzip -o -j");
        EXPECT_EQ(ours.code, theirs.code);
        EXPECT_EQ(ours.out, theirs.out);
        EXPECT_EQ(ours.err, theirs.err);
        // Adds 1 for a packet that listed without error and showed at least one message.
        listed += theirs.code == 0 && theirs.out.find("MSG\t") != std::string::npos;
    }
    // Two unzippers that fail alike also give equal listings, so enough packets must really have
    // been listed.
    EXPECT_GE(listed, 8);
}

// The reader reports a refused bomb as the unpacker's error, not as a full disk.
TEST_F(UnzipperListingTest, AZipBombIsRefusedAsTheUnpackersError) {
    ZipMember first{"MESSAGES.DAT", std::string(1u << 20, ' '), 8};
    std::vector<ZipMember> members{{"CONTROL.DAT", "BBS\r\n"}, first};
    for (int i = 0; i < 50; ++i) {
        ZipMember copy{"COPY" + std::to_string(i) + ".DAT", first.data, 8};
        // Index 1 is MESSAGES.DAT. All 50 copies lead to its bytes, so the archive claims 51 MB
        // while it holds one packed megabyte.
        copy.sharesHeaderOf = 1;
        members.push_back(copy);
    }
    const std::string packet = m_home.Dir() + "BOMB.QWK";
    std::ofstream(packet, std::ios::binary) << ZipBytes(members);
    const Listing listing = List(packet, "zorunzip -o -j");
    // This is the reader's own exit code; the unpacker's code 12 appears in the message. Code 50
    // is the one for a full disk, and the two must not be mixed up.
    EXPECT_EQ(listing.code, 1);
    EXPECT_THAT(listing.err, HasSubstr("errorlevel 12"));
    EXPECT_THAT(listing.err, Not(HasSubstr("disk is full")));
}

} // namespace
} // namespace zor
