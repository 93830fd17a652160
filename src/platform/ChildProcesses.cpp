/*
 * Keeps the process groups of running children and the name of the reply queue, all behind one
 * mutex. The queue is no more than a name made from the process id.
 */
#include "platform/ChildProcesses.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>

namespace zor {

namespace {
std::mutex g_mutex;
std::vector<pid_t> g_children;
std::string g_queueName;
} // namespace

void RegisterChildProcess(pid_t processGroup) {
    std::lock_guard lock(g_mutex);
    g_children.push_back(processGroup);
}

void UnregisterChildProcess(pid_t processGroup) {
    std::lock_guard lock(g_mutex);
    std::erase(g_children, processGroup);
}

std::vector<pid_t> RegisteredChildProcesses() {
    std::lock_guard lock(g_mutex);
    // A copy, so the caller can walk it without the lock while children come and go.
    return g_children;
}

bool CreateReplyQueue() {
    std::lock_guard lock(g_mutex);
    if (g_queueName.empty()) {
        g_queueName = "/QUEUES/ZORREPLY/" + std::to_string(getpid());
    }
    return true;
}

void CloseReplyQueue() {
    std::lock_guard lock(g_mutex);
    g_queueName.clear();
}

std::string ReplyQueueName() {
    std::lock_guard lock(g_mutex);
    return g_queueName;
}

} // namespace zor
