#include "Extract.h"

#include "MemberName.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <libdeflate.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <zip.h>

namespace zorunzip {

namespace {

// Deflate never packs more than 258 bytes into 2 bits: 1032 to 1 at the most.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// From this size on a member's CRC is computed on a thread of its own while it is written.
constexpr std::uint64_t kParallelCrc = 4u << 20;

// A member's bytes. Large buffers are fresh anonymous memory in huge pages where the kernel
// has them: faulting in 70 MB page by page costs more than inflating it.
class Buffer {
public:
    explicit Buffer(std::uint64_t size) : m_size(size == 0 ? 1 : size) {
        if (m_size >= kHugeBuffer) {
            void* p =
                ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                ::madvise(p, m_size, MADV_HUGEPAGE);
                m_data = static_cast<unsigned char*>(p);
                m_mapped = true;
            }
        } else {
            m_data = static_cast<unsigned char*>(std::malloc(m_size)); // uninitialised
        }
    }
    ~Buffer() {
        if (m_mapped) {
            ::munmap(m_data, m_size);
        } else {
            std::free(m_data);
        }
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    unsigned char* get() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    static constexpr std::uint64_t kHugeBuffer = 2u << 20;
    std::uint64_t m_size;
    unsigned char* m_data = nullptr;
    bool m_mapped = false;
};

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string Format(const char* format, auto... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A name as it may be shown: control bytes as ^X, as unzip shows them.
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

// Reads exactly `size` raw bytes of the member into `into`. False when they are not there.
bool ReadRaw(zip_t* archive, zip_uint64_t index, unsigned char* into, zip_uint64_t size) {
    std::unique_ptr<zip_file_t, ZipFileCloser> file(
        zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!file) {
        return false;
    }
    zip_uint64_t done = 0;
    while (done < size) {
        const zip_int64_t n = zip_fread(file.get(), into + done, size - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<zip_uint64_t>(n);
    }
    return true;
}

// Writes `data` as `name` in `dirFd` through a fresh temporary file that is then renamed:
// an existing file, or a link, of that name is replaced and never written through. `keep`
// has the last word before the rename. 0, ECANCELED when `keep` refused, or the errno of the
// failure; the temporary file never stays.
int WriteMember(int dirFd, const std::string& name, const unsigned char* data, std::size_t size,
                std::time_t mtime, const std::function<bool()>& keep, const Output& out) {
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = Format(".zorunzip-%ld-%u.tmp", static_cast<long>(::getpid()), counter++);
        fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
        if (fd < 0 && errno != EEXIST) {
            return errno;
        }
    }
    if (fd < 0) {
        return EEXIST;
    }
    int error = 0;
    for (std::size_t done = 0; done < size && error == 0;) {
        const ssize_t n = out.write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            error = errno;
        }
    }
    if (error == 0 && mtime > 0) {
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::futimens(fd, times);
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && !keep()) {
        error = ECANCELED;
    }
    if (error == 0 && ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlinkat(dirFd, temp.c_str(), 0);
    }
    return error;
}

// unzip's errorlevel 50 says the disk is full; any other failure refuses the member.
bool IsDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

bool NeedsUnzip(zip* archive) {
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

namespace {

class Extractor {
public:
    Extractor(zip_t* archive, std::uint64_t archiveSize, int dirFd, const Output& out)
        : m_archive(archive), m_archiveSize(archiveSize), m_dirFd(dirFd), m_out(out),
          m_inflater(libdeflate_alloc_decompressor()) {}

    int Run() {
        if (!m_inflater) {
            return ExitNoMemory;
        }
        const zip_int64_t count = zip_get_num_entries(m_archive, 0);
        if (count < 0) {
            return ExitDamaged;
        }
        if (m_out.handOff && NeedsUnzip(m_archive)) {
            return ExitHandOff;
        }
        for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
            Member(i);
        }
        return m_code;
    }

private:
    void Refuse(const std::string& name, const std::string& reason, int code = ExitRefused) {
        m_out.error(MemberLine("skipp", name) + reason);
        if (m_code == ExitOk || (code == ExitWriteError && m_code == ExitRefused)) {
            m_code = code;
        }
    }

    void Member(zip_uint64_t index) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_archive, index, ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr) {
            Refuse(Format("(member %" PRIu64 ")", index), "unreadable directory entry");
            return;
        }
        const std::string_view raw(st.name);
        zip_uint8_t host = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(m_archive, index, 0, &host, &attributes);
        const FlatName flat = FlattenName(raw, host, NameIsUtf8(m_archive, index, raw));
        if (flat.backslashes && !m_warnedBackslashes && m_out.warnings) {
            m_warnedBackslashes = true;
            m_out.error("warning:  " + m_out.archiveName +
                        " appears to use backslashes as path separators");
        }
        if (flat.folder) {
            return;
        }
        const std::string shown = flat.refused ? Printable(raw) : flat.name;
        if (flat.refused) {
            Refuse(shown, "name refused: nothing left once flattened");
            return;
        }
        if (IsSymlink(attributes)) {
            Refuse(shown, "symbolic link refused");
            return;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            Refuse(shown, "encrypted member refused");
            return;
        }
        const bool stored = st.comp_method == ZIP_CM_STORE;
        if (!stored && st.comp_method != ZIP_CM_DEFLATE) {
            Refuse(shown, Format("unsupported compression method %u", unsigned(st.comp_method)));
            return;
        }
        if (st.size > MaxMemberSize) {
            Refuse(shown, Format("too large: %" PRIu64 " bytes, more than %" PRIu64, st.size,
                                 MaxMemberSize));
            return;
        }
        if (st.comp_size > m_archiveSize || (stored && st.comp_size != st.size) ||
            (!stored && st.size / kMaxDeflateRatio > st.comp_size)) {
            Refuse(shown,
                   Format("sizes lie: %" PRIu64 " bytes from %" PRIu64, st.size, st.comp_size));
            return;
        }
        if (m_out.lines) {
            m_out.line(MemberLine(stored ? " extract" : "  inflat", flat.name));
        }
        const Buffer data(st.size);
        const Buffer packed(stored ? 0 : st.comp_size);
        if (!data || (!stored && !packed)) {
            Refuse(shown, "out of memory", ExitNoMemory);
            return;
        }
        if (!ReadRaw(m_archive, index, stored ? data.get() : packed.get(), st.comp_size)) {
            Refuse(shown,
                   Format("sizes lie: the data ends before %" PRIu64 " bytes", st.comp_size));
            return;
        }
        if (!stored && !Inflate(shown, packed.get(), st.comp_size, data.get(), st.size)) {
            return;
        }
        // A large member's CRC is computed while it is written; the file is kept only when
        // the CRC is right.
        std::uint32_t crc = 0;
        std::thread crcThread;
        if (st.size >= kParallelCrc) {
            try {
                crcThread = std::thread([&] { crc = libdeflate_crc32(0, data.get(), st.size); });
            } catch (const std::system_error&) {
            }
        }
        if (!crcThread.joinable()) {
            crc = libdeflate_crc32(0, data.get(), st.size);
        }
        const auto crcRight = [&] {
            if (crcThread.joinable()) {
                crcThread.join();
            }
            return crc == st.crc;
        };
        const std::time_t mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
        const int error =
            crcThread.joinable() || crcRight()
                ? WriteMember(m_dirFd, flat.name, data.get(), st.size, mtime, crcRight, m_out)
                : ECANCELED;
        if (crcThread.joinable()) {
            crcThread.join();
        }
        if (error == ECANCELED) {
            Refuse(shown, Format("bad CRC %08" PRIx32 "  (should be %08" PRIx32 ")", crc,
                                 std::uint32_t(st.crc)));
        } else if (error != 0) {
            Refuse(shown, std::string("cannot write: ") + std::strerror(error),
                   IsDiskFull(error) ? ExitWriteError : ExitRefused);
        }
    }

