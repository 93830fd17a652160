#include "external/ArchiverRunner.h"

#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "external/ChildProcess.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"
#include "platform/RecordingMessages.h"
#include "support/Eventually.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace zor {
namespace {

using test::Eventually;
using Event = std::pair<std::uint32_t, std::string>;

// Collects what a poster is handed, from whatever thread.
struct LineLog {
    std::mutex mutex;
    std::vector<Event> events;

    // The returned poster keeps a pointer to this log, so the log must outlive whatever holds the
    // poster. The lock is needed because output can arrive on other threads.
    LinePoster Poster() {
        return [this](std::uint32_t msg, const std::string& text) {
            std::lock_guard lock(mutex);
            events.emplace_back(msg, text);
        };
    }
    // The list as the dialog would show it.
    std::vector<std::string> Items() {
        std::lock_guard lock(mutex);
        std::vector<std::string> items;
        for (const auto& [msg, text] : events) {
            // A replacement with nothing to replace is added as a new item, so back() is not
            // called on an empty list.
            if (msg == UM_ADDLINE || items.empty()) {
                items.push_back(text);
            } else {
                items.back() = text;
            }
        }
        return items;
    }
};

// True while the process exists and is not a zombie waiting for its new parent to reap it.
bool IsRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // The line looks like "12 (sh) S 1 ...". The name in parentheses may itself contain blanks or
    // parentheses, so the search runs from the end, and the state letter is two characters after
    // the last one.
    const std::size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

// Makes a fresh directory and removes it with its whole content at the end of the scope, including
// files that child processes wrote there.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/zorrunXXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(m_path); }
    const std::string& Path() const { return m_path; }
    // Writing the same name again replaces the content and sets the mode anew, so a second call
    // can also take away the right to execute.
    std::string File(const std::string& name, const std::string& text, bool executable = false) {
        const std::string path = m_path + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        ::chmod(path.c_str(), executable ? 0755 : 0644);
        return path;
    }

private:
    std::string m_path;
};

// Feeds the bytes one at a time and returns the posted events. Once Feed returns false, no further
// byte is fed and Finish is not called either, so a stopped stream adds no last line.
std::vector<Event> Assemble(const std::string& dir, const std::string& bytes, bool finish = true) {
    LineLog log;
    OutputLineAssembler lines(dir, log.Poster());
    bool going = true;
    for (char c : bytes) {
        going = going && lines.Feed(static_cast<unsigned char>(c));
    }
    if (going && finish) {
        lines.Finish();
    }
    return log.events;
}

