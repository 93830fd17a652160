/*
 * Tests writing messages to a text file: the name proposed from a template, the history of names
 * used, and the create, append and replace modes with their failures. The fixture puts a message
 * into a packet built in memory and saves it into a temporary directory, and Saved builds the text
 * expected there from the same formatter. Failures are checked in three places: the result -1, the
 * message shown to the user, and what is left on disk.
 */
#include "output/SaveText.h"

#include "PacketTestSupport.h"
#include "core/RawSettings.h"
#include "output/MessageText.h"
#include "platform/Cp437.h"
#include "support/PacketBuilder.h"
#include "support/TestFifo.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace zor::test {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SaveTextTest : public testing::Test {
protected:
    SaveTextTest() : m_packet(BuildPacket({{0, "Main", {}}})) {}

    const MessageHeader& Message(const TestMessage& fields, const std::string& body = "Hi\xE3") {
        return PutMessage(*m_packet, fields, body);
    }
    std::string Path(const std::string& name) const { return m_dir.Dir() + name; }
    // Puts the same header into the list as often as copies asks, so one message can make a file
    // of whatever length a test needs.
    int Save(const std::string& path, SaveMode mode, int copies = 1) {
        const MessageHeader& header = Message({});
        const std::vector<const MessageHeader*> list(std::size_t(copies), &header);
        return WriteMessages(nullptr, path, mode, *m_packet, list);
    }
    // A UTF-8 file: its lines end with LF.
    std::string Saved(int copies = 1) {
        // Two empty lines come before each message. The formatter's text is CP437 with CR LF, so
        // it is converted to UTF-8 and then loses its CRs. After an erase the search goes on at
        // the LF that moved into the CR's place.
        std::string text;
        for (int i = 0; i < copies; ++i) {
            text += "\n\n" + Cp437ToUtf8(FormatMessageText(*m_packet, Message({})));
        }
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
            text.erase(at, 1);
        }
        return text;
    }

    PacketHome m_home;
    TempHome m_dir;
    // Declared last, so it is built after both directories and destroyed before them.
    std::unique_ptr<Packet> m_packet;
};

