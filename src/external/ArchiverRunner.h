// Runs one external program (an archiver) to completion, with its output shown line by line
// in the "Packer Status" dialog, or in a terminal session of its own.
#pragma once

#include "external/ArchiverLines.h"
#include "external/ChildProcess.h"
#include "platform/WindowMessage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zor {

// `command` is the configured program word and leading arguments (split at blanks);
// each of `paths` is passed as one argument whatever it holds; no shell parses anything.
// The child runs with `workDir` as its current directory (empty: the program's own).
// Returns 0 (ran and ended with 0, or the user ignored or closed), 2 (program not found),
// -1 (could not be set up), -2 (non-zero exit and the user did not ignore it), or the
// system's error code of a failed start.
int RunArchiver(WindowHandle owner, const std::string& command,
                const std::vector<std::string>& paths, const std::string& title,
                const std::string& workDir);

struct ArchiverRunState;

// One run, shared by RunArchiver, its dialog and the threads of the run.
struct ArchiverJob {
    WindowHandle owner = nullptr;
    WindowHandle dialog = nullptr;      // set by the dialog before StartArchiverRun
    std::string program;                // the program file found
    std::vector<std::string> arguments; // after the program word
    std::string inputs;                 // the arguments as one text, for the "Args:" line
    std::string title;
    std::string workDir;
    bool sessionWay = false;                     // a terminal session instead of the pipes
    ProgramKind programKind = ProgramKind::Text; // how a session starts it
    int exitCode = 0; // the program's non-zero exit code, or 0 when ignored
    int status = 0;   // 0, -1 set-up failure, or the errno of a failed start
    std::shared_ptr<ArchiverRunState> run;
};

// The dialog for a run: on the pipe way it sets job.dialog, calls StartArchiverRun (status
// -1 and dismissed when that fails), shows the lines of UM_ADDLINE and UM_REPLACELINE,
// confirming each with AcknowledgeArchiverLine, and on UM_PROGRAMENDED calls
// ArchiverEnded; its Close button calls CloseArchiverRun. On the session way it stays
// hidden. Returns when the dialog has been dismissed and destroyed.
using ArchiverDialogHook = std::function<void(ArchiverJob& job)>;
// Without a hook, runs go headless: lines go to the line hook, questions to ShowMessage.
void SetArchiverDialogHook(ArchiverDialogHook hook);
// Receives every line of a headless run (UM_ADDLINE or UM_REPLACELINE), from its threads.
void SetArchiverLineHook(LinePoster hook);

// Starts the threads of the run. 0, or -1 (and job.status -1) when they could not start. A
// run started before its dialog (StartArchiver) goes on: the dialog is handed the lines held
// so far, and the end when it has come.
int StartArchiverRun(ArchiverJob& job);
// The dialog has taken the text of a UM_ADDLINE or UM_REPLACELINE with this second param.
void AcknowledgeArchiverLine(ArchiverJob& job, MsgParam token);
// UM_PROGRAMENDED: asks about a non-zero exit code (Text::ArchiverFailedSeeOutput, or
// Text::ArchiverFailed on the session way; 209 when unzip or zorunzip says the disk was full),
// clearing it on Yes. True when the dialog is to be dismissed.
bool ArchiverEnded(ArchiverJob& job);
// Close: ends the program and its children; the run's status becomes 0.
void CloseArchiverRun(ArchiverJob& job);

// A run started before any window can show it: its lines are held for its dialog. Destroyed
// unfinished, it ends the program and waits for the run's threads.
struct StartedArchiver {
    StartedArchiver() = default;
    StartedArchiver(const StartedArchiver&) = delete;
    StartedArchiver& operator=(const StartedArchiver&) = delete;
    ~StartedArchiver();

    ArchiverJob job; // the threads refer to it: it never moves
};

// Starts what RunArchiver would run, with no owner yet. nullptr when it cannot start (the
// program is not found or cannot run): RunArchiver then meets the fault and reports it.
std::unique_ptr<StartedArchiver> StartArchiver(const std::string& command,
                                               const std::vector<std::string>& paths,
                                               const std::string& title,
                                               const std::string& workDir);
// True once the program of a started run has ended and its every line is held.
bool StartedArchiverEnded(const StartedArchiver& started);
// Waits for a started run as RunArchiver would, `owner` owning its dialog, and returns what
// RunArchiver would. The dialog, with the lines so far, appears only when the program still
// runs or has failed: for a run that has ended well it would only flash.
int FinishArchiver(WindowHandle owner, StartedArchiver& started);

} // namespace zor