TEST(OutputLineAssembly, ShowsLinesAsArchiversNameTheirFiles) {
    TempDir dir;
    // The file has to exist in the directory given to the assembler: CONTROL.DAT is shown early
    // because it is there, while MESSAGES.DAT in the next case is not.
    dir.File("CONTROL.DAT", "x");
    // This is exactly one full item. The two bytes added in the wrap case must therefore start a
    // second one.
    const std::string full(255, 'a');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Event> expected;
    } cases[] = {
        {"existing name: shown at the blank after it, completed at the line feed",
         "Extracting CONTROL.DAT done\n",
         {{UM_ADDLINE, "Extracting CONTROL.DAT "},
          {UM_REPLACELINE, "Extracting CONTROL.DAT done"}}},
        {"missing name: one item at the line feed",
         "Extracting MESSAGES.DAT done\n",
         {{UM_ADDLINE, "Extracting MESSAGES.DAT done"}}},
        {"name directly before the line feed: the next line is a new item",
         "inflating: CONTROL.DAT\nnext\n",
         {{UM_ADDLINE, "inflating: CONTROL.DAT"}, {UM_ADDLINE, "next"}}},
        {"version number in a banner changes nothing",
         "UnZip 6.0 of 20 April 2009.\n",
         {{UM_ADDLINE, "UnZip 6.0 of 20 April 2009."}}},
        {"progress marks after the name, returns dropped, replace the item at the line feed",
         "Packing CONTROL.DAT ..\r...\rdone\n",
         {{UM_ADDLINE, "Packing CONTROL.DAT "}, {UM_REPLACELINE, "Packing CONTROL.DAT .....done"}}},
        {"a line over 255 bytes wraps into a second item",
         full + "bc\n",
         {{UM_ADDLINE, full}, {UM_ADDLINE, "bc"}}},
        {"the last line without a line feed is still shown",
         "all done",
         {{UM_ADDLINE, "all done"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Assemble(dir.Path(), c.bytes), c.expected) << c.what;
    }
}

TEST(OutputLineAssembly, ContinuedItemNeverExceedsTheLineLimit) {
    TempDir dir;
    dir.File("CONTROL.DAT", "x");
    // The name with its blank is 12 bytes, and 400 dots bring the line to 412, well past one item.
    // The replacements must respect the limit just as added lines do.
    const auto events = Assemble(dir.Path(), "CONTROL.DAT " + std::string(400, '.') + "\n");
    ASSERT_FALSE(events.empty());
    for (const auto& [msg, text] : events) {
        EXPECT_LE(text.size(), kStatusLineMax);
    }
    EXPECT_EQ(events.front(), Event(UM_ADDLINE, "CONTROL.DAT "));
}

TEST(OutputLineAssembly, EscapeStopsShowingTheStream) {
    TempDir dir;
    LineLog log;
    OutputLineAssembler lines(dir.Path(), log.Poster());
    // The line before the escape has already been posted when Feed refuses the escape byte, so it
    // stays in the list.
    for (char c : std::string("before\n\x1B[1mafter\n")) {
        if (!lines.Feed(static_cast<unsigned char>(c))) {
            break;
        }
    }
    EXPECT_THAT(log.Items(), ElementsAre("before"));
}

TEST(ErrorLineAssembly, EndsItemsAtLineFeedsDropsReturnsAndStopsAtEscape) {
    LineLog log;
    ErrorLineAssembler lines(log.Poster());
    std::size_t taken = 0;
    // The return before the first line feed vanishes, and 256 letters split into an item of 255
    // and one of 1. The text after the escape must not appear.
    const std::string bytes = "warning: x\r\n" + std::string(256, 'e') + "\n\x1Bgone\n";
    // A refused byte is not counted, so after the loop the index points at the escape itself.
    while (taken < bytes.size() && lines.Feed(static_cast<unsigned char>(bytes[taken]))) {
        ++taken;
    }
    EXPECT_EQ(bytes[taken], '\x1B');
    EXPECT_THAT(log.Items(), ElementsAre("warning: x", std::string(255, 'e'), "e"));
}

// Runs archivers with the user interface replaced by hooks. Without a dialog hook the lines land
// in m_log. Message boxes are recorded in m_questions and answered at once with m_answer, which is
// No unless a test changes it.
class ArchiverRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        SetArchiverLineHook(m_log.Poster());
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_questions.push_back(request);
            return m_answer;
        });
        // Session runs need this queue: one test closes it and then gets -1.
        CreateReplyQueue();
    }
    void TearDown() override {
        // The hooks refer to this fixture and to locals of the test, so they are removed before
        // those objects can be used after their end.
        SetArchiverLineHook(nullptr);
        SetArchiverDialogHook(nullptr);
        SetMessageBoxHook(nullptr);
        CloseSettings();
        // A child that is still registered here means that the test left a run without waiting for
        // it.
        EXPECT_TRUE(RegisteredChildProcesses().empty());
    }
    // Runs a shell snippet as the archiver, so the test controls its output and exit code.
    int RunShell(const std::string& script, std::vector<std::string> args = {}) {
        // With "sh -c script sh a b" the word after the script becomes $0, so the caller's
        // arguments start at $1 and "$@" holds just them.
        args.insert(args.begin(), {script, "sh"});
        return RunArchiver(nullptr, "/bin/sh -c", args, "Packer Status", m_work.Path());
    }
    std::vector<std::string> OutputItems() {
        std::vector<std::string> items = m_log.Items();
        // Skips the "Command:" and "Args:" items that head a run. The minimum keeps the range
        // valid when fewer than two items were posted.
        return {items.begin() + std::min<std::size_t>(2, items.size()), items.end()};
    }

    TempDir m_work;
    LineLog m_log;
    std::vector<MessageBoxRequest> m_questions;
    int m_answer = MBID_NO;
};

