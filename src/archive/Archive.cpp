/*
 * Keeps messages in one SQLite database, as whole rows in one table and as searchable text in an
 * FTS5 table whose rowid equals the row's id. Opening a path sets up the connection, registers two
 * SQL functions that searching relies on, and creates the tables if the stored version asks for
 * it. Adding and pruning change both tables inside one transaction, so that neither holds a
 * message the other lacks. A search first ranks the newest matches on compact counts, then fetches
 * the display texts for the best of them only. Threads are gathered by following reply links both
 * ways, and a damaged file is rebuilt by copying its readable rows into a fresh one.
 */
#include "archive/Archive.h"

#include "core/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace zor {

namespace {

// Compared with the database's user_version, which is 0 in a new file. Any other value runs Schema
// again, but its IF NOT EXISTS leaves existing tables as they are, so raising this number alone
// changes no columns.
constexpr int SchemaVersion = 1;

// The UNIQUE rule is what lets a repeated message be ignored on insert. The order of the
// message_text columns matters too: Search names subject as column 2 and body as column 3.
constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS messages(
  id INTEGER PRIMARY KEY,
  board TEXT NOT NULL, board_name TEXT NOT NULL,
  conference INTEGER NOT NULL, conference_name TEXT NOT NULL,
  number INTEGER NOT NULL, reference INTEGER NOT NULL,
  recipient TEXT NOT NULL, sender TEXT NOT NULL, subject TEXT NOT NULL,
  date_text TEXT NOT NULL, time_text TEXT NOT NULL, written TEXT NOT NULL,
  message_id TEXT NOT NULL, in_reply_to TEXT NOT NULL,
  status TEXT NOT NULL, utf8 INTEGER NOT NULL, own INTEGER NOT NULL,
  body BLOB NOT NULL, packet TEXT NOT NULL, added INTEGER NOT NULL, header_key INTEGER NOT NULL,
  UNIQUE(board, conference, number, header_key));
CREATE INDEX IF NOT EXISTS messages_by_id ON messages(message_id) WHERE message_id <> '';
CREATE INDEX IF NOT EXISTS messages_by_parent ON messages(in_reply_to) WHERE in_reply_to <> '';
CREATE INDEX IF NOT EXISTS messages_by_reference ON messages(board, conference, reference);
CREATE INDEX IF NOT EXISTS messages_by_added ON messages(added);
CREATE VIRTUAL TABLE IF NOT EXISTS message_text USING fts5(
  sender, recipient, subject, body, tokenize = 'unicode61 remove_diacritics 2');
)sql";

// The order is shared: Inserter binds these 19 columns as ?1 to ?19 and ReadMessageColumns reads
// them as 0 to 18. Message and Rebuild select one more value behind them and read it as column 19,
// so a new column moves all of these.
constexpr const char* MessageColumns =
    "board, board_name, conference, conference_name, number, reference, recipient, sender, "
    "subject, date_text, time_text, written, message_id, in_reply_to, status, utf8, own, body, "
    "packet";

// A prepared statement, finalized with its scope.
class Statement {
public:
    // A failed prepare leaves m_statement null and the reason in m_code, so Code() is to be
    // checked before the first Step.
    Statement(sqlite3* db, const std::string& sql) {
        m_code = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &m_statement, nullptr);
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no case of its own.
    ~Statement() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int Code() const { return m_code; }
    // SQLite takes its own copy here, so temporaries and local buffers may be bound.
    void Bind(int at, std::string_view text) {
        sqlite3_bind_text(m_statement, at, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    // No copy is made: the bytes must stay unchanged until the place is bound again, Reset is
    // called or the statement is finalized.
    void BindStatic(int at, std::string_view text) {
        sqlite3_bind_text(m_statement, at, text.data(), int(text.size()), SQLITE_STATIC);
    }
    void BindBlob(int at, std::string_view bytes) {
        sqlite3_bind_blob(m_statement, at, bytes.data(), int(bytes.size()), SQLITE_STATIC);
    }
    void Bind(int at, std::int64_t value) { sqlite3_bind_int64(m_statement, at, value); }
    // The code is kept, so that after a loop over rows Code() tells the end (SQLITE_DONE) from a
    // failure.
    int Step() { return m_code = sqlite3_step(m_statement); }
    // Clearing the bindings also drops the pointers that BindStatic and BindBlob left. m_code
    // keeps the result of the last Step.
    void Reset() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    // Read as a blob with its byte count, so zero bytes inside a value survive. SQLite gives a
    // null pointer for NULL and for an empty blob, and both become an empty string.
    std::string Text(int column) const {
        const auto* text = sqlite3_column_blob(m_statement, column);
        return text ? std::string(static_cast<const char*>(text),
                                  std::size_t(sqlite3_column_bytes(m_statement, column)))
                    : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
    sqlite3_stmt* Raw() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_code = SQLITE_OK;
};

// What tells apart two messages of one number in a conference: the rest of the header (FNV-1a,
// each field with its end). A message seen again in a later packet has the same.
std::int64_t HeaderKey(const ArchivedMessage& m) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&](std::string_view text) {
        for (const char c : text) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        // The end mark is a byte that UTF-8 text never holds. Without it "ab" then "c" would hash
        // like "a" then "bc".
        hash = (hash ^ 0xFFu) * 1099511628211ull;
    };
    // The keys are stored in the database, so another choice or order of fields would no longer
    // match them and would let archived messages in a second time.
    for (const std::string* field : {&m.m_date, &m.m_time, &m.m_from, &m.m_to, &m.m_subject}) {
        add(*field);
    }
    // Keeps a message of the user's own apart from a received one with the same header.
    add(m.m_own ? "own" : "");
    // The cast keeps all 64 bits, so a key may be negative; it is only compared for equality.
    return std::int64_t(hash);
}

// The statements of one add, prepared once.
struct Inserter {
    // Places ?1 to ?19 follow MessageColumns, ?20 is the time of adding and ?21 the header key.
    // The time is taken once, so all messages of one add have the same age for Prune.
    Inserter(sqlite3* db)
        : message(db, std::string("INSERT OR IGNORE INTO messages(") + MessageColumns +
                          ", added, header_key) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                          "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)"),
          text(db, "INSERT INTO message_text(rowid, sender, recipient, subject, body) "
                   "VALUES(?1, ?2, ?3, ?4, ?5)"),
          m_db(db), m_now(std::int64_t(std::time(nullptr))) {}