TEST_F(SaveTextTest, ProposedNameKeepsWhatFieldsBringInsideTheTemplatesDirectory) {
    struct Case {
        const char* tmpl; // nullptr: the key absent
        TestMessage fields;
        std::string expected;
    };
    // Characters that a field brings in and that have a meaning in paths become underscores, while
    // the template's own stay: the subject "What?/Why*" gives "What__Why_", yet the colons of
    // "C:%s:" survive. A path part that would end up empty, "." or ".." becomes "_", even when the
    // template supplies one dot and the field the other. Bytes of the template pass unchanged, but
    // field text turns from CP437 into UTF-8.
    const std::vector<Case> cases = {
        {nullptr, {}, "./SAVE.TXT"},
        {"/home/u/MSGS/%a.TXT", {.from = "John Smith"}, "/home/u/MSGS/John Smith.TXT"},
        {"./%s.txt", {.subject = "What?/Why*"}, "./What__Why_.txt"},
        {"/tmp/x/%s.txt", {.subject = "../../etc/passwd"}, "/tmp/x/____etc_passwd.txt"},
        {"dir/%s", {.subject = ".."}, "dir/_"},
        {"dir/%s/x", {.subject = "."}, "dir/_/x"},
        {"%a/x", {.from = ""}, "_/x"},
        {"../up/.%s", {.subject = "."}, "../up/_"},
        {"C:%s:", {.subject = "Re: 10:30 <now>|%"}, "C:Re_ 10_30 _now___:"},
        {"%s\r.TXT%", {.subject = "A"}, "A.TXT"},
        {"./\x82t\xC3\xA9/%s", {.subject = "caf\x82"}, "./\x82t\xC3\xA9/caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        // The case without the key must come first, because the option stays set once a later case
        // has written it.
        if (c.tmpl != nullptr) {
            WriteStringOption("Save To File", c.tmpl);
        }
        EXPECT_EQ(ProposeSaveName(*m_packet, Message(c.fields)), c.expected) << c.tmpl;
    }
}

TEST_F(SaveTextTest, ProposedNameIsCutToWholeCharacters) {
    WriteStringOption("Save To File", "/" + std::string(24, 'x') + "%s%s%s%s%s%s%s%s%s%s%s%s");
    // 25 line characters of three UTF-8 bytes each per %s.
    const std::string name =
        ProposeSaveName(*m_packet, Message({.subject = std::string(25, '\xC4')}));
    EXPECT_TRUE(IsUtf8(name));
    // The start is 25 bytes, the slash and 24 letters. Twelve subjects would add 12 * 25 * 3 = 900
    // bytes; the name stops at 25 + 234 * 3 = 727, after a whole character and not inside one.
    EXPECT_EQ(name.size(), 25 + 234u * 3);
}

TEST_F(SaveTextTest, HistoryKeepsTenNamesNewestFirstWithoutCaseCopies) {
    for (int i = 0; i < 10; ++i) {
        RememberSaveFile("/tmp/file" + std::to_string(i) + ".txt");
    }
    // Differs from a stored name only in case, so it adds nothing; the empty name is ignored too.
    // The next slot is therefore still 0, to which it wrapped after ten names.
    RememberSaveFile("/TMP/FILE3.TXT");
    RememberSaveFile("");
    EXPECT_EQ(QueryIntOption("Save Next File", -1), 0);
    // Goes into slot 0 over file0, the oldest, and moves the next slot to 1. Read from the newest
    // back, the history is eleventh, file9 and so on down to file1.
    RememberSaveFile("/tmp/eleventh");
    EXPECT_EQ(QueryStringOption("Save File 0", "", 300), "/tmp/eleventh");
    const std::vector<std::string> history = SaveFileHistory();
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front(), "/tmp/eleventh");
    EXPECT_EQ(history[1], "/tmp/file9.txt");
    EXPECT_EQ(history.back(), "/tmp/file1.txt");
    EXPECT_EQ(QueryIntOption("Save Next File", -1), 1);
}

TEST_F(SaveTextTest, ModesCreateAppendAndReplace) {
    const std::string path = Path("SAVE.TXT");
    ASSERT_EQ(Save(path, SaveMode::Create), 0);
    EXPECT_EQ(ReadAll(path), Saved());
    EXPECT_EQ(ReadAll(path).substr(0, 5), "\n\n\xE2\x94\x8C"); // ┌ after two empty lines
    EXPECT_EQ(ReadAll(path).find('\r'), std::string::npos);
    ASSERT_EQ(Save(path, SaveMode::Append, 2), 0);
    // One message from Create and two from Append make three.
    EXPECT_EQ(ReadAll(path), Saved(3));
    ASSERT_EQ(Save(path, SaveMode::Replace), 0);
    EXPECT_EQ(ReadAll(path), Saved());
    EXPECT_TRUE(m_home.Messages().empty());
    // Create never overwrites a file that came in the meantime.
    EXPECT_EQ(Save(path, SaveMode::Create), -1);
    EXPECT_EQ(ReadAll(path), Saved());
}

// Replace changes the text and nothing else: the link, the mode and the files beside it stay.
TEST_F(SaveTextTest, ReplaceKeepsTheFilesIdentity) {
    namespace fs = std::filesystem;
    fs::create_directory(Path("notes"));
    const std::string target = Path("notes/SAVE.TXT");
    const std::string link = Path("SAVE.TXT");
    WriteFile(target, "old text");
    // A neighbour with a likely name for a temporary file: a replace that wrote through such a
    // file would destroy it.
    WriteFile(target + ".new", "a file of the user's");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // The link's target is relative to the directory of the link, so it leads to the same file as
    // the full path.
    fs::create_symlink("notes/SAVE.TXT", link);
    for (const std::string& named : {link, target}) {
        SCOPED_TRACE(named);
        ASSERT_EQ(Save(named, SaveMode::Replace), 0);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), "notes/SAVE.TXT");
        EXPECT_EQ(ReadAll(target), Saved());
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadAll(target + ".new"), "a file of the user's");
        // SAVE.TXT and SAVE.TXT.new, and nothing added beside them.
        EXPECT_EQ(std::distance(fs::directory_iterator(Path("notes")), {}), 2);
    }
    EXPECT_TRUE(m_home.Messages().empty());
}

