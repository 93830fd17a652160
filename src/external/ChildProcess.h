// Starting, waiting for and ending child programs. Every child runs in a process group of
// its own and is registered (platform/ChildProcesses.h) while it runs, so that it can be
// ended with its own children.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace zor {

// The file of a program word: a word with a "/" as given, any other word in the directories
// of $PATH (never the current directory, as a shell does). Empty when there is none.
std::string ResolveProgram(const std::string& word);

enum class ProgramKind {
    Window, // an ELF program that links a window toolkit
    Text,   // any other ELF program, or a "#!" script
};

// Inspects the program file. 0, or the errno of the failed query (not executable, not a
// program format the system can start).
int QueryProgramKind(const std::string& path, ProgramKind& kind);

struct ChildStart {
    std::string program;           // the file to run
    std::vector<std::string> argv; // argv[0] included
    std::string workDir;           // empty: this program's current directory
    int stdoutFd = -1;             // -1: inherit
    int stderrFd = -1;             // -1: inherit
};

// Starts the child with standard input from /dev/null and registers its process group.
// 0 and the pid, or the errno of the failed start.
int SpawnChild(const ChildStart& start, pid_t& pid);
// Waits for the child's end and unregisters it. Its exit code, 128 + the signal that ended
// it, or WaitFailed when its end could not be learnt.
constexpr int WaitFailed = 255;
int WaitChild(pid_t pid);
// Ends the child's process group if the child has not been waited for yet.
void EndChild(pid_t pid);

} // namespace zor