    int Code() const { return message.Code() != SQLITE_OK ? message.Code() : text.Code(); }

    // SQLITE_DONE, or the failure.
    int Add(const ArchivedMessage& m, ArchiveAddResult& result) {
        const char status[1] = {m.m_status};
        message.BindStatic(1, m.m_board);
        message.BindStatic(2, m.m_boardName);
        message.Bind(3, std::int64_t(m.m_conference));
        message.BindStatic(4, m.m_conferenceName);
        message.Bind(5, std::int64_t(m.m_number));
        message.Bind(6, std::int64_t(m.m_reference));
        message.BindStatic(7, m.m_to);
        message.BindStatic(8, m.m_from);
        message.BindStatic(9, m.m_subject);
        message.BindStatic(10, m.m_date);
        message.BindStatic(11, m.m_time);
        message.BindStatic(12, m.m_written);
        message.BindStatic(13, m.m_messageId);
        message.BindStatic(14, m.m_inReplyTo);
        // The copying Bind, because status is a local array.
        message.Bind(15, std::string_view(status, 1));
        message.Bind(16, std::int64_t(m.m_utf8));
        message.Bind(17, std::int64_t(m.m_own));
        message.BindBlob(18, m.m_body);
        message.BindStatic(19, m.m_packet);
        message.Bind(20, m_now);
        message.Bind(21, HeaderKey(m));
        const int code = message.Step();
        // Done before the code is looked at, so that no pointer into m is left when the caller's
        // feed overwrites the message.
        message.Reset();
        if (code != SQLITE_DONE) {
            return code;
        }
        // OR IGNORE ends with SQLITE_DONE for a duplicate as well; only the change count shows
        // that no row was written. Going on would index the text under the rowid of an earlier
        // insert.
        if (sqlite3_changes(m_db) == 0) {
            ++result.m_skipped;
            return SQLITE_DONE;
        }
        // Gives the text row the id just made in messages, the link by which Search joins the two
        // tables and Prune deletes from both.
        text.Bind(1, sqlite3_last_insert_rowid(m_db));
        text.BindStatic(2, m.m_from);
        text.BindStatic(3, m.m_to);
        text.BindStatic(4, m.m_subject);
        // The index gets m_text, while the messages table holds m_body.
        text.BindStatic(5, m.m_text);
        const int indexed = text.Step();
        text.Reset();
        // A message counts as added only once it is indexed too. If indexing fails, Archive::Add
        // rolls the whole transaction back.
        result.m_added += indexed == SQLITE_DONE;
        return indexed;
    }

    Statement message;
    Statement text;
    sqlite3* m_db;
    std::int64_t m_now;
};

// The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, is 2 * 256 + 5,
// and 5 is SQLITE_BUSY, which gives Locked.
ArchiveStatus StatusOf(int code) {
    switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return ArchiveStatus::Ok;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return ArchiveStatus::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ArchiveStatus::Locked;
    default:
        return ArchiveStatus::Failed;
    }
}

