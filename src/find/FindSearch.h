// The search over the open packet and the thread it runs on. The thread reads the message
// image, which stays put while the packet is open, and copies of what the window thread may
// change meanwhile (the conference indexes, which sorting reorders, and the reply store). It
// stops at the next message when asked, and whoever closes the packet first waits for it
// (Stop), so it never reads a packet that is gone.
#pragma once

#include "find/FindCriteria.h"
#include "packet/Packet.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zor {

// One hit: the message at `m_position` of conference `m_conference`.
struct FoundMessage {
    std::int32_t m_conference;
    std::int32_t m_position;
};

// What a search reads, taken on the window thread when it starts.
struct SearchSource {
    const Packet* m_packet = nullptr;
    std::vector<std::vector<std::int32_t>> m_indexes; // of every conference
    MessageImage m_replies;
};
SearchSource TakeSearchSource(const Packet& packet);

// Called with the number of hits so far, after each hit.
using FindProgress = std::function<void(std::int32_t count)>;

// The messages of the source that match: every conference (personal and replies included)
// with FindFlag::AllConferences, else `currentConference`; one hit per message, at the first
// field that matches, in index order. Stops early, with the hits so far, once `stop` is set.
std::vector<FoundMessage> SearchPacket(const SearchSource& source, const FindCriteria& criteria,
                                       int currentConference, const std::atomic<bool>& stop,
                                       const FindProgress& progress);

// One search at a time on a thread of its own.
class FindSearch {
public:
    FindSearch() = default;
    ~FindSearch() { Stop(); }
    FindSearch(const FindSearch&) = delete;
    FindSearch& operator=(const FindSearch&) = delete;

    // Stops a running search and starts this one on the criteria's packet, which must be
    // set. `progress` and `done` run on the search
    // thread with the search's serial number, `done` once at the end. The serial number
    // (1, 2, ...) or -1 when no thread could be started.
    int Start(const FindCriteria& criteria, int currentConference,
              std::function<void(int serial, std::int32_t count)> progress,
              std::function<void(int serial)> done);
    // Asks a running search to stop and waits until its thread no longer reads the packet.
    void Stop();
    bool Running() const;
    // The hits of the search `serial` once it is done; empty for any other search.
    std::vector<FoundMessage> TakeResults(int serial);

private:
    struct State;
    std::shared_ptr<State> m_state;
    int m_serial = 0;
};

} // namespace zor