TEST_F(ArchiverRunnerTest, MissingProgramIsNotFound) {
    // The result 2 is ENOENT. An empty command and one that begins with a blank are answered like
    // an unknown program, before any line is posted.
    EXPECT_EQ(RunArchiver(nullptr, "zor-no-such-archiver -x", {"a.zip"}, "t", m_work.Path()), 2);
    EXPECT_EQ(RunArchiver(nullptr, "", {"a.zip"}, "t", m_work.Path()), 2);
    EXPECT_EQ(RunArchiver(nullptr, " unzip", {"a.zip"}, "t", m_work.Path()), 2);
    EXPECT_TRUE(m_log.events.empty());
    EXPECT_TRUE(m_questions.empty());
}

TEST_F(ArchiverRunnerTest, EachPathArrivesAsOneArgumentUntouchedByAnyShell) {
    // A shell would join the blanks, strip the quotes, expand the star or run the touch commands.
    // The files looked for below would be the trace of such a run.
    const std::vector<std::string> paths{"with  blanks.qwk", "it's \"quoted\"", "$(touch pwned)",
                                         "a;touch pwned2", "*"};
    ASSERT_EQ(RunShell("printf '<%s>\\n' \"$@\"", paths), 0);
    EXPECT_THAT(OutputItems(), ElementsAre("<with  blanks.qwk>", "<it's \"quoted\">",
                                           "<$(touch pwned)>", "<a;touch pwned2>", "<*>"));
    EXPECT_FALSE(fs::exists(m_work.Path() + "/pwned"));
    EXPECT_FALSE(fs::exists(m_work.Path() + "/pwned2"));
    const auto items = m_log.Items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0], "Command:  /bin/sh");
    EXPECT_THAT(items[1], testing::StartsWith("Args:  -c printf"));
}

TEST_F(ArchiverRunnerTest, ChildRunsInTheWorkDirectoryAndShowsBothStreams) {
    ASSERT_EQ(RunShell("pwd; echo oops >&2"), 0);
    const auto items = OutputItems();
    // The path is made canonical so that a symbolic link on the way to the directory does not make
    // the comparison with the output of pwd fail.
    EXPECT_THAT(items, Contains(fs::canonical(m_work.Path()).string()));
    EXPECT_THAT(items, Contains("oops"));
}

TEST_F(ArchiverRunnerTest, OutputAfterEscapeIsReadButNotShown) {
    // Far more than a pipe holds: the run must still end.
    ASSERT_EQ(RunShell("echo before; printf '\\033[1m'; seq 1 100000"), 0);
    EXPECT_THAT(OutputItems(), ElementsAre("before"));
}

TEST_F(ArchiverRunnerTest, NonZeroExitAsksWhetherToIgnoreIt) {
    struct Case {
        int answer;
        int result;
    } cases[] = {{MBID_YES, 0}, {MBID_NO, -2}};
    for (const Case& c : cases) {
        m_questions.clear();
        m_answer = c.answer;
        EXPECT_EQ(RunShell("echo failing; exit 3"), c.result);
        ASSERT_EQ(m_questions.size(), 1u);
        EXPECT_EQ(m_questions[0].id, Text::ArchiverFailedSeeOutput);
        EXPECT_THAT(m_questions[0].text, HasSubstr("errorlevel 3."));
        EXPECT_EQ(m_questions[0].style & MB_BUTTONMASK, MB_YESNO);
    }
}

TEST_F(ArchiverRunnerTest, KilledProgramCountsAsFailed) {
    // The shell kills itself with signal 9, which is reported in the usual shell form 128 + 9 =
    // 137 and then handled like a failed exit code.
    EXPECT_EQ(RunShell("kill -9 $$"), -2);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_THAT(m_questions[0].text, HasSubstr("errorlevel 137."));
}

