/*
 * Feeds libzip the bytes of a ZIP archive, from a file descriptor or from memory, and finds where
 * its members and central directory lie. Opening registers a callback with this object as its
 * state, so later libzip calls on the archive come back here for their bytes. Those reads share
 * one position and one read-ahead window without a lock, so an object and its libzip handle belong
 * to one thread at a time. Locating a member relies on the same callback, which notes the offsets
 * libzip visits.
 */
#include "Archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace zorunzip {

namespace {

constexpr std::size_t kLocalHeader = 30;
constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kZip64Locator = 20;
constexpr std::size_t kZip64EndRecord = 56;
// Stands for "no offset seen yet" and is also the ceiling of SaturatingAdd.
constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();
// Local headers and small members are read through a window of the file this large.
constexpr std::size_t kWindow = 64u << 10;

// Goes from the highest byte down, so the bytes 50 4B 05 06 give 0x06054b50 on a host of either
// byte order.
std::uint64_t Le(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | p[i];
    }
    return value;
}

// A sum that wrapped round would look like a small offset inside the archive; the ceiling stays
// beyond its end instead.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > kNowhere - b ? kNowhere : a + b;
}

} // namespace

Archive::Archive(int fd, const unsigned char* data, std::uint64_t size)
    : m_fd(fd), m_data(data), m_size(size) {
    zip_error_init(&m_error);
}

Archive::~Archive() {
    // libzip may still call Serve while it lets go of the source, so this comes before m_error and
    // the window are gone.
    if (m_zip != nullptr) {
        zip_discard(m_zip);
    }
    zip_error_fini(&m_error);
}

std::unique_ptr<Archive> Archive::OpenFile(int fd, std::uint64_t size, int& zipError) {
    std::unique_ptr<Archive> archive(new Archive(fd, nullptr, size));
    return archive->Open(zipError) ? std::move(archive) : nullptr;
}

std::unique_ptr<Archive> Archive::OpenBuffer(const void* data, std::size_t size, int& zipError) {
    std::unique_ptr<Archive> archive(
        new Archive(-1, static_cast<const unsigned char*>(data), size));
    return archive->Open(zipError) ? std::move(archive) : nullptr;
}

bool Archive::Open(int& zipError) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&Archive::Serve, this, &error);
    if (source != nullptr) {
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (m_zip == nullptr) {
            // A failed open leaves the source with the caller; a successful one hands it to m_zip.
            zip_source_free(source);
        }
    }
    zipError = zip_error_code_zip(&error);
    zip_error_fini(&error);
    return m_zip != nullptr;
}

bool Archive::ReadAt(std::uint64_t offset, void* into, std::size_t size) {
    // Subtracts instead of adding, so that a huge offset or size cannot wrap round and pass.
    if (offset > m_size || size > m_size - offset) {
        return false;
    }
    if (m_data != nullptr) {
        std::memcpy(into, m_data + offset, size);
        return true;
    }
    if (size >= kWindow) {
        return ReadFile(offset, into, size);
    }
    // With a window of 65536 bytes from 0, 30 bytes at 65520 would end at 65550, so the window is
    // moved to begin at 65520.
    if (offset < m_windowStart || offset + size > m_windowStart + m_windowSize) {
        if (!m_window) {
            m_window.reset(new unsigned char[kWindow]);
        }
        m_windowStart = offset;
        m_windowSize = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, m_size - offset));
        if (!ReadFile(offset, m_window.get(), m_windowSize)) {
            // The buffer may be half overwritten: an empty window makes the next read that needs
            // bytes load it again.
            m_windowSize = 0;
            return false;
        }
    }
    std::memcpy(into, m_window.get() + (offset - m_windowStart), size);
    return true;
}

