// Writes small ZIP archives byte by byte for the zorunzip tests and its fuzz seeds: stored,
// deflated or any other method's ready bytes, ZIP64 fields, data descriptors, sizes or
// CRCs that lie, and members that share the bytes of another (a zip bomb's way).
#pragma once

#include <cstdint>
#include <libdeflate.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zor::test {

struct ZipMember {
    ZipMember(std::string name_, std::string data_, std::uint16_t method_ = 0,
              std::string packed_ = {}, std::uint16_t flags_ = 0, std::uint8_t host_ = 3)
        : name(std::move(name_)), data(std::move(data_)), method(method_),
          packed(std::move(packed_)), flags(flags_), host(host_) {}

    std::string name;
    std::string data;         // the uncompressed bytes
    std::uint16_t method = 0; // 0 stored, 8 deflated, else `packed` is used as is
    std::string packed;       // compressed bytes to use as they are, for any method
    std::uint16_t flags = 0;  // bit 11: UTF-8 name; bit 3 is set by `descriptor`
    std::uint8_t host = 3;    // "version made by" host: 0 FAT, 3 Unix
    std::uint32_t external = 0100644u << 16;
    bool zip64 = false;                // sizes and offset in a ZIP64 extra field
    bool descriptor = false;           // local header without CRC and sizes, data descriptor after
    std::optional<std::uint64_t> size; // the stored uncompressed size, when it lies
    std::optional<std::uint64_t> packedSize; // the stored compressed size, when it lies
    std::optional<std::uint32_t> crc;        // the stored CRC, when it lies
    // The central directory sends this member to the local header of the member of that
    // index, before it; it has no bytes of its own.
    std::optional<std::size_t> sharesHeaderOf;
};

inline void Put16(std::string& out, std::uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void Put64(std::string& out, std::uint64_t v) {
    Put32(out, std::uint32_t(v));
    Put32(out, std::uint32_t(v >> 32));
}

inline std::string Deflate(const std::string& data) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(9);
    std::string out(libdeflate_deflate_compress_bound(c, data.size()), '\0');
    out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

inline std::string ZipBytes(const std::vector<ZipMember>& members, bool zip64End = false) {
    std::string out, central;
    std::vector<std::uint64_t> offsets;
    for (const ZipMember& m : members) {
        const std::string packed = !m.packed.empty() ? m.packed
                                   : m.method == 0   ? m.data
                                   : m.method == 8   ? Deflate(m.data)
                                                     : m.packed;
        const std::uint32_t crc = m.crc.value_or(libdeflate_crc32(0, m.data.data(), m.data.size()));
        const std::uint64_t size = m.size.value_or(m.data.size());
        const std::uint64_t packedSize = m.packedSize.value_or(packed.size());
        const std::uint16_t flags = std::uint16_t(m.flags | (m.descriptor ? 8 : 0));
        const std::uint64_t offset = m.sharesHeaderOf ? offsets[*m.sharesHeaderOf] : out.size();
        offsets.push_back(offset);
        std::string extra;
        if (m.zip64) {
            Put16(extra, 1);
            Put16(extra, 24);
            Put64(extra, size);
            Put64(extra, packedSize);
            Put64(extra, offset);
        }
        const std::uint16_t version = m.zip64 ? 45 : 20;
        const auto header = [&](std::string& to, bool local) {
            Put16(to, version);
            Put16(to, flags);
            Put16(to, m.method);
            Put16(to, 0);      // time
            Put16(to, 0x5821); // date: 2024-01-01
            const bool blank = local && m.descriptor;
            Put32(to, blank ? 0 : crc);
            Put32(to, blank ? 0 : m.zip64 ? 0xFFFFFFFFu : std::uint32_t(packedSize));
            Put32(to, blank ? 0 : m.zip64 ? 0xFFFFFFFFu : std::uint32_t(size));
            Put16(to, std::uint16_t(m.name.size()));
            Put16(to, std::uint16_t(local && m.zip64 ? 20 : extra.size()));
        };
        if (!m.sharesHeaderOf) {
            Put32(out, 0x04034b50);
            header(out, true);
            out += m.name;
            if (m.zip64) {
                out += extra.substr(0, 4 + 16);
                out[out.size() - 18] = 16; // the local field holds the two sizes only
            }
            out += packed;
            if (m.descriptor) {
                Put32(out, 0x08074b50);
                Put32(out, crc);
                if (m.zip64) {
                    Put64(out, packedSize);
                    Put64(out, size);
                } else {
                    Put32(out, std::uint32_t(packedSize));
                    Put32(out, std::uint32_t(size));
                }
            }
        }
        Put32(central, 0x02014b50);
        Put16(central, std::uint16_t(m.host << 8 | 30));
        header(central, false);
        Put16(central, 0); // comment
        Put16(central, 0); // disk
        Put16(central, 0); // internal attributes
        Put32(central, m.external);
        Put32(central, m.zip64 ? 0xFFFFFFFFu : std::uint32_t(offset));
        central += m.name;
        central += extra;
    }
    const std::uint64_t centralOffset = out.size();
    out += central;
    if (zip64End) {
        const std::uint64_t endOffset = out.size();
        Put32(out, 0x06064b50);
        Put64(out, 44);
        Put16(out, 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, members.size());
        Put64(out, members.size());
        Put64(out, central.size());
        Put64(out, centralOffset);
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, endOffset);
        Put32(out, 1);
    }
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, zip64End ? 0xFFFF : std::uint16_t(members.size()));
    Put16(out, zip64End ? 0xFFFF : std::uint16_t(members.size()));
    Put32(out, zip64End ? 0xFFFFFFFFu : std::uint32_t(central.size()));
    Put32(out, zip64End ? 0xFFFFFFFFu : std::uint32_t(centralOffset));
    Put16(out, 0);
    return out;
}

// An imploded (method 6) member of literals only: 4K window, two Shannon-Fano trees (lengths
// and distances, 64 codes of 6 bits each), then a 1 bit and the 8 bits of each byte.
inline std::string Implode(const std::string& data) {
    std::string out;
    for (int tree = 0; tree < 2; ++tree) {
        out += "\x03\xF5\xF5\xF5\xF5";
    }
    unsigned bits = 0;
    int count = 0;
    const auto put = [&](unsigned bit) {
        bits |= bit << count;
        if (++count == 8) {
            out += char(bits);
            bits = 0;
            count = 0;
        }
    };
    for (unsigned char c : data) {
        put(1);
        for (int i = 0; i < 8; ++i) {
            put((c >> i) & 1);
        }
    }
    if (count != 0) {
        out += char(bits);
    }
    return out;
}

// A raw deflate stream of 1 + 258 * `matches` zero bytes, made without compressing them: a
// block of fixed codes holding a literal 0, then matches of 258 bytes at distance 1.
inline std::string DeflatedZeros(std::uint64_t matches) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    // Header fields go in from their low bit, Huffman codes from their high bit.
    const auto put = [&](unsigned value, int n, bool code) {
        for (int i = 0; i < n; ++i) {
            bits |= ((code ? value >> (n - 1 - i) : value >> i) & 1) << count;
            if (++count == 8) {
                out += char(bits);
                bits = 0;
                count = 0;
            }
        }
    };
    put(1, 1, false);   // the final block
    put(1, 2, false);   // of fixed codes
    put(0x30, 8, true); // literal 0
    for (std::uint64_t i = 0; i < matches; ++i) {
        put(0xC5, 8, true); // length 258
        put(0, 5, true);    // distance 1
    }
    put(0, 7, true); // end of block
    if (count != 0) {
        out += char(bits);
    }
    return out;
}

} // namespace zor::test