TEST_F(SaveTextTest, RawSettingKeepsCodePage437Bytes) {
    Write(Key::RawCp437Output, 1);
    const std::string path = Path("RAW.TXT");
    ASSERT_EQ(Save(path, SaveMode::Create), 0);
    EXPECT_EQ(ReadAll(path), "\r\n\r\n" + FormatMessageText(*m_packet, Message({})));
}

TEST_F(SaveTextTest, PlacesThatAreNoWritableFileAreRefusedWithMessage29) {
    std::filesystem::create_directory(Path("dir"));
    const TestFifo fifo(Path("fifo"));
    struct Case {
        std::string path;
        SaveMode mode;
    };
    // /dev/full can be opened but fails on writing, so the message about opening shows that it is
    // refused before any text is sent. The FIFO has to be refused as well, without waiting for a
    // reader.
    const std::vector<Case> cases = {{Path("dir"), SaveMode::Append},
                                     {Path("dir"), SaveMode::Replace},
                                     {Path("missing/SAVE.TXT"), SaveMode::Create},
                                     {"/dev/full", SaveMode::Append},
                                     {fifo.Path(), SaveMode::Append},
                                     {fifo.Path(), SaveMode::Replace}};
    for (const Case& c : cases) {
        const std::size_t before = m_home.Messages().size();
        EXPECT_EQ(Save(c.path, c.mode), -1) << c.path;
        ASSERT_EQ(m_home.Messages().size(), before + 1) << c.path;
        EXPECT_EQ(m_home.Messages().back().id, Text::SaveFileOpenFailed) << c.path;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

// A full disk, seen as the file size limit: the append fails part way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_before);
        // Going over the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with an error that the code can handle.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, since an ordinary process could
        // not raise it again in the destructor.
        const rlimit limit{bytes, m_before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before{};
    void (*m_signal)(int);
};

TEST_F(SaveTextTest, FailedWriteLeavesTheFileAsItWas) {
    const std::string path = Path("SAVE.TXT");
    const std::string old = "what the file held\r\n" + std::string(5000, 'o');
    WriteFile(path, old);
    for (const SaveMode mode : {SaveMode::Append, SaveMode::Replace}) {
        {
            // The old text is 20 + 5000 bytes, so the limit is 5120. An append fails after 100
            // more bytes; a replace fails only if the twenty messages together are longer than
            // 5120 bytes. The limit holds for the whole process, hence the narrow scope.
            const FileSizeLimit limit(old.size() + 100);
            EXPECT_EQ(Save(path, mode, 20), -1);
        }
        EXPECT_EQ(ReadAll(path), old);
        ASSERT_FALSE(m_home.Messages().empty());
        EXPECT_EQ(m_home.Messages().back().id, Text::SaveFileWriteFailed);
    }
    const std::string created = Path("NEW.TXT");
    {
        // One message is longer than 100 bytes, so the file is begun and then fails, and has to be
        // removed again.
        const FileSizeLimit limit(100);
        EXPECT_EQ(Save(created, SaveMode::Create), -1);
    }
    EXPECT_FALSE(std::filesystem::exists(created));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Dir()), {}), 1);
}

TEST_F(SaveTextTest, UnwritableFileIsRefused) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes any file whatever its permissions";
    }
    const std::string path = Path("LOCKED.TXT");
    WriteFile(path, "kept");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // The file can be read but not written, so both modes fail on opening and the old text stays.
    for (const SaveMode mode : {SaveMode::Append, SaveMode::Replace}) {
        EXPECT_EQ(Save(path, mode), -1);
        EXPECT_EQ(m_home.Messages().back().id, Text::SaveFileOpenFailed);
        EXPECT_EQ(ReadAll(path), "kept");
    }
}

} // namespace
} // namespace zor::test