// pread leaves the descriptor's own file position alone. Short reads are continued and interrupted
// ones repeated; an end of file before `size` bytes is a failure.
bool Archive::ReadFile(std::uint64_t offset, void* into, std::size_t size) const {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pread(m_fd, static_cast<char*>(into) + done, size - done,
                                  static_cast<off_t>(offset + done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

zip_int64_t Archive::Serve(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    Archive& archive = *static_cast<Archive*>(self);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        archive.m_position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // At position 90 of 100 bytes a request for 50 gives 10. At the end n is 0, which tells
        // libzip that the data is over.
        const std::uint64_t n = std::min<std::uint64_t>(
            length, archive.m_size - std::min(archive.m_position, archive.m_size));
        // Reads count as well as seeks, since libzip may read on from where it already stands.
        if (archive.m_watching) {
            archive.m_lowest = std::min(archive.m_lowest, archive.m_position);
        }
        if (n > 0 && !archive.ReadAt(archive.m_position, data, n)) {
            zip_error_set(&archive.m_error, ZIP_ER_READ, errno);
            return -1;
        }
        archive.m_position += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &archive.m_error);
        if (st == nullptr) {
            return -1;
        }
        zip_stat_init(st);
        st->size = archive.m_size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&archive.m_error, data, length);
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(archive.m_position, archive.m_size,
                                                              data, length, &archive.m_error);
        if (to < 0) {
            return -1;
        }
        archive.m_position = static_cast<std::uint64_t>(to);
        if (archive.m_watching) {
            archive.m_lowest = std::min(archive.m_lowest, archive.m_position);
        }
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(archive.m_position);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&archive.m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// libzip finds a member's data behind its local header, whose offset only the central
// directory knows: opening the member makes libzip go there first.
std::optional<Span> Archive::MemberSpan(std::uint64_t index) {
    zip_stat_t st;
    if (zip_stat_index(m_zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_SIZE)) {
        return std::nullopt;
    }
    m_watching = true;
    m_lowest = kNowhere;
    // The two flags ask for the bytes as they are stored, so no password or decompressor is needed
    // to locate a member.
    zip_file_t* file = zip_fopen_index(m_zip, index, ZIP_FL_COMPRESSED | ZIP_FL_ENCRYPTED);
    m_watching = false;
    if (file == nullptr) {
        return std::nullopt;
    }
    zip_fclose(file);
    unsigned char header[kLocalHeader];
    if (m_lowest == kNowhere || !ReadAt(m_lowest, header, sizeof header)) {
        return std::nullopt;
    }
    // The local header has its own name and extra field lengths. A header at 1000 with 8 and 28
    // bytes of these puts the data at 1066; 500 packed bytes then end the span at 1566.
    const std::uint64_t data = m_lowest + kLocalHeader + Le(header + 26, 2) + Le(header + 28, 2);
    return Span{m_lowest, SaturatingAdd(data, st.comp_size)};
}

std::optional<Span> Archive::CentralDirectory() {
    // The comment is at most 65535 bytes long, so the end record begins within the last 65557
    // bytes.
    const std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_size, kEndRecord + 0xFFFF));
    std::unique_ptr<unsigned char[]> tail(new unsigned char[tailSize]);
    const std::uint64_t tailStart = m_size - tailSize;
    if (tailSize < kEndRecord || !ReadAt(tailStart, tail.get(), tailSize)) {
        return std::nullopt;
    }
    // The end record that the comment length places at the very end, else the last one whose
    // directory lies before it.
    std::optional<Span> last;
    // Starts one too high because the condition lowers `at` before the body runs; this way
    // position 0 is tried too.
    for (std::size_t at = tailSize - kEndRecord + 1; at-- > 0;) {
        const unsigned char* end = tail.get() + at;
        if (Le(end, 4) != 0x06054b50) {
            continue;
        }
        const std::uint64_t endOffset = tailStart + at;
        std::uint64_t size = Le(end + 12, 4);
        std::uint64_t offset = Le(end + 16, 4);
        unsigned char record[kZip64EndRecord];
        // A Zip64 locator directly before the end record points to a record with 64-bit values,
        // which replace the 32-bit ones. If that record cannot be read, the 32-bit values stand.
        if (at >= kZip64Locator && Le(end - kZip64Locator, 4) == 0x07064b50 &&
            ReadAt(Le(end - kZip64Locator + 8, 8), record, sizeof record) &&
            Le(record, 4) == 0x06064b50) {
            size = Le(record + 40, 8);
            offset = Le(record + 48, 8);
        }
        if (offset > endOffset || size > endOffset - offset) {
            continue;
        }
        const Span directory{offset, offset + size};
        if (at + kEndRecord + Le(end + 20, 2) == tailSize) {
            return directory;
        }
        if (!last) {
            last = directory;
        }
    }
    return last;
}

} // namespace zorunzip
