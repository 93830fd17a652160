/*
 * Unpacks the stored and deflated members of a ZIP archive into one directory and sums up the
 * result as an exit code. The whole archive is looked over first, for overlapping members and for
 * methods left to another tool, and then its members are taken one after another. A member is
 * judged by its directory entry; its data then passes through two memory pieces in turn to a
 * writer that sums the CRC, on a second thread when needed. The data goes to a temporary file,
 * which takes the member's name only after sizes and CRC agree.
 */
#include "Extract.h"

#include "Archive.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zorunzip {

namespace {

// Deflate never packs more than 258 bytes into 2 bits: 1032 to 1 at the most.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Cuts its text off at 159 characters, so use it for numbers and fixed words; member names, which
// can be longer, are joined as strings.
std::string Format(const char* format, auto... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// True when libzip reads the name as UTF-8: general-purpose bit 11 is set, or the name came
// from a valid Unicode Path field (libzip then hides that field). A name that is not
// UTF-8 for libzip is the CP437 that the ZIP format prescribes, which libzip's strict reading
// converts, so the two readings differ exactly when the name holds a byte above 0x7F.
bool NameIsUtf8(zip_t* archive, zip_uint64_t index, std::string_view raw) {
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    return strict != nullptr && raw == strict;
}

// Unix systems keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, whose type bits
// 0xA000 mean a link.
bool IsSymlink(zip_uint32_t attributes) {
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// A member's file: written under a fresh temporary name, renamed to its own name only when
// it is complete and right, so that an existing file, or a link, of that name is replaced
// and never written through. The temporary file never stays.
class MemberFile {
public:
    MemberFile(int dirFd, const Output& out) : m_dirFd(dirFd), m_out(out) {}
    ~MemberFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_temp.empty()) {
            ::unlinkat(m_dirFd, m_temp.c_str(), 0);
        }
    }
    MemberFile(const MemberFile&) = delete;
    MemberFile& operator=(const MemberFile&) = delete;

    // 0, or the errno of the failure.
    int Create() {
        // O_EXCL makes the open fail on an existing name, a link included, and MakeFresh then
        // tries another.
        m_fd = MakeFresh(m_temp, ".tmp", [this](const char* name) {
            return ::openat(m_dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0666);
        });
        if (m_fd < 0) {
            const int error = errno;
            // The name tried last may belong to someone else's file, so the destructor must not
            // unlink it.
            m_temp.clear();
            return error;
        }
        return 0;
    }

    int Write(const unsigned char* data, std::size_t size) {
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = m_out.write(m_fd, data + done, size - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EINTR) {
                return errno;
            }
        }
        return 0;
    }

    // Call it last, once all data is written. An mtime of 0 leaves the file's time as it is, and a
    // failure to set the time does not fail the member.
    int Keep(const std::string& name, std::time_t mtime) {
        if (mtime > 0) {
            const timespec times[2] = {{mtime, 0}, {mtime, 0}};
            ::futimens(m_fd, times);
        }
        // Closing can report a write error that was held back; doing it before the rename leaves
        // an existing file of that name untouched in that case.
        const int closed = ::close(m_fd);
        // Reset even when close failed, or the destructor would close a number that may already
        // mean another file.
        m_fd = -1;
        if (closed != 0) {
            return errno;
        }
        if (::renameat(m_dirFd, m_temp.c_str(), m_dirFd, name.c_str()) != 0) {
            return errno;
        }
        m_temp.clear();
        return 0;
    }

private:
    int m_dirFd;
    const Output& m_out;
    int m_fd = -1;
    std::string m_temp;
};

// Writes a member's pieces into its file, and sums their CRC, on a thread of its own while
// the next piece is read and inflated; a member of one piece is written at once.
class PieceWriter {
public:
    ~PieceWriter() {
        if (m_thread.joinable()) {
            {
                // Set under the lock, so that the thread cannot miss it between testing its
                // condition and going to sleep.
                std::lock_guard lock(m_mutex);
                m_stopping = true;
            }
            m_changed.notify_all();
            m_thread.join();
        }
    }

    // Call it only after Finish for the member before, since these fields are set without the
    // lock. When no thread can be started, m_behind stays false and Put writes in the caller's own
    // thread.
    void Begin(MemberFile& file, bool pieces) {
        m_file = &file;
        m_crc = 0;
        m_error = 0;
        m_behind = pieces && Started();
    }