TEST_F(ArchiverRunnerTest, ChildWhoseEndIsLostCountsAsFailed) {
    // With SIGCHLD ignored the system reaps the child itself, and its exit code is gone.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, &old);
    const int result = RunShell("exit 0");
    ::sigaction(SIGCHLD, &old, nullptr);
    EXPECT_EQ(result, -2);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].id, Text::ArchiverFailedSeeOutput);
}

TEST_F(ArchiverRunnerTest, OurOpenFilesDoNotReachTheChild) {
    const int leaked = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    // Descriptors 0 to 2 are the standard streams, which a child has anyway, so the check needs a
    // higher number to mean something.
    ASSERT_GE(leaked, 3);
    // The child exits with 7 if it finds the descriptor among its own, which would turn the result
    // into -2 instead of 0.
    const std::string check =
        "[ -e /proc/self/fd/" + std::to_string(leaked) + " ] && exit 7; exit 0";
    EXPECT_EQ(RunShell(check), 0);
    ::close(leaked);
}

TEST_F(ArchiverRunnerTest, FilesThatAreNoProgramsFailTheQueryWithoutRunning) {
    // The first file has a valid script header but no execute permission, and the second has the
    // permission but no known program format. That is why the errors differ.
    const std::string plain = m_work.File("plain", "#!/bin/sh\ntouch ran\n");
    const std::string junk = m_work.File("junk", "not a program at all", true);
    EXPECT_EQ(RunArchiver(nullptr, plain, {}, "t", m_work.Path()), EACCES);
    EXPECT_EQ(RunArchiver(nullptr, junk, {}, "t", m_work.Path()), ENOEXEC);
    EXPECT_FALSE(fs::exists(m_work.Path() + "/ran"));
    EXPECT_TRUE(m_log.events.empty());
}

TEST(ProgramKind, TellsTextAndWindowPrograms) {
    TempDir dir;
    ProgramKind kind{};
    ASSERT_EQ(QueryProgramKind("/bin/sh", kind), 0);
    EXPECT_EQ(kind, ProgramKind::Text);
    // The kernel runs a script's interpreter: its output pipes like any text program's.
    ASSERT_EQ(QueryProgramKind(dir.File("s", "#!/bin/sh\n", true), kind), 0);
    EXPECT_EQ(kind, ProgramKind::Text);
    // Any ELF file whose direct dependencies include a toolkit counts, a library too.
    const std::string widgets = "/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6";
    // The library may be absent or installed elsewhere, in which case this part is skipped. A copy
    // is used because its mode can be changed.
    if (fs::exists(widgets)) {
        const std::string copy = dir.Path() + "/widgets";
        fs::copy_file(widgets, copy);
        ::chmod(copy.c_str(), 0755);
        ASSERT_EQ(QueryProgramKind(copy, kind), 0);
        EXPECT_EQ(kind, ProgramKind::Window);
    }
}

TEST(ProgramLookup, BareWordsComeFromPathOnly) {
    TempDir dir;
    dir.File("zorprog", "#!/bin/sh\n", true);
    const std::string oldPath = std::getenv("PATH");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(dir.Path());
    // The file is in the current directory at this point, but a bare word is looked up through
    // PATH alone.
    EXPECT_EQ(ResolveProgram("zorprog"), ""); // not from the current directory
    // Absolute, since the child starts in the work directory.
    EXPECT_EQ(ResolveProgram("./zorprog"), dir.Path() + "/zorprog");
    ::setenv("PATH", ("/nonexistent::" + dir.Path()).c_str(), 1);
    // The empty entry between the two colons must not break the search, which still ends with an
    // absolute path.
    EXPECT_EQ(ResolveProgram("zorprog"), dir.Path() + "/zorprog");
    ::setenv("PATH", "/nonexistent:.", 1);
    // An entry of "." does allow the current directory, and the result is still made absolute.
    EXPECT_EQ(ResolveProgram("zorprog"), dir.Path() + "/zorprog");
    dir.File("zorprog", "#!/bin/sh\n", false);
    EXPECT_EQ(ResolveProgram("zorprog"), "") << "a file that may not run is passed over";
    ::setenv("PATH", oldPath.c_str(), 1);
    // The working directory is process-wide, so it is put back before the temporary one is deleted
    // at the end of the scope.
    fs::current_path(oldCwd);
}