// The file ends before the pages its header counts, or inside a page: it was cut.
bool IsCutShort(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A missing or empty file is not cut: SQLite makes a new database of it.
    if (error || size == 0) {
        return false;
    }
    unsigned char header[100] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
        return false; // shorter than a header: SQLite itself refuses it
    }
    // The numbers in the header are big-endian, whatever the machine.
    const auto be32 = [&](int at) {
        return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
               std::uint32_t(header[at + 2]) << 8 | header[at + 3];
    };
    // The page size has two bytes, so 65536 does not fit and is written as 1. The bytes 0x20 0x00
    // give 8192.
    std::uint64_t pageSize = std::uint32_t(header[16]) << 8 | header[17];
    pageSize = pageSize == 1 ? 65536 : pageSize;
    // Sixteen bytes take in the zero that ends the magic text. A file that is no database at all
    // is left for SQLite to refuse.
    if (std::memcmp(header, "SQLite format 3", 16) != 0 || pageSize < 512) {
        return false;
    }
    // The page count at 28 holds only if the change counter at 24 equals its copy at 92; otherwise
    // just the division is tested. With 10 pages of 8192 counted, 81920 bytes are due: a file of
    // 73728 divides evenly into 9 pages and still counts as cut.
    const bool countValid = be32(24) == be32(92) && be32(28) != 0;
    return size % pageSize != 0 || (countValid && std::uint64_t(be32(28)) * pageSize > size);
}

// Every thousand messages, so that a watcher sees the add go on.
void Report(const ArchiveProgress& progress, const ArchiveAddResult& result) {
    // Each message added without failure raises exactly one of the two counts, so no multiple of
    // 1000 is stepped over.
    const std::int64_t seen = result.m_added + result.m_skipped;
    if (progress && seen % 1000 == 0) {
        progress(seen);
    }
}

// The columns of MessageColumns, from the first, into `message`.
void ReadMessageColumns(const Statement& row, ArchivedMessage& message) {
    message.m_board = row.Text(0);
    message.m_boardName = row.Text(1);
    message.m_conference = std::int32_t(row.Int(2));
    message.m_conferenceName = row.Text(3);
    message.m_number = std::int32_t(row.Int(4));
    message.m_reference = std::int32_t(row.Int(5));
    message.m_to = row.Text(6);
    message.m_from = row.Text(7);
    message.m_subject = row.Text(8);
    message.m_date = row.Text(9);
    message.m_time = row.Text(10);
    message.m_written = row.Text(11);
    message.m_messageId = row.Text(12);
    message.m_inReplyTo = row.Text(13);
    const std::string status = row.Text(14);
    // An empty status reads as a space, so m_status is given a character either way.
    message.m_status = status.empty() ? ' ' : status[0];
    message.m_utf8 = row.Int(15) != 0;
    message.m_own = row.Int(16) != 0;
    message.m_body = row.Text(17);
    message.m_packet = row.Text(18);
}

// Expects eight columns in this order: id, board, conference, conference name, written, sender,
// subject, snippet. Queries without a snippet select '' in its place.
ArchiveHit HitOf(const Statement& row) {
    ArchiveHit hit;
    hit.m_id = row.Int(0);
    hit.m_board = row.Text(1);
    hit.m_conference = std::int32_t(row.Int(2));
    hit.m_conferenceName = row.Text(3);
    hit.m_written = row.Text(4);
    hit.m_from = row.Text(5);
    hit.m_subject = row.Text(6);
    hit.m_snippet = row.Text(7);
    return hit;
}

