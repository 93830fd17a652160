// The children this program started, each in a process group of its own. Stands in for the
// old process-tree queries and the session termination queue: whoever starts a child
// registers it and waits for it; the registry lets KillChildProcesses end them all.
// Thread-safe.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace zor {

void RegisterChildProcess(pid_t processGroup);
void UnregisterChildProcess(pid_t processGroup);
std::vector<pid_t> RegisteredChildProcesses();

// The termination queue of program sessions: created once at start-up (a second call does
// nothing); its name is empty until then and after closing, and then no session may start.
bool CreateReplyQueue();
void CloseReplyQueue();
std::string ReplyQueueName();

} // namespace zor
