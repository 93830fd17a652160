/*
 * Keeps a list of process groups and an open or closed flag, both behind one mutex. These
 * functions only record: starting, waiting for and ending the processes is up to the callers.
 */
#include "platform/ChildProcesses.h"

#include <algorithm>
#include <mutex>

namespace zor {

namespace {
std::mutex g_mutex;
std::vector<pid_t> g_children;
bool g_queueOpen = false;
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
    // Returns a copy, so the caller can walk it without the lock.
    return g_children;
}

void CreateReplyQueue() {
    std::lock_guard lock(g_mutex);
    g_queueOpen = true;
}

void CloseReplyQueue() {
    std::lock_guard lock(g_mutex);
    g_queueOpen = false;
}

bool ReplyQueueOpen() {
    std::lock_guard lock(g_mutex);
    return g_queueOpen;
}

} // namespace zor