TEST_F(ArchiverRunnerTest, ScriptRunsThePipeWayWithItsOutputListed) {
    const std::string script =
        m_work.File("pack.sh", "#!/bin/sh\necho packing \"$1\"\nexit $2\n", true);
    EXPECT_EQ(RunArchiver(nullptr, script, {"a b", "0"}, "t", m_work.Path()), 0);
    EXPECT_EQ(OutputItems(), std::vector<std::string>{"packing a b"});
    m_answer = MBID_NO;
    EXPECT_EQ(RunArchiver(nullptr, script, {"x", "4"}, "t", m_work.Path()), -2);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].id, Text::ArchiverFailedSeeOutput);
}

// A dialog stand-in over the recording backend: it keeps its list the way the real dialog
// does (a replaced line is the last one its reader added), and lets the test act when the
// program has printed something or ended.
class FakeDialog {
public:
    FakeDialog() {
        m_messages.SetResponder([this](const RecordedMessage& m) -> MsgParam {
            if (m.msg == UM_ADDLINE || m.msg == UM_REPLACELINE) {
                const std::string line = TakePostedText(m.mp1);
                {
                    std::lock_guard lock(m_mutex);
                    std::size_t& last = m_last[m.mp2 == 2 ? 1 : 0];
                    if (m.msg == UM_REPLACELINE && last < m_lines.size()) {
                        m_lines[last] = line;
                    } else {
                        last = m_lines.size();
                        m_lines.push_back(line);
                    }
                }
                if (line == "started") {
                    m_started.set_value();
                }
                AcknowledgeArchiverLine(*m_job, m.mp2);
            } else if (m.msg == UM_PROGRAMENDED) {
                m_ended.set_value();
            }
            return 0;
        });
    }
    void Attach(ArchiverJob& job) {
        m_job = &job;
        job.dialog = RecordingMessages::FakeWindow(1);
    }

    // How often the end was reported.
    std::size_t Ends() const {
        const std::vector<RecordedMessage> all = m_messages.Messages();
        return std::size_t(std::count_if(all.begin(), all.end(), [](const RecordedMessage& m) {
            return m.msg == UM_PROGRAMENDED;
        }));
    }

    RecordingMessages m_messages;
    ArchiverJob* m_job = nullptr;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    // SIZE_MAX is beyond any list size, so a replacement that arrives before its reader has added
    // a line is appended instead.
    std::size_t m_last[2] = {SIZE_MAX, SIZE_MAX};
    std::promise<void> m_started;
    std::promise<void> m_ended;
};

// No archiver needs a terminal any more, but the session way stays for program sessions.
TEST_F(ArchiverRunnerTest, SessionWayRunsTheProgramInTheTerminal) {
    OpenSettings(m_work.Path() + "/ZORMAIL.INI");
    // A "terminal" that runs the program in place and leaves a mark.
    const std::string terminal =
        m_work.File("term", "#!/bin/sh\necho \"$@\" > term.log\nexec \"$@\"\n", true);
    const std::string script = m_work.File("pack.sh", "#!/bin/sh\nexit $1\n", true);
    const auto runInSession = [&](const std::string& code) {
        FakeDialog dialog;
        SetArchiverDialogHook([&](ArchiverJob& job) {
            dialog.Attach(job);
            job.sessionWay = true;
            job.programKind = ProgramKind::Text;
            ASSERT_EQ(StartArchiverRun(job), 0);
            dialog.m_ended.get_future().wait();
            ArchiverEnded(job);
        });
        return RunArchiver(nullptr, script, {code}, "t", m_work.Path());
    };

    WriteStringOption("Terminal", terminal);
    m_answer = MBID_NO;
    EXPECT_EQ(runInSession("0"), 0);
    EXPECT_EQ(runInSession("4"), -2);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].id, Text::ArchiverFailed);
    EXPECT_THAT(m_questions[0].text, HasSubstr("errorlevel 4."));
    std::string logged;
    std::getline(std::ifstream(m_work.Path() + "/term.log"), logged);
    EXPECT_EQ(logged, script + " 4");
    EXPECT_TRUE(m_log.events.empty()); // a session's output is its terminal's

    WriteStringOption("Terminal", "zor-no-such-terminal -e");
    EXPECT_EQ(runInSession("0"), ENOENT);
    CloseReplyQueue();
    EXPECT_EQ(runInSession("0"), -1);
}

