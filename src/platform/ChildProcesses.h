// The children this program started, each in a process group of its own. Stands in for the
// old process-tree queries and the session termination queue: whoever starts a child
// registers it and waits for it; the registry lets KillChildProcesses end them all.
// Thread-safe.
#pragma once

#include <sys/types.h>
#include <vector>

namespace zor {

void RegisterChildProcess(pid_t processGroup);
void UnregisterChildProcess(pid_t processGroup);
std::vector<pid_t> RegisteredChildProcesses();

// The termination queue of program sessions: opened at start-up; before that and after
// closing no session may start.
void CreateReplyQueue();
void CloseReplyQueue();
bool ReplyQueueOpen();

} // namespace zor
