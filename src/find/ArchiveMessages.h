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
// The same source reading a copy of its packet's messages, names and long fields: it no
// longer needs the packet.
ArchiveSource OwnedArchiveSource(const ArchiveSource& source);

// Adds every message of the source once (a message in several conferences, the personal
// one among them, counts once), its replies as the user's own, in one transaction.
ArchiveStatus ArchivePacket(Archive& archive, const ArchiveSource& source,
                            const std::atomic<bool>& stop, ArchiveAddResult& result,
                            const ArchiveProgress& progress = {});

// The message of the open packet that the archived one is (same board, conference, number,
// date and time); nullptr when the packet does not hold it.
const MessageHeader* FindArchivedInPacket(const Packet& packet, const ArchivedMessage& message);

// The archived message as the one message of `packet` (conference FirstPacketConference,
// current), with its long fields as HEADERS.DAT would give them.
void ArchivedMessagePacket(const ArchivedMessage& message, Packet& packet);

// What a background add ended with.
struct ArchiveFillResult {
    ArchiveStatus m_status = ArchiveStatus::Ok;
    ArchiveAddResult m_added;
    std::string m_error; // SQLite's words when the status is not Ok
};

// The adds and rebuilds of one database, one after the other on a thread of its own that
// yields to every other. An add of an open packet first copies what it reads of it, so
// that the packet may close while the add goes on: only that copy is waited for.
class ArchiveFill {
public:
    explicit ArchiveFill(std::string path);
    // Ends after the work queued (every add is whole or not at all).
    ~ArchiveFill();
    ArchiveFill(const ArchiveFill&) = delete;
    ArchiveFill& operator=(const ArchiveFill&) = delete;

    // Queues an add of the source, pruning to `keepDays` first (0 keeps all). `done` runs on
    // the add's thread once it has ended.
    void Start(ArchiveSource source, int keepDays,
               std::function<void(const ArchiveFillResult&)> done);
    // Queues a rebuild of the damaged database (Archive::Rebuild); `done` gets the count of
    // messages kept, or -1.
    void StartRebuild(std::function<void(std::int64_t kept)> done);
    // Waits until no queued add reads an open packet any more: it can be closed.
    void ReleasePacket();
    // Waits until everything queued has ended.
    void Wait();

private:
    using Job = std::function<void()>;
    void Post(Job job, bool borrowsPacket);
    void Run();
    void Copied();

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    int m_borrowing = 0; // queued or running adds that read an open packet
    bool m_running = false;
    bool m_ending = false;
    std::thread m_thread;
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