TEST_F(ArchiverRunnerTest, DialogGetsEveryLineBeforeTheEnd) {
    FakeDialog dialog;
    SetArchiverDialogHook([&](ArchiverJob& job) {
        dialog.Attach(job);
        ASSERT_EQ(StartArchiverRun(job), 0);
        dialog.m_ended.get_future().wait();
        // Called after the end message has come in, and true here for a run that finished by
        // itself.
        EXPECT_TRUE(ArchiverEnded(job));
    });
    EXPECT_EQ(RunShell("seq 1 500"), 0);
    // The 500 numbers follow the two heading lines, which makes 502. A line still on its way when
    // the end was reported would be missing here.
    ASSERT_EQ(dialog.m_lines.size(), 502u);
    EXPECT_EQ(dialog.m_lines.back(), "500");
    // Lines go either to the dialog or to the hook, so the log stays empty once a dialog is
    // attached.
    EXPECT_TRUE(m_log.events.empty());
}

TEST_F(ArchiverRunnerTest, CloseEndsTheProgramAndItsChildren) {
    FakeDialog dialog;
    const std::string pidFile = m_work.Path() + "/inner.pid";
    SetArchiverDialogHook([&](ArchiverJob& job) {
        dialog.Attach(job);
        ASSERT_EQ(StartArchiverRun(job), 0);
        dialog.m_started.get_future().wait();
        CloseArchiverRun(job);
    });
    EXPECT_EQ(RunShell("sleep 300 & echo $! > inner.pid; echo started; wait"), 0);
    std::ifstream in(pidFile);
    pid_t inner = 0;
    ASSERT_TRUE(in >> inner);
    // The grandchild went with its process group (its death may take a moment to land).
    EXPECT_TRUE(Eventually([&] { return !IsRunning(inner); }));
    EXPECT_TRUE(m_questions.empty()); // the kill is not reported as the program's failure
}

// A run started before its dialog: the dialog, once there, gets what was printed meanwhile
// first and in order (a completed line whole), then the rest, and the end once.
TEST_F(ArchiverRunnerTest, StartedRunHandsItsDialogTheHeldLinesThenTheRest) {
    m_work.File("CONTROL.DAT", "x");
    // The script prints two lines, leaves the mark "printed" and then loops until a file "go"
    // appears. This fixes which output comes before the dialog and which after.
    const std::string script = "echo one; printf 'Extracting CONTROL.DAT '; echo done; "
                               "touch printed; while [ ! -e go ]; do sleep 0.01; done; echo late";
    const auto started = StartArchiver("/bin/sh -c", {script, "sh"}, "t", m_work.Path());
    ASSERT_NE(started, nullptr);
    ASSERT_TRUE(Eventually([&] { return fs::exists(m_work.Path() + "/printed"); }));
    FakeDialog dialog;
    SetArchiverDialogHook([&](ArchiverJob& job) {
        dialog.Attach(job);
        ASSERT_EQ(StartArchiverRun(job), 0);
        // Created after the dialog has taken over the run, so "late" is certain to be printed with
        // the dialog present.
        m_work.File("go", "");
        dialog.m_ended.get_future().wait();
        EXPECT_TRUE(ArchiverEnded(job));
    });
    EXPECT_EQ(FinishArchiver(nullptr, *started), 0);
    // Two heading lines and three output lines make five. The extracting line counts once, since
    // its early part and its completed form were joined while held.
    ASSERT_EQ(dialog.m_lines.size(), 5u);
    EXPECT_EQ(dialog.m_lines[0], "Command:  /bin/sh");
    EXPECT_THAT(std::vector(dialog.m_lines.begin() + 2, dialog.m_lines.end()),
                ElementsAre("one", "Extracting CONTROL.DAT done", "late"));
    EXPECT_EQ(dialog.Ends(), 1u);
    EXPECT_TRUE(m_log.events.empty());
}

