// Program sessions: the editor command split without a shell, the terminal for text
// programs, the wait for the session's own child, and the edit of the twit and tagline files.
#include "external/Sessions.h"

#include "core/RawSettings.h"
#include "core/UserMessages.h"
#include "logic/ArchiverTestSupport.h"
#include "packet/TwitList.h"
#include "platform/MessageBox.h"
#include "platform/RecordingMessages.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>

namespace zor::test {
namespace {

using testing::ElementsAre;

// Quotes, $() and semicolons are ordinary characters here: 'a b' falls into two words with the
// quotes still on them, and $(x);y stays one word.
TEST(CommandWords, SplitAtBlanksAndTabsWithoutAnyShell) {
    const struct {
        const char* command;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"nano", {"nano"}},
        {"  vi  -n\t+1 ", {"vi", "-n", "+1"}},
        {"ed 'a b' $(x);y", {"ed", "'a", "b'", "$(x);y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitCommandWords(c.command), c.words) << c.command;
    }
}

// Gives each test a reply queue, which a session needs in order to start, and a script in place of
// the terminal, so that no window opens. Programs are small shell scripts made by the test itself.
class SessionsTest : public ArchiverFixture {
protected:
    void SetUp() override {
        ArchiverFixture::SetUp();
        CreateReplyQueue();
        // A "terminal" that runs the program in place and notes what it was given.
        m_terminal = Script("term", "echo \"$@\" > \"$(dirname \"$0\")/term.log\"\n"
                                    "[ \"$1\" = -e ] && shift\nexec \"$@\"\n");
        // The option holds the terminal and its -e; the editor's words and the file follow. The
        // script logs them all to term.log beside itself, drops the -e and uses exec, so the exit
        // status is the editor's own.
        WriteStringOption("Terminal", m_terminal + " -e");
    }
    void TearDown() override {
        // Checked before the base class tears down: a test must not leave a child process
        // registered.
        EXPECT_TRUE(RegisteredChildProcesses().empty());
        ArchiverFixture::TearDown();
    }

    // Writes an executable shell script into the test's directory and returns its full path. A
    // script of the same name is replaced.
    std::string Script(const std::string& name, const std::string& body) {
        const fs::path path = m_root / name;
        Write(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

    std::string m_terminal;
};

TEST_F(SessionsTest, DefaultEditorIsTheFirstInstalledOfVisualEditorAndTheUsualOnes) {
    // PATH holds nothing but the test's directory, so editors installed on the machine cannot
    // change the result.
    const ScopedEnvironment path("PATH", m_root.c_str());
    const ScopedEnvironment visual("VISUAL", "no-such-visual --wait");
    const ScopedEnvironment editor("EDITOR", "myed -w");
    const struct {
        const char* installed; // put on PATH before the step
        const char* removed;   // taken off PATH before the step
        const char* expected;
    } steps[] = {
        {nullptr, nullptr, ""}, // nothing installed: no editor, and no name that is not there
        {"vi", nullptr, "vi"},
        {"nano", nullptr, "nano"},
        {"editor", nullptr, "editor"},
        {"myed", nullptr, "myed -w"}, // $EDITOR with its options, as the user set it
        {"no-such-visual", nullptr, "no-such-visual --wait"},
        {nullptr, "no-such-visual", "myed -w"},
    };
    // The steps build on each other, since a program stays installed until a step removes it. Each
    // new one outranks those before it, which gives the order VISUAL, EDITOR, editor, nano, vi.
    // The first word alone is looked up: a file called myed is enough for "myed -w". Removing the
    // VISUAL program falls back to EDITOR.
    for (const auto& step : steps) {
        if (step.installed != nullptr) {
            Script(step.installed, "exit 0\n");
        }
        if (step.removed != nullptr) {
            fs::remove(m_root / step.removed);
        }
        EXPECT_EQ(DefaultEditor(), step.expected);
    }
}

TEST_F(SessionsTest, EditorRunsInTheTerminalOnTheFileAsOneArgument) {
    // The script writes its arguments into its third one. That is the file only if -x and -y
    // arrive as two words and the path, blanks and all, as a single one.
    const std::string editor = Script("edit", "printf '%s|' \"$@\" >> \"$3\"\n");
    const std::string file = (m_root / "a b $(touch pwned);*").string();
    Write(file, "");
    EXPECT_EQ(RunSession(editor + " -x  -y", file), 1);
    EXPECT_EQ(Slurp(file), "-x|-y|" + file + "|");
    EXPECT_FALSE(fs::exists(m_root / "pwned"));
    // The two blanks between the options are gone because the command was split into words, while
    // the file name is unchanged.
    EXPECT_EQ(Slurp(m_root / "term.log"), "-e " + editor + " -x -y " + file + "\n");
}

TEST_F(SessionsTest, EditorEndingWithAnErrorStillCountsAsRun) {
    // The status 3 does not matter to the result: the editor ran and may have saved text, so the
    // session counts as run.
    const std::string editor = Script("fail", "echo kept > \"$1\"\nexit 3\n");
    const std::string file = (m_root / "REPLY.MSG").string();
    EXPECT_EQ(RunSession(editor, file), 1);
    EXPECT_EQ(Slurp(file), "kept\n");
}

TEST_F(SessionsTest, NothingStartsWithoutEditorTerminalOrQueue) {
    const std::string editor = Script("edit", "exit 0\n");
    const std::string file = (m_root / "REPLY.MSG").string();
    EXPECT_EQ(RunSession("", file), 0);
    EXPECT_EQ(RunSession("zor-no-such-editor", file), 0);
    // Executable by its mode but without a #! line or a binary format. A shell would try to run it
    // as a script; here it has to count as no program.
    Write(m_root / "plain", "not a program");
    ::chmod((m_root / "plain").c_str(), 0755);
    EXPECT_EQ(RunSession((m_root / "plain").string(), file), 0);
    WriteStringOption("Terminal", "zor-no-such-terminal -e");
    EXPECT_EQ(RunSession(editor, file), 0);
    // The terminal is put back so that the closed queue is the one reason left for the refusal.
    WriteStringOption("Terminal", m_terminal + " -e");
    CloseReplyQueue();
    EXPECT_EQ(RunSession(editor, file), 0);
    // The log is missing, so in none of the cases above did the terminal start.
    EXPECT_FALSE(fs::exists(m_root / "term.log"));
}

TEST_F(SessionsTest, WaitsForItsOwnChildOnly) {
    pid_t other = 0;
    ASSERT_EQ(SpawnChild({"/bin/sh", {"sh", "-c", "exit 7"}, "", -1, -1}, other), 0);
    siginfo_t ended{};
    // WNOWAIT leaves the ended child to be collected later. From here on a wait for just any child
    // would return this one at once.
    ASSERT_EQ(::waitid(P_PID, id_t(other), &ended, WEXITED | WNOWAIT), 0); // ended, unreaped
    EXPECT_EQ(RunSession(Script("edit", "exit 0\n"), (m_root / "f").string()), 1);
    // The status 7 can be collected only once, so getting it here proves that the session left it
    // alone.
    EXPECT_EQ(WaitChild(other), 7) << "the session must not have reaped another child";
}

TEST_F(SessionsTest, SystemEditorEGetsThePlainTextMark) {
    const std::string file = (m_root / "REPLY.MSG").string();
    Write(file, "");
    // Tries an attribute of its own first, because some file systems take none and the test would
    // then fail for no fault of the code.
    if (::setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0) {
        GTEST_SKIP() << "no user attributes on this file system";
    }
    const auto mark = [&] {
        char value[32] = {};
        const ssize_t n = ::getxattr(file.c_str(), "user.mime_type", value, sizeof value);
        // getxattr gives -1 when the attribute is missing, which becomes an empty string.
        return n > 0 ? std::string(value, std::size_t(n)) : std::string();
    };
    // "ed" goes first: the mark stays on the file once set, so the editor that must not set it has
    // to run before E.
    ASSERT_EQ(RunSession(Script("ed", "exit 0\n"), file), 1);
    EXPECT_EQ(mark(), "");
    ASSERT_EQ(RunSession(Script("E", "exit 0\n"), file), 1);
    EXPECT_EQ(mark(), "text/plain");
}

// A terminal that hands its window to a server returns at once, before the user could edit.
TEST_F(SessionsTest, EditorEndingAtOnceWithTheFileUnchangedIsTold) {
    const std::string file = (m_root / "REPLY.MSG").string();
    const struct {
        const char* editor;
        int result;
    } cases[] = {
        {"exit 0\n", SessionEndedAtOnce},
        {"echo typed >> \"$1\"\n", 1},                         // at once, but the text changed
        {"printf 'as it was' > \"$1\"\n", SessionEndedAtOnce}, // rewritten, the same bytes
    };
    for (const auto& c : cases) {
        // The text is put back before each case, because an earlier editor may have changed it.
        // The last case shows that the content decides, not the time of writing.
        Write(file, "as it was");
        EXPECT_EQ(RunEditSession(Script("edit", c.editor), file), c.result) << c.editor;
    }
    // An editor that did not start gives 0, apart from one that started and ended at once.
    EXPECT_EQ(RunEditSession("zor-no-such-editor", file), 0);
}

// The editor stays until the test has seen it start and then let more than a second pass.
TEST_F(SessionsTest, EditorTheUserLookedAtAndLeftCountsAsRun) {
    const std::string file = (m_root / "REPLY.MSG").string();
    Write(file, "as it was");
    const fs::path open = m_root / "open";
    const fs::path left = m_root / "left";
    const std::string editor = Script("edit", "touch '" + open.string() + "'\nwhile [ ! -e '" +
                                                  left.string() + "' ]; do sleep 0.01; done\n");
    // The session blocks until the editor ends, so it runs on a thread of its own while the test
    // controls the editor through the two files.
    auto session = std::async(std::launch::async, [&] { return RunEditSession(editor, file); });
    // EXPECT, so that the test goes on to write the file the editor waits for. Leaving here would
    // block in the destructor of the future, which waits for the session.
    EXPECT_TRUE(Eventually([&] { return fs::exists(open); }));
    const auto seen = std::chrono::steady_clock::now();
    // Longer than the second within which an editor that ended counts as ended at once.
    std::this_thread::sleep_until(seen + std::chrono::milliseconds(1100));
    Write(left, "");
    // The file is unchanged, as in the cases that ended at once, but the time spent makes it a
    // normal run.
    EXPECT_EQ(session.get(), 1);
    EXPECT_EQ(Slurp(file), "as it was");
}

// The edit-file thread reports to the main window through UM_MESSAGEBOX.
class EditFileTest : public SessionsTest {
protected:
    void SetUp() override {
        // The queue and the terminal come first, then the window that the thread posts to.
        // TearDown takes them away in the opposite order.
        SessionsTest::SetUp();
        SetMainWindow(RecordingMessages::FakeWindow(1));
    }
    void TearDown() override {
        SetMainWindow(nullptr);
        SessionsTest::TearDown();
    }
    // Waits until the thread has posted.
    std::vector<RecordedMessage> Posted() {
        // The wait's own result is not looked at; if nothing came in time, the list is empty and
        // the caller's check of its size fails.
        Eventually([&] { return !m_messages.Messages().empty(); });
        return m_messages.Messages();
    }

    RecordingMessages m_messages;
};

TEST_F(EditFileTest, EditorThatCannotRunShowsMessage120WithThePath) {
    WriteStringOption("Editor", "zor-no-such-editor");
    EditFileExternally("/some/twits.txt", [] {});
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, UM_MESSAGEBOX);
    // The low word of mp2 carries the id of the text, the high word the style of the box, and mp1
    // the path to put into the text.
    EXPECT_EQ(Text(LowWord(posted[0].mp2)), Text::EditFileFailed);
    EXPECT_EQ(HighWord(posted[0].mp2), MB_OK | MB_WARNING);
    EXPECT_EQ(TakePostedText(posted[0].mp1), "/some/twits.txt");
}

TEST_F(EditFileTest, EditorEndingAtOnceShowsMessage222AndLoadsNothing) {
    const std::string twits = (m_root / "twits.txt").string();
    Write(twits, "OLD NAME\n");
    WriteStringOption("Editor", Script("edit", "exit 0\n"));
    // Atomic because the callback may run on the edit thread. It is read after the message has
    // arrived.
    std::atomic<bool> loaded{false};
    EditFileExternally(twits, [&loaded] { loaded = true; });
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(Text(LowWord(posted[0].mp2)), Text::EditorReturnedAtOnce);
    EXPECT_EQ(TakePostedText(posted[0].mp1), twits);
    EXPECT_FALSE(loaded);
}

TEST_F(EditFileTest, EditedTwitFileIsLoadedAgain) {
    const std::string twits = (m_root / "twits.txt").string();
    Write(twits, "OLD NAME\n");
    WriteStringOption("Twit File", twits);
    SetToggle(Toggle::TwitFilter, true);
    LoadTwitList();
    // The file says OLD NAME and the question is in lower case, so names match without regard to
    // case. This also proves that the first load worked before the edit is tried.
    ASSERT_TRUE(IsTwit("old name"));
    WriteStringOption("Editor", Script("edit", "echo 'NEW NAME' > \"$1\"\n"));
    EditFileExternally(twits, [] {
        // The old list is freed before loading, so that OLD NAME, which is no longer in the file,
        // goes away.
        FreeTwitList();
        LoadTwitList();
    });
    // The reload happens after EditFileExternally has returned, so the test waits for its effect;
    // a successful edit posts no message to wait for.
    EXPECT_TRUE(Eventually([] { return IsTwit("new name"); }));
    EXPECT_FALSE(IsTwit("old name"));
    EXPECT_TRUE(m_messages.Messages().empty());
    // The twit list is not part of the fixture, so it is freed here and does not carry over to
    // later tests.
    FreeTwitList();
}

} // namespace
} // namespace zor::test