// The connection's FTS5, to add a function of our own to it; nullptr without FTS5.
fts5_api* Fts5Of(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        // FTS5 hands out its interface through a pointer bound under this type name, and writes it
        // into api when the statement is stepped. If the prepare fails, api stays null.
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

// Declared ahead because the registration below needs its address.
void TermsFunction(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context,
                   int count, sqlite3_value** values);

void RegisterTermsFunction(sqlite3* db) {
    // Without FTS5 nothing is registered, and a search that names zor_terms then fails when it is
    // prepared.
    if (fts5_api* api = Fts5Of(db)) {
        api->xCreateFunction(api, "zor_terms", nullptr, TermsFunction, nullptr);
    }
}

// zor_wanted(rowid): whether the row is one of the set the connection was given.
void WantedFunction(sqlite3_context* context, int, sqlite3_value** values) {
    // The set is the Archive's own m_wanted, handed over by address in Open. Search fills it
    // before it steps the query that calls this, and empties it afterwards.
    const auto* wanted =
        static_cast<const std::unordered_set<std::int64_t>*>(sqlite3_user_data(context));
    sqlite3_result_int(context, wanted->count(sqlite3_value_int64(values[0])) != 0);
}

// What bm25 needs of one matching row, from zor_terms(): the table's row count and tokens,
// the row's tokens, and how often each phrase of the query occurs in it.
struct TermCounts {
    double rows = 0, tokens = 0, length = 0;
    std::vector<double> hits; // by phrase
};

// zor_terms(message_text): TermCounts as doubles in a blob. FTS5's own bm25 counts the rows
// of every phrase over the whole table, which for a common phrase of a million messages
// takes longer than a keystroke may.
void TermsFunction(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int,
                   sqlite3_value**) {
    sqlite3_int64 rows = 0, tokens = 0;
    int length = 0, instances = 0;
    api->xRowCount(fts, &rows);
    // Column -1 asks for the sum over all columns, here for the whole table and in the next call
    // for this row.
    api->xColumnTotalSize(fts, -1, &tokens);
    api->xColumnSize(fts, -1, &length);
    std::vector<double> values{double(rows), double(tokens), double(length)};
    // Three leading values, then one place for each phrase, starting at 0. A row holding the first
    // of two phrases three times and the second once ends as rows, tokens, length, 3, 1.
    values.resize(3 + std::size_t(std::max(api->xPhraseCount(fts), 0)));
    api->xInstCount(fts, &instances);
    for (int i = 0; i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        if (api->xInst(fts, i, &phrase, &column, &offset) == SQLITE_OK) {
            values[3 + std::size_t(phrase)] += 1;
        }
    }
    // The vector ends with this call, so SQLite has to copy the bytes.
    sqlite3_result_blob(context, values.data(), int(values.size() * sizeof(double)),
                        SQLITE_TRANSIENT);
}

TermCounts TermCountsOf(sqlite3_stmt* statement, int column) {
    TermCounts counts;
    const auto* values = static_cast<const double*>(sqlite3_column_blob(statement, column));
    // The number of phrases follows from the size: 40 bytes are 5 doubles, hence 2 phrases. A null
    // or shorter blob gives zeros and no hits.
    const std::size_t n = std::size_t(sqlite3_column_bytes(statement, column)) / sizeof(double);
    if (values != nullptr && n >= 3) {
        counts.rows = values[0];
        counts.tokens = values[1];
        counts.length = values[2];
        counts.hits.assign(values + 3, values + n);
    }
    return counts;
}

// FTS5's bm25 (k1 1.2, b 0.75, every column weighing 1, more negative is better) of the
// ranked rows. A phrase's row count is the rows' own when they are every match; when they are
// the newest matches alone, it is their share of the rowids they span, over the table.
std::vector<double> Bm25Scores(const std::vector<TermCounts>& counts, bool windowed,
                               const std::vector<std::int64_t>& rowids) {
    std::vector<double> scores(counts.size(), 0.0);
    // An empty list has to leave here, as counts.front() and the smallest and largest rowid below
    // need at least one row.
    if (counts.empty()) {
        return scores;
    }
    constexpr double k1 = 1.2, b = 0.75;
    // Row and token totals describe the table, so the first row's are used for all. The lower
    // bound of 1 keeps the divisions below away from zero.
    const double total = std::max(counts.front().rows, 1.0);
    const double average = std::max(counts.front().tokens / total, 1.0);
    const auto [low, high] = std::minmax_element(rowids.begin(), rowids.end());
    // Rowids can have gaps, for instance after a Prune, so the span may exceed the row count; it
    // is held to the table's size.
    const double spanned = std::clamp(double(*high - *low + 1), 1.0, total);
    const std::size_t phrases = counts.front().hits.size();
    std::vector<double> idf(phrases);
    for (std::size_t p = 0; p < phrases; ++p) {
        double having = 0;
        for (const TermCounts& row : counts) {
            having += p < row.hits.size() && row.hits[p] > 0;
        }
        if (windowed) {
            // Scales the count from the window up to the table. If 2000 ranked rows hold the
            // phrase and span 10000 rowids in a table of 100000 rows, it is taken to occur in 2000
            // * 100000 / 10000 = 20000 rows, and its idf is about ln(80000 / 20000) = 1.39.
            having = std::min(total, having * total / spanned);
        }
        // A phrase in more than half of the rows would get a negative logarithm and make its
        // matches rank worse; the floor leaves it a tiny weight instead.
        idf[p] = std::max(std::log((total - having + 0.5) / (having + 0.5)), 1e-6);
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const TermCounts& row = counts[i];
        for (std::size_t p = 0; p < phrases && p < row.hits.size(); ++p) {
            const double f = row.hits[p];
            // Repeats count for less and less: in a row of average length one hit gives 2.2 / 2.2
            // = 1 times the idf, three hits 6.6 / 4.2 = 1.57 times. The subtraction makes better
            // rows more negative.
            scores[i] -= idf[p] * f * (k1 + 1) / (f + k1 * (1 - b + b * row.length / average));
        }
    }
    return scores;
}

} // namespace

