// The message archive: every message of every packet opened, in one SQLite database of the
// user's (WAL, synchronous=NORMAL), with an FTS5 index of the shown text. One Archive is one
// connection and is used by one thread at a time; each thread opens its own.
#pragma once

#include "archive/ArchiveQuery.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct sqlite3;

namespace zor {

enum class ArchiveStatus {
    Ok,
    Damaged, // not a database, or one whose pages are cut or broken
    Locked,  // another reader held it longer than we wait
    Failed,  // could not be created or written (a full disk, no permission)
};

// One archived message. Texts are UTF-8 except m_body, the bytes as the packet stored them.
struct ArchivedMessage {
    std::int64_t m_id = 0;
    std::string m_board;     // the BBS id
    std::string m_boardName; // the board's name
    std::int32_t m_conference = 0;
    std::string m_conferenceName;
    std::int32_t m_number = 0;
    std::int32_t m_reference = 0;
    std::string m_to, m_from, m_subject; // the long fields where the packet had them
    std::string m_date, m_time;          // as written: MM-DD-YY and HH:MM
    std::string m_written;               // "YYYY-MM-DD HH:MM"
    std::string m_messageId, m_inReplyTo;
    char m_status = ' ';
    bool m_utf8 = false;
    bool m_own = false; // a reply the user packed
    std::string m_body; // the stored bytes, without the block fill
    std::string m_text; // the shown text: codes left out, UTF-8, "\n" line ends
    std::string m_packet;
};

// A search result: the message's row, what the list shows, and the matching words of its
// subject and text between the marks \x01 and \x02.
struct ArchiveHit {
    std::int64_t m_id = 0;
    std::string m_board, m_conferenceName, m_written, m_from, m_subject, m_snippet;
    std::int32_t m_conference = 0;
};

inline constexpr char HitStart = '\x01';
inline constexpr char HitEnd = '\x02';

// What an add put in.
struct ArchiveAddResult {
    std::int64_t m_added = 0;   // messages new to the archive
    std::int64_t m_skipped = 0; // messages it held already
};

// Called with the count of messages an add has gone through, now and then.
using ArchiveProgress = std::function<void(std::int64_t)>;
// Fills `message` with the next message to add; false when there is none.
using ArchiveFeed = std::function<bool(ArchivedMessage& message)>;

// How many of the newest matches a search ranks.
inline constexpr std::int64_t RankedMatches = 5000;

class Archive {
public:
    Archive() = default;
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // "<program directory>ZORMAIL.ARC": the user's archive.
    static std::string DefaultPath();

    // Opens (creating when missing) the database at `path`.
    ArchiveStatus Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& Path() const { return m_path; }
    // SQLite's words for the last failure.
    const std::string& LastError() const { return m_error; }

    // Adds what the feed gives in one transaction: a failed or stopped add leaves the
    // archive as it was. Stopped: Ok with nothing added.
    ArchiveStatus Add(const ArchiveFeed& feed, const std::atomic<bool>& stop,
                      ArchiveAddResult& result, const ArchiveProgress& progress = {});
    ArchiveStatus AddMessages(const std::vector<ArchivedMessage>& messages,
                              ArchiveAddResult& result);
    // Removes the messages archived more than `days` days before `now` (seconds since the
    // epoch); 0 days keeps all.
    ArchiveStatus Prune(int days, std::int64_t now);

    // The best `limit` matches, best first (bm25), of the newest RankedMatches that match;
    // for a query of filters alone, the newest.
    ArchiveStatus Search(const ArchiveQuery& query, int limit, std::vector<ArchiveHit>& hits);
    ArchiveStatus Message(std::int64_t id, ArchivedMessage& message);
    // The thread of the message: by Message-ID and In-Reply-To across boards' packets, and by
    // reference numbers within its board and conference where there are no IDs. In order of
    // writing.
    ArchiveStatus Thread(std::int64_t id, std::vector<ArchiveHit>& thread);
    std::int64_t MessageCount();

    // Moves the damaged database at `path` aside ("<path>.damaged"), creates a new one and
    // copies into it every message that can still be read. The count copied, or -1.
    static std::int64_t Rebuild(const std::string& path);

private:
    ArchiveStatus Fail(int code);
    ArchiveStatus Execute(const char* sql);
    ArchiveStatus CreateSchema();

    sqlite3* m_db = nullptr;
    std::string m_path;
    std::string m_error;
    std::unordered_set<std::int64_t> m_wanted; // the rows zor_wanted() names
};

} // namespace zor
