#include "external/ArchiverRunner.h"

#include "core/Settings.h"
#include "external/ChildProcess.h"
#include "external/Sessions.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace zor {

// What the threads of one run share with the dialog's thread; kept alive by every thread.
struct ArchiverRunState {
    std::mutex mutex;
    std::condition_variable changed;
    int threads = 0;
    int readers = 0;
    bool acked[2] = {};            // per reader: its last line was taken
    bool childExited = false;      // the child was waited for (or never started)
    bool stopping = false;         // the dialog is gone: readers stop at once
    bool closed = false;           // the user pressed Close: the ended child's code is not kept
    bool introduced = false;       // the "Command:" and "Args:" lines are in the list
    pid_t pid = 0;                 // the running child, 0 when there is none
    WindowHandle dialog = nullptr; // where lines go; none: held, or to the line hook
    bool holding = false;          // a run started early: lines wait in `held`
    bool handingOver = false;      // the held lines are being shown: readers wait
    bool ended = false;            // the end has come (UM_PROGRAMENDED is due)
    struct HeldLine {
        int reader;
        std::string text;
    };
    std::vector<HeldLine> held;
    int lastHeld[2] = {-1, -1}; // per reader, its last line in `held`
    std::string lastError;      // the program's last line on standard error
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int wake[2] = {-1, -1}; // readable once a flag above has changed