Archive::~Archive() {
    Close();
}

std::string Archive::DefaultPath() {
    // No separator is added, so the directory must come with one at its end.
    return GetProgramDir() + "ZORMAIL.ARC";
}

// The text is that of the connection's latest failed call, so this has to run before a ROLLBACK or
// Close. Without a connection the general text for the code is used.
ArchiveStatus Archive::Fail(int code) {
    m_error = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    return StatusOf(code);
}

ArchiveStatus Archive::Execute(const char* sql) {
    char* message = nullptr;
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        m_error = message ? message : sqlite3_errstr(code);
        // SQLite allocated the message, so it is freed here, after the copy into m_error.
        sqlite3_free(message);
        return StatusOf(code);
    }
    return ArchiveStatus::Ok;
}

ArchiveStatus Archive::CreateSchema() {
    Statement version(m_db, "PRAGMA user_version");
    if (version.Code() != SQLITE_OK || version.Step() != SQLITE_ROW) {
        return Fail(version.Code());
    }
    if (version.Int(0) == SchemaVersion) {
        return ArchiveStatus::Ok;
    }
    // Tables and version number are committed together, so a creation that breaks off leaves the
    // old version and is run again at the next Open. IMMEDIATE takes the write lock at the start.
    std::string sql = std::string("BEGIN IMMEDIATE;") + Schema +
                      "PRAGMA user_version = " + std::to_string(SchemaVersion) + ";COMMIT;";
    const ArchiveStatus status = Execute(sql.c_str());
    if (status != ArchiveStatus::Ok) {
        // Execute stops at the failing statement, before COMMIT, which can leave the transaction
        // open. If BEGIN itself failed there is nothing to roll back, and the result is ignored.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return status;
}

ArchiveStatus Archive::Open(const std::string& path) {
    Close();
    m_path = path;
    // Looked at before SQLite opens the file, and reported as Damaged with a text of its own.
    if (IsCutShort(path)) {
        m_error = "the file ends in the middle of the database";
        return ArchiveStatus::Damaged;
    }
    // With NOMUTEX SQLite does not lock the connection itself, so two threads must not use this
    // Archive at the same time.
    const int code =
        sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const ArchiveStatus status = Fail(code);
        // SQLite usually hands out a connection even when opening fails, and it must be closed.
        // Fail comes first because it reads the error from it.
        Close();
        return status;
    }
    // A lock held by another connection is waited for up to 5 seconds before it comes back as
    // Locked.
    sqlite3_busy_timeout(m_db, 5000);
    // SQLite keeps the address of m_wanted, so the Archive must not move while it is open.
    sqlite3_create_function(m_db, "zor_wanted", 1, SQLITE_UTF8, &m_wanted, WantedFunction, nullptr,
                            nullptr);
    RegisterTermsFunction(m_db);
    // The page size comes first, since it takes effect only while the database is empty and not
    // yet in WAL mode. A negative cache size is in KiB: 131072 KiB are 128 MiB.
    ArchiveStatus status =
        Execute("PRAGMA page_size = 8192; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                "PRAGMA foreign_keys = OFF; PRAGMA cache_size = -131072");
    if (status == ArchiveStatus::Ok) {
        status = CreateSchema();
    }
    if (status != ArchiveStatus::Ok) {
        Close();
    }
    return status;
}

void Archive::Close() {
    if (m_db) {
        // The v2 form puts the real close off until statements still in use are finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

ArchiveStatus Archive::Add(const ArchiveFeed& feed, const std::atomic<bool>& stop,
                           ArchiveAddResult& result, const ArchiveProgress& progress) {
    result = {};
    // Takes the write lock before the first message is asked for, so another writer shows up here
    // and not halfway through.
    if (ArchiveStatus status = Execute("BEGIN IMMEDIATE"); status != ArchiveStatus::Ok) {
        return status;
    }
    Inserter inserter(m_db);
    int code = inserter.Code();
    ArchivedMessage message;
    // The code is tested first, so the feed is not asked again after a failure. One message object
    // is reused for the whole run.
    while (code == SQLITE_OK && feed(message)) {
        // Stopping discards everything added so far and returns Ok with zero counts. The caller
        // has to look at its own flag to tell this from an add without messages.
        if (stop.load(std::memory_order_relaxed)) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            result = {};
            return ArchiveStatus::Ok;
        }
        code = inserter.Add(message, result);
        // SQLITE_DONE is success for an insert, while the loop goes on only with SQLITE_OK.
        code = code == SQLITE_DONE ? SQLITE_OK : code;
        Report(progress, result);
    }
    if (code != SQLITE_OK) {
        // The error text is taken before ROLLBACK, which would replace it.
        const ArchiveStatus status = Fail(code);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        result = {};
        return status;
    }
    return Execute("COMMIT");
}

ArchiveStatus Archive::AddMessages(const std::vector<ArchivedMessage>& messages,
                                   ArchiveAddResult& result) {
    std::size_t next = 0;
    const std::atomic<bool> never{false};
    // Wraps the list as a feed: each call copies out the next message, and false at the end lets
    // Add commit.
    return Add(
        [&](ArchivedMessage& message) {
            if (next == messages.size()) {
                return false;
            }
            message = messages[next++];
            return true;
        },
        never, result);
}

ArchiveStatus Archive::Prune(int days, std::int64_t now) {
    // Zero or fewer days means that nothing is ever removed.
    if (days <= 0) {
        return ArchiveStatus::Ok;
    }
    if (ArchiveStatus status = Execute("BEGIN IMMEDIATE"); status != ArchiveStatus::Ok) {
        return status;
    }
    // In seconds, like the added column: 30 days go back 2592000. The age counts from when a
    // message was archived, not from when it was written.
    const std::int64_t before = now - std::int64_t(days) * 86400;
    // The text rows have to go first, because they are found through the message rows that the
    // second statement deletes.
    Statement text(m_db, "DELETE FROM message_text WHERE rowid IN "
                         "(SELECT id FROM messages WHERE added < ?1)");
    Statement rows(m_db, "DELETE FROM messages WHERE added < ?1");
    int code = text.Code() != SQLITE_OK ? text.Code() : rows.Code();
    if (code == SQLITE_OK) {
        text.Bind(1, before);
        rows.Bind(1, before);
        // The message rows are deleted only if the text rows were. Otherwise the code of the
        // failed step is passed on to the check below.
        code = text.Step() == SQLITE_DONE ? rows.Step() : text.Code();
    }
    if (code != SQLITE_DONE) {
        const ArchiveStatus status = Fail(code);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return status;
    }
    return Execute("COMMIT");
}

namespace {

// The filters of a query as SQL of fixed text with their values to bind.
struct Filters {
    std::string sql;
    std::vector<std::string> values;
};

Filters FiltersOf(const ArchiveQuery& query) {
    Filters filters;
    // Each clause is joined with AND, so of several boards a message has to match every one, by
    // its id or its name. The value goes in twice, once for each placeholder.
    for (const std::string& board : query.m_boards) {
        filters.sql += " AND (m.board = ? COLLATE NOCASE OR m.board_name = ? COLLATE NOCASE)";
        filters.values.insert(filters.values.end(), {board, board});
    }
    for (const std::string& conference : query.m_conferences) {
        // A conference matches by its exact number or by a part of its name: 7 finds conference 7
        // and also any whose name contains a 7.
        filters.sql += " AND (CAST(m.conference AS TEXT) = ? OR "
                       "instr(lower(m.conference_name), lower(?)) > 0)";
        filters.values.insert(filters.values.end(), {conference, conference});
    }
    if (!query.m_before.empty()) {
        filters.sql += " AND m.written < ?";
        filters.values.push_back(query.m_before);
    }
    if (!query.m_after.empty()) {
        // The named day itself is left out: after 2024-05-01 means written from 2024-05-02 on,
        // compared as text.
        filters.sql += " AND m.written >= date(?, '+1 day')";
        filters.values.push_back(query.m_after);
    }
    return filters;
}

// Binds the match, then the filters' values, from 1; the next place to bind.
int BindQuery(Statement& statement, const std::string& match, const Filters& filters) {
    // The values are bound without a copy, so match and filters must outlive the stepping. Plain
    // placeholders are numbered as they appear in the SQL, so the match has to come first there,
    // then the filters in the order of FiltersOf.
    int at = 1;
    if (!match.empty()) {
        statement.BindStatic(at++, match);
    }
    for (const std::string& value : filters.values) {
        statement.BindStatic(at++, value);
    }
    return at;
}

} // namespace

ArchiveStatus Archive::Search(const ArchiveQuery& query, int limit, std::vector<ArchiveHit>& hits) {
    hits.clear();
    // A query that is empty or could not be understood finds nothing and is no error.
    if (query.Empty() || query.m_bad) {
        return ArchiveStatus::Ok;
    }
    const Filters filters = FiltersOf(query);
    // With filters alone there is nothing to rank, so the latest written messages are listed,
    // without snippets.
    if (query.m_match.empty()) {
        Statement newest(m_db, "SELECT m.id, m.board, m.conference, m.conference_name, m.written, "
                               "m.sender, m.subject, '' FROM messages m WHERE 1" +
                                   filters.sql + " ORDER BY m.written DESC LIMIT ?");
        if (newest.Code() != SQLITE_OK) {
            return Fail(newest.Code());
        }
        newest.Bind(BindQuery(newest, {}, filters), std::int64_t(limit));
        while (newest.Step() == SQLITE_ROW) {
            hits.push_back(HitOf(newest));
        }
        return newest.Code() == SQLITE_DONE ? ArchiveStatus::Ok : Fail(newest.Code());
    }
    // Ranking costs for every row it ranks: a word that nearly every message holds would
    // take a second over a million messages. The newest matches are ranked, enough of them
    // for any list a user reads.
    const std::string from =
        " FROM message_text JOIN messages m ON m.id = message_text.rowid WHERE message_text "
        "MATCH ?" +
        filters.sql;
    // The newest matches here are those with the highest rowid, the last archived, whatever date
    // they carry.
    Statement ranked(m_db, "SELECT message_text.rowid, zor_terms(message_text)" + from +
                               " ORDER BY message_text.rowid DESC LIMIT ?");
    // Highlighting and snippets need the message texts, so they are made only for the rows that
    // zor_wanted lets through. Characters 1 and 2 mark the start and end of a matched word.
    Statement details(m_db, "SELECT m.id, m.board, m.conference, m.conference_name, m.written, "
                            "m.sender, highlight(message_text, 2, char(1), char(2)), "
                            "snippet(message_text, 3, char(1), char(2), '...', 12)" +
                                from +
                                " AND message_text.rowid >= ? AND zor_wanted(message_text.rowid)");
    for (const Statement* statement : {&ranked, &details}) {
        if (statement->Code() != SQLITE_OK) {
            return Fail(statement->Code());
        }
    }
    ranked.Bind(BindQuery(ranked, query.m_match, filters), RankedMatches);
    std::vector<std::int64_t> rows;
    std::vector<TermCounts> counts;
    while (ranked.Step() == SQLITE_ROW) {
        rows.push_back(ranked.Int(0));
        counts.push_back(TermCountsOf(ranked.Raw(), 1));
    }
    if (ranked.Code() != SQLITE_DONE) {
        return Fail(ranked.Code());
    }
    // A full window may have left older matches out, so the phrase counts are then estimated for
    // the table.
    const bool windowed = std::int64_t(rows.size()) == RankedMatches;
    // The rows come in descending order, so the last is the lowest rowid. It keeps the second
    // query from going through older matches again.
    const std::int64_t first = rows.empty() ? 0 : rows.back();
    const std::vector<double> bm25 = Bm25Scores(counts, windowed, rows);
    std::vector<std::pair<double, std::int64_t>> scores;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        scores.emplace_back(bm25[i], rows[i]);
    }
    // bm25 is the more negative the better; equal scores keep the newer first.
    const auto better = [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    };
    // A negative limit counts as 0. Only the kept front part is put in order by the partial sort.
    const std::size_t kept = std::min(scores.size(), std::size_t(std::max(limit, 0)));
    std::partial_sort(scores.begin(), scores.begin() + std::ptrdiff_t(kept), scores.end(), better);
    scores.resize(kept);
    m_wanted.clear();
    // The second query returns rows in an order of its own; this map puts each hit back at its
    // rank.
    std::unordered_map<std::int64_t, std::size_t> place;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        m_wanted.insert(scores[i].second);
        place.emplace(scores[i].second, i);
    }
    hits.resize(scores.size());
    details.Bind(BindQuery(details, query.m_match, filters), first);
    while (!scores.empty() && details.Step() == SQLITE_ROW) {
        hits[place.at(details.Int(0))] = HitOf(details);
    }
    m_wanted.clear();
    // With nothing kept the query was never stepped, so its code says nothing about success. After
    // a failure the half-filled list is dropped.
    if (!scores.empty() && details.Code() != SQLITE_DONE) {
        hits.clear();
        return Fail(details.Code());
    }
    return ArchiveStatus::Ok;
}

