/*
 * Holds the one reading window that answers other windows' questions, and gives nullptr or 0 while
 * none is installed.
 */
#include "core/ReadingHost.h"

#include <atomic>

namespace zor {

namespace {
std::atomic<ReadingHost*> g_host{nullptr};
}

void SetReadingHost(ReadingHost* host) {
    g_host.store(host);
}

ReadingHost* GetReadingHost() {
    return g_host.load();
}

Packet* QueryPacket() {
    // Loaded once, so the test and the call see the same pointer.
    ReadingHost* host = g_host.load();
    return host != nullptr ? host->QueryPacket() : nullptr;
}

int QuerySortOrder() {
    ReadingHost* host = g_host.load();
    return host != nullptr ? host->QuerySortOrder() : 0;
}

WindowHandle QueryWindow(WindowQuery query) {
    ReadingHost* host = g_host.load();
    return host != nullptr ? (host->*query)() : nullptr;
}

} // namespace zor