    ~ArchiverRunState() {
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], wake[0], wake[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
};

namespace {

constexpr unsigned kThreadStack = 16384;
constexpr int kOutputReader = 0;
constexpr int kErrorReader = 1;

using RunPtr = std::shared_ptr<ArchiverRunState>;

std::mutex g_hookMutex;
ArchiverDialogHook g_dialogHook;
LinePoster g_lineHook;

template <typename T> T CopyHook(const T& hook) {
    std::lock_guard lock(g_hookMutex);
    return hook;
}

void Wake(ArchiverRunState& run) {
    if (run.wake[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(run.wake[1], "", 1);
    }
    run.changed.notify_all();
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// Until a dialog takes them a reader's lines are kept, each continuation in its own line.
void HoldLine(ArchiverRunState& run, int reader, std::uint32_t msg, const std::string& text) {
    int& last = run.lastHeld[reader];
    if (msg == UM_REPLACELINE && last >= 0) {
        run.held[std::size_t(last)].text = text;
        return;
    }
    last = int(run.held.size());
    run.held.push_back({reader, text});
}

// Hands a reader's line to the dialog and waits until the dialog confirmed this very line
// (or is gone), so the reader may reuse its buffer. Headless runs give it to the line hook.
LinePoster MakePoster(const RunPtr& run, int reader) {
    return [run, reader](std::uint32_t msg, const std::string& text) {
        std::unique_lock lock(run->mutex);
        run->changed.wait(lock, [&] { return !run->handingOver || run->stopping; });
        if (run->stopping) {
            return;
        }
        if (reader == kErrorReader && !text.empty()) {
            run->lastError = text;
        }
        const WindowHandle dialog = run->dialog;
        if (dialog == nullptr) {
            if (run->holding) {
                HoldLine(*run, reader, msg, text);
                return;
            }
            lock.unlock();
            if (LinePoster hook = CopyHook(g_lineHook)) {
                hook(msg, text);
            }
            return;
        }
        run->acked[reader] = false;
        lock.unlock();
        if (!PostOwned(dialog, msg, text, reader + 1)) {
            return;
        }
        lock.lock();
        run->changed.wait(lock, [&] { return run->acked[reader] || run->stopping; });
    };
}

// Waits until the pipe has data or a flag changed. False when the reader is to stop: the
// dialog is gone, or the child had ended before the read that found the pipe empty.
bool WaitForData(ArchiverRunState& run, int fd, bool exitedBeforeRead) {
    {
        std::lock_guard lock(run.mutex);
        if (run.stopping || exitedBeforeRead) {
            return false;
        }
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {run.wake[0], POLLIN, 0}};
    return ::poll(fds, 2, -1) >= 0 || errno == EINTR;
}

template <typename Assembler> void ReadPipe(ArchiverRunState& run, int fd, Assembler& lines) {
    bool showing = true;
    for (;;) {
        bool exited = false;
        {
            std::lock_guard lock(run.mutex);
            exited = run.childExited;
        }
        unsigned char b = 0;
        const ssize_t n = ::read(fd, &b, 1);
        if (n == 1) {
            // After ESC the rest is read but not shown, so the program never blocks on a
            // full pipe.
            showing = showing && lines.Feed(b);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN) ||
                   (errno == EAGAIN && !WaitForData(run, fd, exited))) {
            break;
        }
    }
    std::unique_lock lock(run.mutex);
    if (showing && !run.stopping) {
        lock.unlock();
        lines.Finish();
    }
}

void EndThread(ArchiverRunState& run, bool reader) {
    std::lock_guard lock(run.mutex);
    --run.threads;
    if (reader) {
        --run.readers;
    }
    run.changed.notify_all();
}

std::string StatusLine(const std::string& text) {
    return text.substr(0, kStatusLineMax);
}

// The end goes to the dialog once there is one.
void ReportEnd(std::unique_lock<std::mutex>& lock, ArchiverRunState& run) {
    run.ended = true;
    const WindowHandle dialog = run.dialog;
    lock.unlock();
    PostMsg(dialog, UM_PROGRAMENDED);
}

void OutputReader(RunPtr run, ArchiverJob& job) {
    LinePoster post = MakePoster(run, kOutputReader);
    post(UM_ADDLINE, StatusLine("Command:  " + job.program));
    post(UM_ADDLINE, StatusLine("Args:  " + job.inputs));
    {
        std::lock_guard lock(run->mutex);
        run->introduced = true;
        run->changed.notify_all();
    }
    OutputLineAssembler lines(job.workDir, post);
    ReadPipe(*run, run->outPipe[0], lines);
    EndThread(*run, true);
}

void ErrorReader(RunPtr run, ArchiverJob&) {
    // The program's first complaint comes after the lines that say what was run.
    {
        std::unique_lock lock(run->mutex);
        run->changed.wait(lock, [&] { return run->introduced || run->stopping; });
    }
    ErrorLineAssembler lines(MakePoster(run, kErrorReader));
    ReadPipe(*run, run->errPipe[0], lines);
    EndThread(*run, true);
}

// Starts the child unless the run is already over, and waits for its end. The child's
// non-zero exit code, or 0; `status` receives the errno of a failed start.
int RunChild(ArchiverRunState& run, const ChildStart& start, int& status) {
    {
        std::lock_guard lock(run.mutex);
        if (run.stopping || run.closed) {
            return 0;
        }
    }
    pid_t pid = 0;
    status = SpawnChild(start, pid);
    if (status != 0) {
        return 0;
    }
    bool endNow = false;
    {
        std::lock_guard lock(run.mutex);
        run.pid = pid;
        // Close, or the dialog's end, came while the child was being started.
        endNow = run.stopping || run.closed;
    }
    if (endNow) {
        EndChild(pid);
    }
    const int code = WaitChild(pid);
    std::lock_guard lock(run.mutex);
    run.pid = 0;
    return run.closed ? 0 : code;
}

std::vector<std::string> ProgramArgv(const ArchiverJob& job) {
    std::vector<std::string> argv{job.program};
    argv.insert(argv.end(), job.arguments.begin(), job.arguments.end());
    return argv;
}

void ExecThread(RunPtr run, ArchiverJob& job) {
    ChildStart start{job.program, ProgramArgv(job), job.workDir, run->outPipe[1], run->errPipe[1]};
    int status = 0;
    const int code = RunChild(*run, start, status);
    // Only the child holds the write ends now: the readers see its end of output.
    CloseFd(run->outPipe[1]);
    CloseFd(run->errPipe[1]);
    std::unique_lock lock(run->mutex);
    job.status = status;
    if (code != 0) {
        job.exitCode = code;
    }
    run->childExited = true;
    Wake(*run);
    // Every line is in the list before the end is reported.
    run->changed.wait(lock, [&] { return run->readers == 0; });
    ReportEnd(lock, *run);
    EndThread(*run, false);
}

void SessionThread(RunPtr run, ArchiverJob& job) {
    int status = -1;
    int code = 0;
    ChildStart start;
    if (ReplyQueueOpen() &&
        (status = SessionChildStart(job.program, job.arguments, job.programKind, start)) == 0) {
        start.workDir = job.workDir;
        code = RunChild(*run, start, status);
    }
    std::unique_lock lock(run->mutex);
    job.status = status;
    job.exitCode = code;
    ReportEnd(lock, *run);
    EndThread(*run, false);
}

bool OpenPipes(ArchiverRunState& run) {
    for (int* fds : {run.outPipe, run.errPipe, run.wake}) {
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
    }
    return ::fcntl(run.outPipe[0], F_SETFL, O_NONBLOCK) == 0 &&
           ::fcntl(run.errPipe[0], F_SETFL, O_NONBLOCK) == 0;
}

bool StartRunThread(const RunPtr& run, ArchiverJob& job, void (*work)(RunPtr, ArchiverJob&),
                    bool reader) {
    {
        std::lock_guard lock(run->mutex);
        ++run->threads;
        run->readers += reader ? 1 : 0;
    }
    if (StartThread([run, &job, work] { work(run, job); }, kThreadStack) >= 0) {
        return true;
    }
    EndThread(*run, reader);
    return false;
}

void WaitForThreads(ArchiverRunState& run) {
    std::unique_lock lock(run.mutex);
    run.changed.wait(lock, [&] { return run.threads == 0; });
}

// After the dialog: stops the readers, ends a child that still runs, waits for the threads.
void FinishArchiverRun(ArchiverJob& job) {
    if (!job.run) {
        return;
    }
    pid_t pid = 0;
    {
        std::lock_guard lock(job.run->mutex);
        job.run->stopping = true;
        pid = job.run->pid;
        Wake(*job.run);
    }
    if (pid != 0) {
        EndChild(pid);
    }
    WaitForThreads(*job.run);
}

// unzip's errorlevel 50, which zorunzip shares: a member could not be written for a full
// disk. Other archivers give that code other meanings.
bool IsUnzipper(const std::string& program) {
    const std::string name = std::filesystem::path(program).filename().string();
    return name == "unzip" || name == "zorunzip";
}

bool IsDiskFullExit(const std::string& program, int exitCode) {
    return exitCode == 50 && IsUnzipper(program);
}

// unzip's and zorunzip's codes for an archive they cannot read: a format error (2, 3) or no
// ZIP archive at all (9), as a cut or damaged packet gives.
bool IsDamagedArchiveExit(const std::string& program, int exitCode) {
    return (exitCode == 2 || exitCode == 3 || exitCode == 9) && IsUnzipper(program);
}

void RunHeadless(ArchiverJob& job) {
    if (StartArchiverRun(job) == 0) {
        WaitForThreads(*job.run);
        ArchiverEnded(job);
    }
}

int StartRun(ArchiverJob& job, bool holding) {
    job.run = std::make_shared<ArchiverRunState>();
    const RunPtr& run = job.run;
    run->dialog = job.dialog;
    run->holding = holding;
    bool started = false;
    if (job.sessionWay) {
        started = StartRunThread(run, job, SessionThread, false);
    } else if (OpenPipes(*run)) {
        started = StartRunThread(run, job, OutputReader, true) &&
                  StartRunThread(run, job, ErrorReader, true) &&
                  StartRunThread(run, job, ExecThread, false);
    }
    if (started) {
        return 0;
    }
    {
        std::lock_guard lock(run->mutex);
        run->stopping = true;
        Wake(*run);
    }
    job.status = -1;
    return -1;
}

// Shows the lines held so far in `dialog` (none: gives them to the line hook) while the
// readers wait, so that they keep their order; from then on lines go there directly.
void HandOverHeldLines(ArchiverRunState& run, WindowHandle dialog) {
    std::vector<ArchiverRunState::HeldLine> held;
    {
        std::lock_guard lock(run.mutex);
        held.swap(run.held);
        run.holding = false;
        run.handingOver = true;
    }
    const LinePoster hook = CopyHook(g_lineHook);
    for (const ArchiverRunState::HeldLine& line : held) {
        if (dialog != nullptr) {
            SendOwned(dialog, UM_ADDLINE, line.text, line.reader + 1);
        } else if (hook) {
            hook(UM_ADDLINE, line.text);
        }
    }
    bool ended = false;
    {
        std::lock_guard lock(run.mutex);
        run.dialog = dialog;
        run.handingOver = false;
        ended = run.ended;
        run.changed.notify_all();
    }
    if (ended) {
        PostMsg(dialog, UM_PROGRAMENDED);
    }
}

// Fills in the job of a run. 0, or RunArchiver's result for a program that cannot run.
int PrepareJob(ArchiverJob& job, const std::string& command, const std::vector<std::string>& paths,
               const std::string& title, const std::string& workDir) {
    job.title = title;
    job.workDir = workDir;
    const std::size_t blank = command.find(' ');
    job.program = ResolveProgram(command.substr(0, blank));
    if (job.program.empty()) {
        return 2;
    }
    job.arguments = SplitCommandWords(blank == std::string::npos ? "" : command.substr(blank));
    job.arguments.insert(job.arguments.end(), paths.begin(), paths.end());
    job.inputs = Join(job.arguments);

    // Text and window programs alike run the pipe way; only program sessions use a terminal.
    return QueryProgramKind(job.program, job.programKind);
}

// The run in its dialog, or headless, to its end; RunArchiver's result.
int ShowRun(ArchiverJob& job) {
    if (ArchiverDialogHook hook = CopyHook(g_dialogHook)) {
        hook(job);
    } else {
        RunHeadless(job);
    }
    FinishArchiverRun(job);
    return job.exitCode != 0 ? -2 : job.status;
}

} // namespace

void SetArchiverDialogHook(ArchiverDialogHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_dialogHook = std::move(hook);
}

void SetArchiverLineHook(LinePoster hook) {
    std::lock_guard lock(g_hookMutex);
    g_lineHook = std::move(hook);
}

int StartArchiverRun(ArchiverJob& job) {
    if (job.run) {
        HandOverHeldLines(*job.run, job.dialog);
        return 0;
    }
    return StartRun(job, false);
}

void AcknowledgeArchiverLine(ArchiverJob& job, MsgParam token) {
    if (!job.run || token < 1 || token > 2) {
        return;
    }
    std::lock_guard lock(job.run->mutex);
    job.run->acked[token - 1] = true;
    job.run->changed.notify_all();
}

bool ArchiverEnded(ArchiverJob& job) {
    if (job.exitCode == 0) {
        return true;
    }
    const WindowHandle owner = job.dialog != nullptr ? job.dialog : job.owner;
    int answer = 0;
    if (!job.sessionWay && IsDamagedArchiveExit(job.program, job.exitCode)) {
        std::string said;
        if (job.run) {
            std::lock_guard lock(job.run->mutex);
            said = job.run->lastError;
        }
        answer = ShowMessage(owner, Text::PacketDamaged, QuestionStyle,
                             said.empty() ? "(nothing)" : said.c_str(), job.exitCode);
    } else {
        const Text id = IsDiskFullExit(job.program, job.exitCode) ? Text::ArchiverDiskFull
                        : job.sessionWay                          ? Text::ArchiverFailed
                                                                  : Text::ArchiverFailedSeeOutput;
        answer = ShowMessage(owner, id, QuestionStyle, job.exitCode);
    }
    if (answer == MBID_YES) {
        job.exitCode = 0;
        return true;
    }
    return job.sessionWay;
}

void CloseArchiverRun(ArchiverJob& job) {
    if (!job.run) {
        job.status = 0;
        return;
    }
    pid_t pid = 0;
    {
        std::lock_guard lock(job.run->mutex);
        job.run->closed = true;
        job.status = 0;
        pid = job.run->pid;
    }
    if (pid != 0) {
        EndChild(pid);
    }
}

int RunArchiver(WindowHandle owner, const std::string& command,
                const std::vector<std::string>& paths, const std::string& title,
                const std::string& workDir) {
    ArchiverJob job;
    job.owner = owner;
    if (const int error = PrepareJob(job, command, paths, title, workDir); error != 0) {
        return error;
    }
    return ShowRun(job);
}

StartedArchiver::~StartedArchiver() {
    FinishArchiverRun(job);
}

std::unique_ptr<StartedArchiver> StartArchiver(const std::string& command,
                                               const std::vector<std::string>& paths,
                                               const std::string& title,
                                               const std::string& workDir) {
    auto started = std::make_unique<StartedArchiver>();
    if (PrepareJob(started->job, command, paths, title, workDir) != 0 ||
        StartRun(started->job, true) != 0) {
        return nullptr;
    }
    return started;
}

bool StartedArchiverEnded(const StartedArchiver& started) {
    std::lock_guard lock(started.job.run->mutex);
    return started.job.run->ended;
}

int FinishArchiver(WindowHandle owner, StartedArchiver& started) {
    ArchiverJob& job = started.job;
    job.owner = owner;
    // The exit code is set before the end.
    if (!StartedArchiverEnded(started) || job.exitCode != 0) {
        return ShowRun(job);
    }
    FinishArchiverRun(job);
    return job.status;
}

} // namespace zor
