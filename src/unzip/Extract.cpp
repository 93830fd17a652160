#include "Extract.h"

#include "Archive.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zorunzip {

namespace {

// Deflate never packs more than 258 bytes into 2 bits: 1032 to 1 at the most.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// A member goes through memory in pieces of this size, read and inflated, whatever its size.
constexpr std::size_t kPiece = 1u << 20;

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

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

bool IsSymlink(zip_uint32_t attributes) {
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

std::uint32_t Crc(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    return crc32_gzip_refl(crc, data, size);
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
        m_fd = MakeFresh(m_temp, ".tmp", [this](const char* name) {
            return ::openat(m_dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0666);
        });
        if (m_fd < 0) {
            const int error = errno;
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

    int Keep(const std::string& name, std::time_t mtime) {
        if (mtime > 0) {
            const timespec times[2] = {{mtime, 0}, {mtime, 0}};
            ::futimens(m_fd, times);
        }
        const int closed = ::close(m_fd);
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

int MakeFresh(std::string& name, const char* suffix, const std::function<int(const char*)>& make) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = Format(".zorunzip-%ld-%u%s", static_cast<long>(::getpid()), counter++, suffix);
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

class Extractor {
public:
    Extractor(Archive& archive, int dirFd, const Output& out)
        : m_archive(archive), m_zip(archive.Zip()), m_dirFd(dirFd), m_out(out),
          m_inflater(new (std::nothrow) inflate_state),
          m_packed(new (std::nothrow) unsigned char[kPiece]),
          m_data(new (std::nothrow) unsigned char[kPiece]) {}

    int Run() {
        if (!m_inflater || !m_packed || !m_data) {
            return ExitNoMemory;
        }
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        if (count < 0) {
            return ExitDamaged;
        }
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

    void Refuse(const std::string& name, const std::string& reason, int code = ExitRefused) {
        m_out.error(MemberLine("skipp", name) + reason);
        if (m_code == ExitOk || (code == ExitWriteError && m_code == ExitRefused)) {
            m_code = code;
        }
    }

    void Member(zip_uint64_t index) {
        const Verdict verdict = JudgeMember(m_zip, index);
        const zip_stat_t& st = verdict.st;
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

    // The member's bytes go from the archive through one piece of memory into its file, and
    // the file is kept only when the sizes and the CRC come out right.
    Outcome Write(zip_uint64_t index, const Verdict& verdict) {
        const zip_stat_t& st = verdict.st;
        MemberFile file(m_dirFd, m_out);
        if (const int error = file.Create()) {
            return {{}, error};
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> raw(
            zip_fopen_index(m_zip, index, ZIP_FL_COMPRESSED));
        if (!raw) {
            return {DataEnds(st.comp_size)};
        }
        std::uint32_t crc = 0;
        Outcome outcome = st.comp_method == ZIP_CM_STORE ? Copy(raw.get(), st, file, crc)
                                                         : Inflate(raw.get(), st, file, crc);
        if (outcome.refusal.empty() && outcome.error == 0) {
            if (crc != st.crc) {
                outcome.refusal = BadCrc(crc, std::uint32_t(st.crc));
            } else {
                outcome.error =
                    file.Keep(verdict.flat.name, (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0);
            }
        }
        return outcome;
    }

    // The next piece of the member's raw bytes, at most `left` of them, into m_packed.
    zip_int64_t ReadPiece(zip_file_t* raw, std::uint64_t left) {
        return zip_fread(raw, m_packed.get(), std::min<std::uint64_t>(left, kPiece));
    }

    Outcome Copy(zip_file_t* raw, const zip_stat_t& st, MemberFile& file, std::uint32_t& crc) {
        for (std::uint64_t done = 0; done < st.comp_size;) {
            const zip_int64_t n = ReadPiece(raw, st.comp_size - done);
            if (n <= 0) {
                return {DataEnds(st.comp_size)};
            }
            crc = Crc(crc, m_packed.get(), std::size_t(n));
            if (const int error = file.Write(m_packed.get(), std::size_t(n))) {
                return {{}, error};
            }
            done += std::uint64_t(n);
        }
        return {};
    }

    Outcome Inflate(zip_file_t* raw, const zip_stat_t& st, MemberFile& file, std::uint32_t& crc) {
        inflate_state& state = *m_inflater;
        isal_inflate_init(&state);
        std::uint64_t fed = 0;
        std::uint64_t made = 0;
        while (state.block_state != ISAL_BLOCK_FINISH) {
            if (state.avail_in == 0 && fed < st.comp_size) {
                const zip_int64_t n = ReadPiece(raw, st.comp_size - fed);
                if (n <= 0) {
                    return {DataEnds(st.comp_size)};
                }
                state.next_in = m_packed.get();
                state.avail_in = std::uint32_t(n);
                fed += std::uint64_t(n);
            }
            const std::uint32_t in = state.avail_in;
            state.next_out = m_data.get();
            state.avail_out = kPiece;
            const int result = isal_inflate(&state);
            const std::size_t got = kPiece - state.avail_out;
            if (result < 0 ||
                (got == 0 && state.avail_in == in && state.block_state != ISAL_BLOCK_FINISH)) {
                return {"bad compressed data, or sizes that lie"};
            }
            if (got > st.size - made) {
                return {Format("sizes lie: more than %" PRIu64 " bytes", st.size)};
            }
            crc = Crc(crc, m_data.get(), got);
            if (const int error = file.Write(m_data.get(), got)) {
                return {{}, error};
            }
            made += got;
        }
        if (made != st.size) {
            return {Format("sizes lie: %" PRIu64 " bytes, not %" PRIu64, made, st.size)};
        }
        return {};
    }

    Archive& m_archive;
    zip_t* m_zip;
    int m_dirFd;
    const Output& m_out;
    std::unique_ptr<inflate_state> m_inflater;
    std::unique_ptr<unsigned char[]> m_packed;
    std::unique_ptr<unsigned char[]> m_data;
    std::vector<std::optional<Span>> m_spans;
    int m_code = ExitOk;
    bool m_warnedBackslashes = false;
};

} // namespace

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
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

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