// A run that ended before its dialog: a failure still shows its output and asks; a success
// shows nothing, as its dialog would only flash.
TEST_F(ArchiverRunnerTest, StartedRunThatHasEndedShowsItsDialogOnlyWhenItFailed) {
    struct Case {
        const char* script;
        int result;
        std::vector<Text> questions;
    } cases[] = {{"echo failing >&2; exit 3", -2, {Text::ArchiverFailedSeeOutput}},
                 {"echo fine", 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        m_questions.clear();
        const auto started = StartArchiver("/bin/sh -c", {c.script}, "t", m_work.Path());
        ASSERT_NE(started, nullptr);
        ASSERT_TRUE(Eventually([&] { return StartedArchiverEnded(*started); }));
        FakeDialog dialog;
        bool shown = false;
        SetArchiverDialogHook([&](ArchiverJob& job) {
            shown = true;
            dialog.Attach(job);
            ASSERT_EQ(StartArchiverRun(job), 0);
            dialog.m_ended.get_future().wait();
            ArchiverEnded(job);
        });
        EXPECT_EQ(FinishArchiver(nullptr, *started), c.result);
        std::vector<Text> asked;
        for (const MessageBoxRequest& question : m_questions) {
            asked.push_back(question.id);
        }
        EXPECT_EQ(asked, c.questions);
        EXPECT_EQ(shown, c.result != 0);
        if (shown) {
            EXPECT_THAT(dialog.m_lines,
                        ElementsAre("Command:  /bin/sh", testing::StartsWith("Args:"), "failing"));
            EXPECT_EQ(dialog.Ends(), 1u);
        }
    }
}

TEST_F(ArchiverRunnerTest, StartedRunOfAProgramThatCannotRunIsNotStarted) {
    const std::string junk = m_work.File("junk", "not a program at all", true);
    for (const std::string& command : {std::string("zor-no-such-archiver -x"), junk}) {
        // An unknown name and a file of no known format both give a null pointer, and no heading
        // line is posted for either.
        EXPECT_EQ(StartArchiver(command, {}, "t", m_work.Path()), nullptr) << command;
    }
    EXPECT_TRUE(m_log.events.empty());
}

TEST_F(ArchiverRunnerTest, StartedRunThatIsNeverFinishedEndsItsProgram) {
    // The exec keeps the process id, so the number written by the shell is also that of the sleep
    // that replaces it.
    auto started =
        StartArchiver("/bin/sh -c", {"echo $$ > child.pid; exec sleep 300"}, "t", m_work.Path());
    ASSERT_NE(started, nullptr);
    pid_t child = 0;
    // Reading a number fails while the file is missing or still empty, so this waits until the
    // shell has written its id.
    ASSERT_TRUE(
        Eventually([&] { return bool(std::ifstream(m_work.Path() + "/child.pid") >> child); }));
    // Destroying the handle without FinishArchiver has to end the program, with no question asked
    // and no line shown.
    started.reset();
    EXPECT_TRUE(Eventually([&] { return !IsRunning(child); }));
    EXPECT_TRUE(m_log.events.empty());
    EXPECT_TRUE(m_questions.empty());
}

TEST(KillChildProcesses, EndsEveryRegisteredProcessGroup) {
    // Each shell puts one sleep in the background and runs another, so a group holds more than its
    // leader when it is killed.
    ChildStart start{"/bin/sh", {"/bin/sh", "-c", "sleep 300 & sleep 300"}, "", -1, -1};
    pid_t first = 0, second = 0;
    ASSERT_EQ(SpawnChild(start, first), 0);
    ASSERT_EQ(SpawnChild(start, second), 0);
    EXPECT_EQ(KillChildProcesses(), 0);
    // The waits come after the kill and report 128 + 9 = 137 for each child. The registry is
    // expected to be empty once both have been waited for.
    EXPECT_EQ(WaitChild(first), 128 + SIGKILL);
    EXPECT_EQ(WaitChild(second), 128 + SIGKILL);
    EXPECT_TRUE(RegisteredChildProcesses().empty());
}

} // namespace
} // namespace zor