    // Hands over a piece once the one before is written; it must stay as it is until the
    // next Put or Finish.
    void Put(const unsigned char* data, std::size_t size) {
        if (!m_behind) {
            Write(data, size);
            return;
        }
        std::unique_lock lock(m_mutex);
        // There is room for one piece at a time. With two buffers used in turn, this wait also
        // means that the other buffer is free again once Put returns.
        m_changed.wait(lock, [this] { return m_piece == nullptr; });
        m_piece = data;
        m_pieceSize = size;
        m_changed.notify_all();
    }

    // Waits until every piece is written: 0, or the errno of the first write that failed.
    int Finish() {
        // Needed on failure paths too, since the thread may still be using the caller's buffer and
        // file. Afterwards the CRC can be read without the lock.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_piece == nullptr; });
        return m_error;
    }

    std::uint32_t Crc() const { return m_crc; }

private:
    // Starts the thread at the first member that needs it and keeps it for later ones; after a
    // failed start the next such member tries again.
    bool Started() {
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { Serve(); });
            } catch (const std::system_error&) {
            }
        }
        return m_thread.joinable();
    }

    void Serve() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_piece != nullptr || m_stopping; });
            // No piece means that m_stopping ended the wait; a piece handed over before the stop
            // is still written.
            if (m_piece == nullptr) {
                return;
            }
            lock.unlock();
            Write(m_piece, m_pieceSize);
            lock.lock();
            m_piece = nullptr;
            m_changed.notify_all();
        }
    }

    void Write(const unsigned char* data, std::size_t size) {
        // After the first failed write, later pieces are dropped, so m_error keeps the first errno
        // and m_crc no longer describes the member.
        if (m_error == 0) {
            m_crc = crc32_gzip_refl(m_crc, data, size);
            m_error = m_file->Write(data, size);
        }
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    const unsigned char* m_piece = nullptr;
    std::size_t m_pieceSize = 0;
    bool m_behind = false;
    MemberFile* m_file = nullptr;
    std::uint32_t m_crc = 0;
    int m_error = 0;
};

// How writing a member ended: refused for a reason, or a write failed, or neither.
struct Outcome {
    std::string refusal;
    int error = 0;
};

struct Piece {
    Span span;
    std::optional<zip_uint64_t> member; // none: the central directory
};

} // namespace

// Shows control characters in caret form: 0x1B becomes ^[ and 0x7F becomes ^?. Bytes from 0x80 up
// pass unchanged, for which `c` must be unsigned.
std::string Printable(std::string_view raw) {
    std::string shown;
    for (unsigned char c : raw) {
        if (c < 0x20 || c == 0x7F) {
            shown += '^';
            shown += static_cast<char>(c ^ 0x40);
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown.empty() ? "(empty name)" : shown;
}

// `make` returns a negative value with errno set on failure; only EEXIST leads to another name,
// such as .zorunzip-1234-1.tmp after .zorunzip-1234-0.tmp. `name` holds the last name tried, even
// on failure. The counter has no lock, so call this from one thread at a time.
int MakeFresh(std::string& name, const char* suffix, const std::function<int(const char*)>& make) {
    static const long pid = ::getpid();
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = Format(".zorunzip-%ld-%u%s", pid, counter++, suffix);
        const int result = make(name.c_str());
        if (result >= 0 || errno != EEXIST) {
            return result;
        }
    }
    errno = EEXIST;
    return -1;
}

bool IsDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

std::string BadCrc(std::uint32_t crc, std::uint32_t expected) {
    return Format("bad CRC %08" PRIx32 "  (should be %08" PRIx32 ")", crc, expected);
}

std::string WrongSize(std::uint64_t size, std::uint64_t expected) {
    return Format("sizes lie: %" PRIu64 " bytes, not %" PRIu64, size, expected);
}

// Decides from the directory entry alone, without reading the member's data. Folders come back
// with an empty `refusal`, as acceptable members do, so callers must test `flat.folder` first.
Verdict JudgeMember(zip_t* archive, zip_uint64_t index) {
    Verdict verdict;
    zip_stat_t& st = verdict.st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr) {
        verdict.flat.refused = true;
        verdict.shown = Format("(member %" PRIu64 ")", index);
        verdict.refusal = "unreadable directory entry";
        return verdict;
    }
    const std::string_view raw(st.name);
    zip_uint8_t host = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &host, &attributes);
    verdict.flat = FlattenName(raw, host, NameIsUtf8(archive, index, raw));
    verdict.shown = verdict.flat.refused ? Printable(raw) : verdict.flat.name;
    if (verdict.flat.folder) {
        return verdict;
    }
    // The first reason that fits is the one reported. The size tested here is the declared one;
    // the data itself is held to it while unpacking.
    if (verdict.flat.refused) {
        verdict.refusal = "name refused: nothing left once flattened";
    } else if (IsSymlink(attributes)) {
        verdict.refusal = "symbolic link refused";
    } else if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        verdict.refusal = "encrypted member refused";
    } else if (st.size > MaxMemberSize) {
        verdict.refusal =
            Format("too large: %" PRIu64 " bytes, more than %" PRIu64, st.size, MaxMemberSize);
    }
    return verdict;
}

