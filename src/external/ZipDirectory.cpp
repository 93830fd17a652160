/*
 * Finds how large a named member of a ZIP archive is said to be once unpacked, from the archive's
 * directory alone. The end record is looked for backwards from the end of the file; it, or its
 * ZIP64 form, gives the place of the directory, whose entries are then walked in order and their
 * names compared. Reads go by absolute offset on one descriptor, so the steps share no file
 * position. A record that does not check out ends the walk, and what was found before it still
 * counts.
 */
#include "external/ZipDirectory.h"

#include "core/Paths.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zor {

namespace {

// The fixed parts of the records read here, as the ZIP format lays them out (little-endian).
constexpr std::uint32_t EndSignature = 0x06054b50;      // end of central directory
constexpr std::uint32_t Zip64EndSignature = 0x06064b50; // ZIP64 end of central directory
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t EntrySignature = 0x02014b50; // central directory entry
constexpr std::size_t EndSize = 22, Zip64LocatorSize = 20, Zip64EndSize = 56, EntrySize = 46;
// The end record may be followed by a comment whose length is a 16-bit field, so the record starts
// at most 22 + 65535 = 65557 bytes before the end of the file.
constexpr std::size_t MaxComment = 0xFFFF;
// A packet's directory is a few KB; more is not worth reading before the unpacker runs.
constexpr std::uint64_t MaxDirectory = std::uint64_t{16} << 20;

// Goes from the last byte down, since the last one weighs most: the bytes 50 4b 05 06 give
// 0x06054b50.
std::uint64_t Little(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes; i-- > 0;) {
        value = value << 8 | at[i];
    }
    return value;
}

// A short read counts as a failure, so a record that would reach past the end of the file is
// refused.
bool ReadAt(int fd, std::uint64_t offset, std::size_t size, std::vector<unsigned char>& into) {
    into.resize(size);
    return ::pread(fd, into.data(), size, off_t(offset)) == ssize_t(size);
}

struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Where the central directory lies, from the end record (or its ZIP64 form).
std::optional<Directory> FindDirectory(int fd, std::uint64_t fileSize) {
    const std::uint64_t tail = std::min<std::uint64_t>(fileSize, EndSize + MaxComment);
    std::vector<unsigned char> bytes;
    if (tail < EndSize || !ReadAt(fd, fileSize - tail, std::size_t(tail), bytes)) {
        return std::nullopt;
    }
    // Starts at the last place where a whole record fits and goes down to 0; a file of exactly 22
    // bytes is tried at 0 alone.
    for (std::size_t at = bytes.size() - EndSize + 1; at-- > 0;) {
        const unsigned char* end = bytes.data() + at;
        if (Little(end, 4) != EndSignature) {
            continue;
        }
        // The record holds the size before the offset, the reverse of the fields of Directory.
        Directory directory{Little(end + 16, 4), Little(end + 12, 4)};
        const std::uint64_t endOffset = fileSize - tail + at;
        std::vector<unsigned char> zip64;
        // A field of 0xFFFFFFFF says that the real value is in the ZIP64 record, reached through
        // the locator right before the end record. When that fails the 32-bit values stay, and a
        // size of 0xFFFFFFFF is then refused by the caller as over MaxDirectory.
        if ((directory.offset == 0xFFFFFFFF || directory.size == 0xFFFFFFFF) &&
            endOffset >= Zip64LocatorSize &&
            ReadAt(fd, endOffset - Zip64LocatorSize, Zip64LocatorSize, zip64) &&
            Little(zip64.data(), 4) == Zip64LocatorSignature &&
            ReadAt(fd, Little(zip64.data() + 8, 8), Zip64EndSize, zip64) &&
            Little(zip64.data(), 4) == Zip64EndSignature) {
            directory = {Little(zip64.data() + 48, 8), Little(zip64.data() + 40, 8)};
        }
        return directory;
    }
    return std::nullopt;
}

// The uncompressed size of an entry: its 32-bit field, or the ZIP64 extra field's first
// value when the field holds 0xFFFFFFFF.
std::uint64_t EntrySize32Or64(const unsigned char* entry, const unsigned char* extra,
                              std::size_t extraLength) {
    const std::uint64_t size = Little(entry + 24, 4);
    if (size != 0xFFFFFFFF) {
        return size;
    }
    // Each extra block is a 2-byte id, a 2-byte length and the data, so a block with 5 bytes of
    // data moves `at` on by 9.
    for (std::size_t at = 0; at + 4 <= extraLength;) {
        const std::uint64_t id = Little(extra + at, 2);
        const std::size_t length = std::size_t(Little(extra + at + 2, 2));
        if (id == 0x0001 && length >= 8 && at + 4 + 8 <= extraLength) {
            return Little(extra + at + 4, 8);
        }
        at += 4 + length;
    }
    return size;
}

std::string_view BaseName(std::string_view name) {
    // Both kinds of slash end a folder. A name that ends in one has an empty base name.
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

} // namespace

std::optional<std::uint64_t> LargestZipMember(const std::string& path, std::string_view baseName) {
    std::string reason;
    const int fd = OpenRegularFile(path, reason);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> largest;
    struct stat info {};
    std::vector<unsigned char> bytes;
    const std::optional<Directory> directory =
        ::fstat(fd, &info) == 0 ? FindDirectory(fd, std::uint64_t(info.st_size)) : std::nullopt;
    // The size is checked before ReadAt makes a buffer of that size.
    if (directory && directory->size <= MaxDirectory &&
        ReadAt(fd, directory->offset, std::size_t(directory->size), bytes)) {
        for (std::size_t at = 0; at + EntrySize <= bytes.size();) {
            const unsigned char* entry = bytes.data() + at;
            if (Little(entry, 4) != EntrySignature) {
                break;
            }
            const auto nameLength = std::size_t(Little(entry + 28, 2));
            const auto extraLength = std::size_t(Little(entry + 30, 2));
            const auto commentLength = std::size_t(Little(entry + 32, 2));
            // Name and extra field must lie inside the buffer because they are read; the comment
            // is only skipped, and the loop's condition catches one that runs past the end.
            if (at + EntrySize + nameLength + extraLength > bytes.size()) {
                break;
            }
            const std::string_view name(reinterpret_cast<const char*>(entry + EntrySize),
                                        nameLength);
            const std::string_view base = BaseName(name);
            // The views have no terminator, so the lengths must agree before the bytes are
            // compared.
            if (base.size() == baseName.size() &&
                strncasecmp(base.data(), baseName.data(), base.size()) == 0) {
                const std::uint64_t size =
                    EntrySize32Or64(entry, entry + EntrySize + nameLength, extraLength);
                // With the name there twice, at 100 and 5000 bytes, the result is 5000. A match of
                // size 0 still gives a value, unlike no match.
                largest = std::max(largest.value_or(0), size);
            }
            at += EntrySize + nameLength + extraLength + commentLength;
        }
    }
    ::close(fd);
    return largest;
}

} // namespace zor
