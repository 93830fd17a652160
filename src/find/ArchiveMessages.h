// The messages of an open packet as the archive keeps them, the background add that puts a
// packet into the archive after its first screen shows, and an archived message as a packet
// of its own for the windows that show, save, print and quote messages.
#pragma once

#include "archive/Archive.h"
#include "packet/Packet.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zor {

// What an add reads, taken on the window thread: the message image and the long fields stay
// put while the packet is open; the indexes (which sorting reorders) and the reply store are
// copies.
struct ArchiveSource {
    const Packet* m_packet = nullptr;
    std::shared_ptr<const Packet> m_owned; // what m_packet points to, when the source holds it
    std::vector<std::vector<std::int32_t>> m_indexes; // of every conference
    MessageImage m_replies;
};
ArchiveSource TakeArchiveSource(const Packet& packet);
// The packet's replies alone, with a copy of what they need of it: the add may outlive the
// packet (the replies are archived as it closes).
ArchiveSource TakeRepliesSource(const Packet& packet);

// Adds every message of the source once (a message in several conferences, the personal
// one among them, counts once), its replies as the user's own, in one transaction.
ArchiveStatus ArchivePacket(Archive& archive, const ArchiveSource& source,
                            const std::atomic<bool>& stop, ArchiveAddResult& result,
                            const ArchiveProgress& progress = {});

// The archived message as the one message of `packet` (conference FirstPacketConference,
// current), with its long fields as HEADERS.DAT would give them.
void ArchivedMessagePacket(const ArchivedMessage& message, Packet& packet);

// What a background add ended with.
struct ArchiveFillResult {
    ArchiveStatus m_status = ArchiveStatus::Ok;
    ArchiveAddResult m_added;
    std::string m_error; // SQLite's words when the status is not Ok
};

// One add at a time on a thread of its own, into the database at a path.
class ArchiveFill {
public:
    ArchiveFill() = default;
    ~ArchiveFill() { Stop(); }
    ArchiveFill(const ArchiveFill&) = delete;
    ArchiveFill& operator=(const ArchiveFill&) = delete;

    // Waits for an add still running, then starts adding the source (pruning to `keepDays`
    // first; 0 keeps all) on a thread that yields to every other. `done` runs on the add's
    // thread once at the end. False when no thread could be started.
    bool Start(ArchiveSource source, const std::string& path, int keepDays,
               std::function<void(const ArchiveFillResult&)> done);
    // The same for a rebuild of the damaged database at `path` (Archive::Rebuild); `done`
    // gets the count of messages kept, or -1.
    bool StartRebuild(const std::string& path, std::function<void(std::int64_t kept)> done);
    // Waits until a running add has ended: the packet can be closed after it.
    void Wait();
    // Asks a running add to stop (its transaction is rolled back) and waits for it.
    void Stop();

private:
    struct State;
    bool Launch(std::function<void(const std::atomic<bool>& stop)> work);
    std::shared_ptr<State> m_state;
};

// Reads the archive on a thread of its own, one job after the other in the order posted, so
// that no query runs on the window's thread. The database is opened by the first job; each
// job gets it with the status of that opening (it is not open unless Ok).
class ArchiveReader {
public:
    using Job = std::function<void(Archive& archive, ArchiveStatus opened)>;

    explicit ArchiveReader(std::string path);
    // Ends after the job running; the jobs still waiting are dropped.
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    void Post(Job job);

private:
    void Run();

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace zor