namespace {

// True when a member that is no folder is neither stored nor deflated: imploded, shrunk,
// reduced, deflate64, bzip2, LZMA and the like, which `unzip` is to unpack.
bool NeedsUnzip(zip_t* archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) == 0 &&
            (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE &&
            st.comp_method != ZIP_CM_DEFLATE && st.name != nullptr &&
            !std::string_view(st.name).ends_with('/') &&
            !std::string_view(st.name).ends_with('\\')) {
            return true;
        }
    }
    return false;
}

class Extractor {
public:
    // The large buffers are allocated without exceptions; Run turns a null one into ExitNoMemory.
    Extractor(Archive& archive, int dirFd, const Output& out)
        : m_archive(archive), m_zip(archive.Zip()), m_dirFd(dirFd), m_out(out),
          m_inflater(new (std::nothrow) inflate_state),
          m_packed(new (std::nothrow) unsigned char[PieceSize]),
          m_pieces{std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[PieceSize]),
                   std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[PieceSize])} {}

    int Run() {
        if (!m_inflater || !m_packed || !m_pieces[0] || !m_pieces[1]) {
            return ExitNoMemory;
        }
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        if (count < 0) {
            return ExitDamaged;
        }
        // This check and the hand-off come before the first line of output and the first file, so
        // an archive that stops here has had nothing unpacked. The layout check also fills
        // m_spans, which Member needs.
        if (!LayoutIsSound(static_cast<zip_uint64_t>(count))) {
            return ExitBomb;
        }
        if (m_out.handOff && NeedsUnzip(m_zip)) {
            return ExitHandOff;
        }
        if (m_out.lines) {
            m_out.line("Archive:  " + m_out.archiveName);
        }
        for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
            Member(i);
        }
        return m_code;
    }