ArchiveStatus Archive::Message(std::int64_t id, ArchivedMessage& message) {
    Statement row(m_db,
                  std::string("SELECT ") + MessageColumns + ", id FROM messages WHERE id = ?");
    if (row.Code() != SQLITE_OK) {
        return Fail(row.Code());
    }
    row.Bind(1, id);
    if (row.Step() != SQLITE_ROW) {
        // An id that is not there gives Failed and leaves m_error as it was.
        return row.Code() == SQLITE_DONE ? ArchiveStatus::Failed : Fail(row.Code());
    }
    ReadMessageColumns(row, message);
    message.m_id = row.Int(19);
    return ArchiveStatus::Ok;
}

ArchiveStatus Archive::Thread(std::int64_t id, std::vector<ArchiveHit>& thread) {
    thread.clear();
    constexpr std::size_t MostMessages = 5000;
    Statement member(m_db, "SELECT message_id, in_reply_to, board, conference, number, "
                           "reference FROM messages WHERE id = ?1");
    // Finds the parent by message id, replies by message id, the parent by number if the member
    // names no id, and replies by number that name none. If message 12 has only reference 10, its
    // turn finds number 10, and the turn of 10 finds 12 and its other replies.
    Statement related(m_db,
                      "SELECT id FROM messages WHERE ?2 <> '' AND message_id = ?2 "
                      "UNION SELECT id FROM messages WHERE ?1 <> '' AND in_reply_to = ?1 "
                      "UNION SELECT id FROM messages WHERE ?2 = '' AND ?6 > 0 AND board = ?3 AND "
                      "conference = ?4 AND number = ?6 "
                      "UNION SELECT id FROM messages WHERE board = ?3 AND conference = ?4 AND "
                      "reference = ?5 AND ?5 > 0 AND in_reply_to = ''");
    if (member.Code() != SQLITE_OK || related.Code() != SQLITE_OK) {
        return Fail(member.Code() != SQLITE_OK ? member.Code() : related.Code());
    }
    // A message enters pending only when it is new to seen, so links that form a circle still come
    // to an end.
    std::unordered_set<std::int64_t> seen{id};
    std::vector<std::int64_t> pending{id};
    // The limit is tested between members, so the replies of the last one can carry the thread
    // past it.
    while (!pending.empty() && seen.size() < MostMessages) {
        const std::int64_t next = pending.back();
        pending.pop_back();
        member.Bind(1, next);
        if (member.Step() == SQLITE_ROW) {
            for (int column = 0; column < 6; ++column) {
                // The first three columns are texts and the last three numbers; column n goes to
                // place n + 1.
                if (column >= 3) {
                    related.Bind(column + 1, member.Int(column));
                } else {
                    related.Bind(column + 1, member.Text(column));
                }
            }
            while (related.Step() == SQLITE_ROW) {
                if (seen.insert(related.Int(0)).second) {
                    pending.push_back(related.Int(0));
                }
            }
            related.Reset();
        }
        const int code = member.Code();
        member.Reset();
        // SQLITE_DONE only means that no message has this id, which is passed over.
        if (code != SQLITE_ROW && code != SQLITE_DONE) {
            return Fail(code);
        }
    }
    Statement rows(m_db, "SELECT m.id, m.board, m.conference, m.conference_name, m.written, "
                         "m.sender, m.subject, '' FROM messages m WHERE id = ?1");
    for (const std::int64_t found : seen) {
        rows.Bind(1, found);
        if (rows.Step() == SQLITE_ROW) {
            thread.push_back(HitOf(rows));
        }
        rows.Reset();
    }
    // The set has no order of its own. Messages with the same written time follow their id.
    std::sort(thread.begin(), thread.end(), [](const ArchiveHit& a, const ArchiveHit& b) {
        return std::tie(a.m_written, a.m_id) < std::tie(b.m_written, b.m_id);
    });
    return ArchiveStatus::Ok;
}

