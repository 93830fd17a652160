// A ZIP archive that libzip reads through a source of our own, over a file or over bytes in
// memory. The source also tells where libzip finds a member, so that members sharing bytes
// (a zip bomb) can be refused before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <zip.h>

namespace zorunzip {

// A range of the archive's bytes, [begin, end).
struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

class Archive {
public:
    // The archive in the file `fd`, which stays open and the caller's, or in memory, which
    // must outlive the archive. Null, with libzip's error code in `zipError`, when it cannot
    // be opened.
    static std::unique_ptr<Archive> OpenFile(int fd, std::uint64_t size, int& zipError);
    static std::unique_ptr<Archive> OpenBuffer(const void* data, std::size_t size, int& zipError);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    zip_t* Zip() const { return m_zip; }
    std::uint64_t Size() const { return m_size; }

    // Member `index`'s local header and data, where libzip reads them. Nothing when libzip
    // cannot open the member.
    std::optional<Span> MemberSpan(std::uint64_t index);
    // The central directory as the end record names it; nothing when no end record fits.
    std::optional<Span> CentralDirectory();

private:
    Archive(int fd, const unsigned char* data, std::uint64_t size);
    bool Open(int& zipError);
    // Exactly `size` bytes at `offset`; false when the archive does not hold them. Small
    // reads of a file go through a window of the file that is read ahead.
    bool ReadAt(std::uint64_t offset, void* into, std::size_t size);
    bool ReadFile(std::uint64_t offset, void* into, std::size_t size) const;
    static zip_int64_t Serve(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);

    int m_fd;
    const unsigned char* m_data;
    std::uint64_t m_size;
    zip_t* m_zip = nullptr;
    std::uint64_t m_position = 0;
    std::unique_ptr<unsigned char[]> m_window;
    std::uint64_t m_windowStart = 0;
    std::size_t m_windowSize = 0;
    // While a member is opened to find it: the lowest offset libzip seeks to or reads from.
    bool m_watching = false;
    std::uint64_t m_lowest = 0;
    zip_error_t m_error;
};

} // namespace zorunzip