private:
    // Members that share bytes with one another or with the central directory are how a
    // small archive unpacks into far more than it holds (a zip bomb): the archive is refused
    // whole, before anything is written. A member whose data would run past the archive's
    // end shares nothing that can be read; it is refused on its own.
    bool LayoutIsSound(zip_uint64_t count) {
        m_spans.resize(count);
        std::vector<Piece> pieces;
        for (zip_uint64_t i = 0; i < count; ++i) {
            m_spans[i] = m_archive.MemberSpan(i);
            if (m_spans[i] && m_spans[i]->end <= m_archive.Size()) {
                pieces.push_back({*m_spans[i], i});
            }
        }
        if (const std::optional<Span> directory = m_archive.CentralDirectory()) {
            pieces.push_back({*directory, std::nullopt});
        }
        // Sorted by start, one comparison with the furthest end so far finds an overlap. Spans
        // [0,100), [100,250) and [240,300) are refused at the third, as 240 is below 250; merely
        // touching at 100 is allowed.
        std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
            return a.span.begin < b.span.begin ||
                   (a.span.begin == b.span.begin && a.span.end > b.span.end);
        });
        const Piece* reach = nullptr;
        for (const Piece& piece : pieces) {
            if (reach != nullptr && piece.span.begin < reach->span.end) {
                m_out.error("error:  " + m_out.archiveName + ": " + Name(*reach) + " and " +
                            Name(piece) +
                            " overlap, as in a zip bomb: the archive is refused, nothing "
                            "unpacked");
                return false;
            }
            if (reach == nullptr || piece.span.end > reach->span.end) {
                reach = &piece;
            }
        }
        return true;
    }

    std::string Name(const Piece& piece) const {
        if (!piece.member) {
            return "the central directory";
        }
        const char* name = zip_get_name(m_zip, *piece.member, ZIP_FL_ENC_RAW);
        return Printable(name != nullptr ? name : "");
    }

    // Reports the member and lets the archive go on. The first failure sets the exit code, and a
    // write error replaces a plain refusal but not the other way round: refused, disk full,
    // refused ends as ExitWriteError.
    void Refuse(const std::string& name, const std::string& reason, int code = ExitRefused) {
        m_out.error(MemberLine("skipp", name) + reason);
        if (m_code == ExitOk || (code == ExitWriteError && m_code == ExitRefused)) {
            m_code = code;
        }
    }

    void Member(zip_uint64_t index) {
        const Verdict verdict = JudgeMember(m_zip, index);
        const zip_stat_t& st = verdict.st;
        // Comes before the folder test, so a folder's name can set off the warning too.
        if (verdict.flat.backslashes && !m_warnedBackslashes && m_out.warnings) {
            m_warnedBackslashes = true;
            m_out.error("warning:  " + m_out.archiveName +
                        " appears to use backslashes as path separators");
        }
        if (verdict.flat.folder) {
            return;
        }
        if (!verdict.refusal.empty()) {
            Refuse(verdict.shown, verdict.refusal);
            return;
        }
        const bool stored = st.comp_method == ZIP_CM_STORE;
        if (!stored && st.comp_method != ZIP_CM_DEFLATE) {
            Refuse(verdict.shown,
                   Format("unsupported compression method %u", unsigned(st.comp_method)));
            return;
        }
        // Sizes that cannot be true are refused before a file is created. Dividing avoids an
        // overflow in the product: with 1000 packed bytes, 1033031 bytes still pass (quotient
        // 1000) and 1033032 do not (quotient 1001).
        if (st.comp_size > m_archive.Size() || (stored && st.comp_size != st.size) ||
            (!stored && st.size / kMaxDeflateRatio > st.comp_size)) {
            Refuse(verdict.shown,
                   Format("sizes lie: %" PRIu64 " bytes from %" PRIu64, st.size, st.comp_size));
            return;
        }
        if (m_spans[index] && m_spans[index]->end > m_archive.Size()) {
            Refuse(verdict.shown, DataEnds(st.comp_size));
            return;
        }
        if (m_out.lines) {
            m_out.line(MemberLine(stored ? " extract" : "  inflat", verdict.flat.name));
        }
        const Outcome outcome = Write(index, verdict);
        // Of the write errors, only a full disk or quota gives ExitWriteError; a file that cannot
        // be created for lack of permission, for example, is a plain refusal.
        if (outcome.error != 0) {
            Refuse(verdict.shown, std::string("cannot write: ") + std::strerror(outcome.error),
                   IsDiskFull(outcome.error) ? ExitWriteError : ExitRefused);
        } else if (!outcome.refusal.empty()) {
            Refuse(verdict.shown, outcome.refusal);
        }
    }

    static std::string DataEnds(std::uint64_t size) {
        return Format("sizes lie: the data ends before %" PRIu64 " bytes", size);
    }

    // The member's bytes go from the archive through pieces of memory into its file, and
    // the file is kept only when the sizes and the CRC come out right.
    Outcome Write(zip_uint64_t index, const Verdict& verdict) {
        const zip_stat_t& st = verdict.st;
        MemberFile file(m_dirFd, m_out);
        if (const int error = file.Create()) {
            return {{}, error};
        }
        // Opened for the packed bytes, so libzip neither inflates nor checks a CRC; both are done
        // here.
        std::unique_ptr<zip_file_t, ZipFileCloser> raw(
            zip_fopen_index(m_zip, index, ZIP_FL_COMPRESSED));
        if (!raw) {
            return {DataEnds(st.comp_size)};
        }
        m_writer.Begin(file, st.size > PieceSize);
        Outcome outcome =
            st.comp_method == ZIP_CM_STORE ? Copy(raw.get(), st) : Inflate(raw.get(), st);
        // Must run before any return from here on, a refusal included: the thread may still be
        // writing to `file`, which ends with this function.
        const int writeError = m_writer.Finish();
        if (!outcome.refusal.empty()) {
            return outcome;
        }
        // Comes before the CRC test, because dropped pieces would make the CRC wrong as well and
        // hide the real cause.
        if (writeError != 0) {
            return {{}, writeError};
        }
        if (m_writer.Crc() != st.crc) {
            return {BadCrc(m_writer.Crc(), std::uint32_t(st.crc))};
        }
        return {{}, file.Keep(verdict.flat.name, (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0)};
    }

    // The piece of memory to fill next: the one that is not being written.
    unsigned char* NextPiece() {
        // Switches between 0 and 1. Take one piece, Put it, and only then take the next, or the
        // writer and the reader could use the same memory.
        m_next ^= 1;
        return m_pieces[m_next].get();
    }

    Outcome Copy(zip_file_t* raw, const zip_stat_t& st) {
        // Member has checked that comp_size equals the declared size. An empty member skips the
        // loop and keeps a CRC of 0.
        for (std::uint64_t done = 0; done < st.comp_size;) {
            unsigned char* piece = NextPiece();
            const zip_int64_t n =
                zip_fread(raw, piece, std::min<std::uint64_t>(st.comp_size - done, PieceSize));
            if (n <= 0) {
                return {DataEnds(st.comp_size)};
            }
            m_writer.Put(piece, std::size_t(n));
            done += std::uint64_t(n);
        }
        return {};
    }

    Outcome Inflate(zip_file_t* raw, const zip_stat_t& st) {
        inflate_state& state = *m_inflater;
        // Sets up for raw Deflate data, without a gzip or zlib header, as ZIP stores it.
        isal_inflate_init(&state);
        std::uint64_t fed = 0;
        std::uint64_t made = 0;
        while (state.block_state != ISAL_BLOCK_FINISH) {
            if (state.avail_in == 0 && fed < st.comp_size) {
                const zip_int64_t n = zip_fread(
                    raw, m_packed.get(), std::min<std::uint64_t>(st.comp_size - fed, PieceSize));
                if (n <= 0) {
                    return {DataEnds(st.comp_size)};
                }
                state.next_in = m_packed.get();
                state.avail_in = std::uint32_t(n);
                fed += std::uint64_t(n);
            }
            const std::uint32_t in = state.avail_in;
            unsigned char* piece = NextPiece();
            state.next_out = piece;
            state.avail_out = PieceSize;
            const int result = isal_inflate(&state);
            const std::size_t got = PieceSize - state.avail_out;
            // With no input used, no output made and no final block, the next round would be the
            // same and the loop would not end. A stream cut short is caught this way.
            if (result < 0 ||
                (got == 0 && state.avail_in == in && state.block_state != ISAL_BLOCK_FINISH)) {
                return {"bad compressed data, or sizes that lie"};
            }
            // `made` never exceeds st.size, so the subtraction cannot wrap. With a size of 1000
            // and 900 made, 150 more are refused before they are written.
            if (got > st.size - made) {
                return {Format("sizes lie: more than %" PRIu64 " bytes", st.size)};
            }
            m_writer.Put(piece, got);
            made += got;
        }
        if (made != st.size) {
            return {WrongSize(made, st.size)};
        }
        return {};
    }

    Archive& m_archive;
    zip_t* m_zip;
    int m_dirFd;
    const Output& m_out;
    std::unique_ptr<inflate_state> m_inflater;
    std::unique_ptr<unsigned char[]> m_packed;
    std::unique_ptr<unsigned char[]> m_pieces[2];
    int m_next = 0;
    // Declared after m_pieces so that it is destroyed first: its thread is joined before the
    // buffers are freed.
    PieceWriter m_writer;
    std::vector<std::optional<Span>> m_spans;
    int m_code = ExitOk;
    bool m_warnedBackslashes = false;
};

} // namespace