std::int64_t Archive::MessageCount() {
    Statement count(m_db, "SELECT count(*) FROM messages");
    // The value -1 says that the count could not be read, as 0 is a valid count.
    return count.Code() == SQLITE_OK && count.Step() == SQLITE_ROW ? count.Int(0) : -1;
}

std::int64_t Archive::Rebuild(const std::string& path) {
    const std::string aside = path + ".damaged";
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    // If the file cannot be moved, nothing has been changed yet.
    if (error) {
        return -1;
    }
    // SQLite finds the log by the database's name, so it has to move along; its changes are then
    // read with the old file, and the new one does not meet it. Either file may be absent, so
    // errors are ignored.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::rename(path + suffix, aside + suffix, error);
    }
    std::vector<ArchivedMessage> saved;
    sqlite3* old = nullptr;
    if (sqlite3_open_v2(aside.c_str(), &old, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The searchable text is not in the messages table and is fetched from the index, as
        // column 19.
        Statement rows(old, std::string("SELECT ") + MessageColumns +
                                ", (SELECT body FROM message_text WHERE rowid = id) FROM messages");
        // Reading ends at the first failure, and the rows read until then are kept. They are all
        // held in memory before the new file is made.
        while (rows.Code() == SQLITE_OK && rows.Step() == SQLITE_ROW) {
            ArchivedMessage& m = saved.emplace_back();
            ReadMessageColumns(rows, m);
            m.m_text = rows.Text(19);
        }
    }
    sqlite3_close_v2(old);
    Archive fresh;
    ArchiveAddResult result;
    // The path is free after the rename, so Open makes an empty database there. The messages get
    // the present time as their time of adding, so their age for Prune starts anew.
    if (fresh.Open(path) != ArchiveStatus::Ok ||
        fresh.AddMessages(saved, result) != ArchiveStatus::Ok) {
        return -1;
    }
    return result.m_added;
}

} // namespace zor