    bool Inflate(const std::string& shown, const unsigned char* in, std::uint64_t inSize,
                 unsigned char* out, std::uint64_t outSize) {
        std::size_t used = 0;
        std::size_t made = 0;
        const libdeflate_result result = libdeflate_deflate_decompress_ex(
            m_inflater.get(), in, inSize, out, outSize, &used, &made);
        if (result == LIBDEFLATE_SUCCESS && made == outSize) {
            return true;
        }
        if (result == LIBDEFLATE_SUCCESS) {
            Refuse(shown, Format("sizes lie: %zu bytes, not %" PRIu64, made, outSize));
        } else if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
            Refuse(shown, Format("sizes lie: more than %" PRIu64 " bytes", outSize));
        } else {
            Refuse(shown, "bad compressed data, or sizes that lie");
        }
        return false;
    }

    zip_t* m_archive;
    std::uint64_t m_archiveSize;
    int m_dirFd;
    const Output& m_out;
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> m_inflater;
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

int ExtractMembers(zip* archive, std::uint64_t archiveSize, int dirFd, const Output& out) {
    return Extractor(archive, archiveSize, dirFd, out).Run();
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
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return ExitNoMemory;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        const int code = OpenErrorCode(zip_error_code_zip(&error));
        out.error(out.archiveName + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        zip_source_free(source);
        return code;
    }
    zip_error_fini(&error);
    const int code = ExtractMembers(archive, size, dirFd, out);
    zip_discard(archive);
    return code;
}

} // namespace zorunzip