// Pads to columns: "skipp" gives "   skipping: ", and a name shorter than 22 bytes is filled up to
// 22, so that the text after it lines up.
std::string MemberLine(const char* verb, const std::string& name) {
    char head[16];
    std::snprintf(head, sizeof head, "%8sing: ", verb);
    std::string text = head + name;
    if (name.size() < 22) {
        text.append(22 - name.size(), ' ');
    }
    return text + "  ";
}

int ExtractMembers(Archive& archive, int dirFd, const Output& out) {
    return Extractor(archive, dirFd, out).Run();
}

int OpenErrorCode(int zipError) {
    switch (zipError) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT:
        return ExitNotZip;
    case ZIP_ER_MEMORY:
        return ExitNoMemory;
    default:
        return ExitDamaged;
    }
}

std::string OpenErrorText(int zipError) {
    zip_error_t error;
    zip_error_init_with_code(&error, zipError);
    // The text belongs to `error`, so it is copied before zip_error_fini.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Opens, unpacks and closes within the call, so `data` need only stay valid until it returns.
int ExtractBuffer(const void* data, std::size_t size, int dirFd, const Output& out) {
    int zipError = 0;
    const std::unique_ptr<Archive> archive = Archive::OpenBuffer(data, size, zipError);
    if (!archive) {
        out.error(out.archiveName + ": " + OpenErrorText(zipError));
        return OpenErrorCode(zipError);
    }
    return ExtractMembers(*archive, dirFd, out);
}

} // namespace zorunzip
