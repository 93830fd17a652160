/*
 * Reads HEADERS.DAT, whose sections give messages longer or better fields than their fixed header
 * records, and looks those fields up. HeadersFileLoad maps the file and has PartParser work
 * through pieces of it, on threads when it is large, each keeping copies of the wanted values.
 * Finish waits for them and merges the pieces into the packet's store, sorted by block, so it must
 * run after the message headers are known. FindLongHeader then searches that store by a header's
 * place in the message image, and LongFieldsOf picks the best source for each field and converts
 * it to code page 437.
 */
#include "packet/HeadersFile.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/TextUtil.h"
#include "packet/BodyKludges.h"
#include "packet/VotingFile.h"
#include "platform/Cp437.h"

#include <algorithm>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zor {

// A field while the file is read: offset and length in its part's text.
struct Span {
    // An offset and not a pointer, because the text it refers to moves as it grows.
    std::uint32_t m_at = 0;
    std::uint32_t m_length = 0;
};

// A block of -1 means that no section is being kept; its fields are then passed over.
struct PendingHeader {
    std::int32_t m_block = -1;
    Span m_to, m_sender, m_from, m_subject, m_messageId, m_inReplyTo;
    bool m_utf8 = false;
};

// The sections of one part of the file, each block's first only, with the kept values.
struct HeadersPart {
    // The spans in these headers count from the start of this part's m_text, so the two must stay
    // together until BuildStore has made views of them.
    std::vector<PendingHeader> m_headers;
    std::vector<char> m_text;
};

namespace {

// A real HEADERS.DAT takes a few hundred bytes a message; more than this is not read, so
// that a hostile file costs bounded memory and time.
constexpr std::size_t MinHeadersFileLimit = std::size_t{64} << 20;
// The limit grows with the message image: up to 16 MiB of messages it stays at 64 MiB, and 100 MiB
// of messages allow 400 MiB.
constexpr std::size_t HeadersBytesPerImageByte = 4;
// The file is parsed in parts side by side, each of at least this size.
constexpr std::size_t MinPart = std::size_t{4} << 20;
constexpr std::size_t MaxParts = 4;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view CapValue(std::string_view value) {
    return value.substr(0, MaxHeaderValue);
}

enum class Key { To, Sender, From, Subject, MessageId, InReplyTo, Utf8, Charset, Other };

// Also serves as the reader's filter, so a key has to be listed here before its value is read at
// all.
Key KeyOf(std::string_view key) {
    static constexpr std::pair<std::string_view, Key> Known[] = {
        {"To", Key::To},           {"Sender", Key::Sender},        {"From", Key::From},
        {"Subject", Key::Subject}, {"Message-ID", Key::MessageId}, {"In-Reply-To", Key::InReplyTo},
        {"Utf8", Key::Utf8},       {"X-FTN-CHRS", Key::Charset},
    };
    for (const auto& [name, kind] : Known) {
        if (EqualsNoCase(key, name)) {
            return kind;
        }
    }
    return Key::Other;
}

bool IsTrue(std::string_view value) {
    return EqualsNoCase(value, "true") || EqualsNoCase(value, "yes") || value == "1";
}

// Parses one part on its own, without touching the others, so that no locking is needed. It sees
// repeated sections only within its part; BuildStore deals with those that lie in different parts.
class PartParser {
public:
    PartParser(HeadersPart& result, std::int32_t blocks)
        : m_result(result), m_taken(std::size_t(std::max(blocks, 0)), false) {}

    void Parse(std::string_view text) {
        // Room for what a usual file keeps, so that the text is seldom moved as it grows.
        m_part.m_text.reserve(text.size() / 2);
        m_part.m_headers.reserve(text.size() / 256);
        HeaderFieldReader reader(text,
                                 [](std::string_view key) { return KeyOf(key) != Key::Other; });
        for (HeaderField field; reader.Next(field);) {
            // Compares where the section name lies in the text, not its letters, so two sections
            // of the same name in a row are still told apart. A section without a wanted field
            // never gets here and does not count as the first of its block.
            if (field.m_section.data() != m_section.data()) {
                StartSection(field.m_section);
            }
            if (m_pending.m_block >= 0) {
                Keep(field);
            }
        }
        // No further section follows to push out the last one.
        Flush();
        // Built apart and handed over at the end: the parts lie side by side in memory, and
        // growing them in place would have the threads fight over their cache lines.
        m_result = std::move(m_part);
    }

private:
    // The section before is stored first. One that names no usable block, or a block already
    // taken, leaves m_block at -1, and Parse drops its fields.
    void StartSection(std::string_view section) {
        Flush();
        m_section = section;
        const std::int32_t block = SectionBlock(section);
        // A repeated section would give one message two sets of fields: the first counts.
        if (block > 0 && std::size_t(block) < m_taken.size() && !m_taken[std::size_t(block)]) {
            m_taken[std::size_t(block)] = true;
            m_pending.m_block = block;
        }
    }

    void Flush() {
        if (m_pending.m_block >= 0) {
            m_part.m_headers.push_back(m_pending);
        }
        m_pending = PendingHeader{};
    }

    void Keep(const HeaderField& field) {
        switch (KeyOf(field.m_key)) {
        case Key::To:
            Store(m_pending.m_to, field.m_value);
            break;
        case Key::Sender:
            Store(m_pending.m_sender, field.m_value);
            break;
        case Key::From:
            Store(m_pending.m_from, field.m_value);
            break;
        case Key::Subject:
            Store(m_pending.m_subject, field.m_value);
            break;
        case Key::MessageId:
            Store(m_pending.m_messageId, field.m_value);
            break;
        case Key::InReplyTo:
            Store(m_pending.m_inReplyTo, field.m_value);
            break;
        case Key::Utf8:
            // Either key is enough, and a later "false" does not take back an earlier yes.
            m_pending.m_utf8 = m_pending.m_utf8 || IsTrue(field.m_value);
            break;
        case Key::Charset:
            m_pending.m_utf8 = m_pending.m_utf8 || StartsWithNoCase(field.m_value, "UTF-8");
            break;
        case Key::Other:
            break;
        }
    }

    // The first of a repeated key counts, as with sections.
    void Store(Span& span, std::string_view value) {
        // An empty value does not count as the first: "To:" followed by "To: Bob" keeps Bob.
        if (span.m_length != 0 || value.empty()) {
            return;
        }
        span.m_at = std::uint32_t(m_part.m_text.size());
        span.m_length = std::uint32_t(value.size());
        m_part.m_text.insert(m_part.m_text.end(), value.begin(), value.end());
    }

    HeadersPart& m_result;
    HeadersPart m_part;
    std::vector<bool> m_taken;
    std::string_view m_section;
    PendingHeader m_pending;
};

// Where the part that `from` would end at really ends: at the start of a section line, so
// that no section is split.
std::size_t PartEnd(std::string_view text, std::size_t from) {
    // In "[80]\nTo: A\n[100]\nTo: B" a start at 5 finds the line feed at 10 and returns 11, the
    // "[" of the second section. Without a further section the part runs to the end of the text.
    for (std::size_t at = from; at < text.size();) {
        const void* found = std::memchr(text.data() + at, '\n', text.size() - at);
        if (found == nullptr) {
            break;
        }
        at = std::size_t(static_cast<const char*>(found) - text.data()) + 1;
        if (at < text.size() && text[at] == '[') {
            return at;
        }
    }
    return text.size();
}

// Puts the parts' sections that name a loaded header into the store, the first in the file
// for each header, sorted by block.
void BuildStore(LongHeaderStore& store, std::vector<HeadersPart>& parts,
                const std::vector<bool>& headerBlocks) {
    std::vector<bool> taken(headerBlocks.size(), false);
    struct Kept {
        const PendingHeader* header;
        const char* base;
    };
    std::vector<Kept> kept;
    for (HeadersPart& part : parts) {
        // The text moves into the store before views of it are made, since the views in the long
        // headers need it for as long as they are used. The header pointers kept below still point
        // into `parts`, which must not change until the last loop is done.
        const char* base = store.m_texts.emplace_back(std::move(part.m_text)).data();
        for (const PendingHeader& header : part.m_headers) {
            const auto block = std::size_t(header.m_block);
            // Parts are visited in file order, so the first section of a block wins here too.
            // Sections for blocks where no loaded header starts are dropped.
            if (block < headerBlocks.size() && headerBlocks[block] && !taken[block]) {
                taken[block] = true;
                kept.push_back({&header, base});
            }
        }
    }
    const auto byBlock = [](const Kept& a, const Kept& b) {
        return a.header->m_block < b.header->m_block;
    };
    // FindLongHeader searches by halves and needs this order; a file already in block order is
    // spared the sort.
    if (!std::is_sorted(kept.begin(), kept.end(), byBlock)) {
        std::sort(kept.begin(), kept.end(), byBlock);
    }
    const auto view = [](Span span, const char* base) {
        return span.m_length == 0 ? std::string_view()
                                  : std::string_view(base + span.m_at, span.m_length);
    };
    store.m_blocks.reserve(kept.size());
    store.m_headers.reserve(kept.size());
    for (const auto& [p, base] : kept) {
        // The two lists run in step: the block at an index belongs to the long header at the same
        // index.
        store.m_blocks.push_back(p->m_block);
        // The name from Sender is taken when it has a value, else the one from From.
        store.m_headers.push_back(LongHeader{
            view(p->m_to, base), view(p->m_sender.m_length ? p->m_sender : p->m_from, base),
            view(p->m_subject, base), view(p->m_messageId, base), view(p->m_inReplyTo, base),
            p->m_utf8});
    }
}

std::string_view FirstGiven(std::string_view a, std::string_view b, std::string_view c) {
    return !a.empty() ? a : !b.empty() ? b : c;
}

// A long subject whose reply prefix the load cut from the header's ("Strip Re:") is shown
// without it too.
std::string_view MatchStrippedPrefix(std::string_view full, std::string_view stored) {
    // With "Hello wor" in the header and "Re: Hello world" here, the first test fails, the prefix
    // "Re: " is cut and "Hello world" is shown. A header that still has its "Re: " matches at once
    // and keeps it, and an empty header subject matches any text.
    if (full.starts_with(stored)) {
        return full;
    }
    for (const std::string_view prefix : {"Re: ", "Re:", "(R)"}) {
        if (StartsWithNoCase(full, prefix) && full.substr(prefix.size()).starts_with(stored)) {
            return full.substr(prefix.size());
        }
    }
    return full;
}

} // namespace

std::string_view HeaderFieldReader::NextLine() {
    const char* start = m_text.data() + m_at;
    const std::size_t left = m_text.size() - m_at;
    const void* end = std::memchr(start, '\n', left);
    const std::size_t length = end ? std::size_t(static_cast<const char*>(end) - start) : left;
    // A last line without a line feed moves the position exactly to the end of the text, which the
    // callers' tests against the size rely on.
    m_at += end ? length + 1 : length;
    std::string_view line(start, length);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

bool HeaderFieldReader::AtContinuation() const {
    return m_at < m_text.size() && IsBlank(m_text[m_at]);
}

bool HeaderFieldReader::Next(HeaderField& field) {
    while (m_at < m_text.size()) {
        const std::string_view line = NextLine();
        // Comments are passed over, and so are indented lines met here, which continue a line that
        // gave no field.
        if (line.empty() || IsBlank(line.front()) || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A section line without its "]" switches fields off until the next whole one, so that
            // they are not added to the section before.
            m_inSection = close != std::string_view::npos;
            m_section = m_inSection ? line.substr(1, close - 1) : std::string_view();
            continue;
        }
        // By hand: find_first_of searches the set once for every character.
        std::size_t separator = 0;
        // Stops at the first of the two signs, so later ones stay in the value: "Message-ID:
        // <a=b>" has the key "Message-ID".
        while (separator < line.size() && line[separator] != ':' && line[separator] != '=') {
            ++separator;
        }
        if (!m_inSection || separator == line.size()) {
            continue;
        }
        field.m_key = TrimLineBlanks(line.substr(0, separator));
        if (m_wanted != nullptr && !m_wanted(field.m_key)) {
            // The continuation lines go with their unwanted key, before any value is trimmed or
            // joined.
            while (AtContinuation()) {
                NextLine();
            }
            continue;
        }
        field.m_section = m_section;
        field.m_value = CapValue(TrimLineBlanks(line.substr(separator + 1)));
        if (AtContinuation()) {
            // An unfolded value is a view of the text itself. A folded one is joined in this
            // buffer, which the next folded field overwrites, so a caller has to copy the value
            // before it asks again.
            m_folded.assign(field.m_value);
            while (AtContinuation()) {
                const std::string_view more = TrimLineBlanks(NextLine());
                // Lines beyond the limit are still consumed but add nothing. With one character of
                // room left the blank fills it, and the append then takes 0 characters, so the
                // subtraction cannot go below zero.
                if (!more.empty() && m_folded.size() < MaxHeaderValue) {
                    if (!m_folded.empty()) {
                        m_folded += ' ';
                    }
                    m_folded.append(more.substr(0, MaxHeaderValue - m_folded.size()));
                }
            }
            field.m_value = CapValue(m_folded);
        }
        return true;
    }
    return false;
}

// The section name is the hexadecimal byte offset of the header in the message image. With blocks
// of 128 bytes "0x100" is byte 256 and gives block 2, while "0x90" is byte 144, not the start of a
// block, and gives -1.
std::int32_t SectionBlock(std::string_view section) {
    section = TrimLineBlanks(section);
    if (StartsWithNoCase(section, "0x")) {
        section.remove_prefix(2);
    }
    // Eight hexadecimal digits just fill 32 bits, so the sum below cannot overflow.
    if (section.empty() || section.size() > 8) {
        return -1;
    }
    std::uint32_t offset = 0;
    for (const char c : section) {
        // Setting this bit makes a capital letter small: 'A' (0x41) becomes 'a' (0x61).
        const char lower = char(c | 0x20);
        const int digit = c >= '0' && c <= '9'           ? c - '0'
                          : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10
                                                         : -1;
        if (digit < 0) {
            return -1;
        }
        offset = offset * 16 + std::uint32_t(digit);
    }
    if (offset % BlockSize != 0 || offset / BlockSize > MaxImageBlocks) {
        return -1;
    }
    return std::int32_t(offset / BlockSize);
}

HeadersFileLoad::HeadersFileLoad() = default;

// The threads read the mapping, so they must have ended before it goes.
HeadersFileLoad::~HeadersFileLoad() {
    Join();
    Unmap();
}

// Clearing the list lets both Finish and the destructor call this.
void HeadersFileLoad::Join() {
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
}

void HeadersFileLoad::Unmap() {
    if (m_mapped != nullptr) {
        ::munmap(m_mapped, m_mappedSize);
        m_mapped = nullptr;
    }
}

void HeadersFileLoad::Start(const std::string& dir, std::size_t imageBytes) {
    const std::string path = FindPacketFile(dir, "HEADERS.DAT");
    std::string reason;
    const int fd = path.empty() ? -1 : OpenRegularFile(path, reason);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    const std::size_t limit = std::max(MinHeadersFileLimit, imageBytes * HeadersBytesPerImageByte);
    if (::fstat(fd, &st) == 0) {
        m_mappedSize = std::min(std::size_t(st.st_size), limit);
        // A mapping of length 0 is an error to mmap, so an empty file is not mapped; it still
        // counts as present below.
        void* mapped = m_mappedSize == 0
                           ? MAP_FAILED
                           : ::mmap(nullptr, m_mappedSize, PROT_READ, MAP_PRIVATE, fd, 0);
        m_mapped = mapped == MAP_FAILED ? nullptr : mapped;
        m_present = m_mapped != nullptr || m_mappedSize == 0;
    }
    ::close(fd);
    // The mapping stays valid although the descriptor is closed.
    if (m_mapped != nullptr) {
        StartText(std::string_view(static_cast<const char*>(m_mapped), m_mappedSize), imageBytes);
    }
}

// `text` is not copied: it has to stay in place until Finish or the destructor has joined the
// threads.
void HeadersFileLoad::StartText(std::string_view text, std::size_t imageBytes) {
    m_present = true;
    const auto blocks = std::int32_t(std::min(imageBytes / BlockSize, MaxImageBlocks));
    // A 10 MiB text on 8 cores gives min(8, 4) = 4, held to 10 / 4 + 1 = 3 parts. A core count
    // reported as 0 is raised to 1.
    const std::size_t parts = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), MaxParts), 1,
        text.size() / MinPart + 1);
    // Sized before the first thread starts, since each one holds a reference to its element.
    m_parts.resize(parts);
    std::size_t from = 0;
    for (std::size_t i = 0; i < parts; ++i) {
        // A long section can carry a part past the planned end of the next. With 12 MiB in 4
        // parts, a first part that runs to 7 MiB makes the second search from there and not from 6
        // MiB.
        const std::size_t end = i + 1 == parts
                                    ? text.size()
                                    : PartEnd(text, std::max(from, text.size() / parts * (i + 1)));
        const std::string_view piece = text.substr(from, end - from);
        // The index and the piece are captured by value, as both change or end with the loop's
        // turn while the thread still runs.
        const auto parse = [this, i, piece, blocks] {
            PartParser(m_parts[i], blocks).Parse(piece);
        };
        from = end;
        if (text.size() < MinPart) {
            parse(); // a small file costs less than a thread
            break;
        }
        try {
            m_threads.emplace_back(parse);
        } catch (const std::system_error&) {
            // When no thread can be had the part is parsed here, so the result is the same, only
            // later.
            parse();
        }
    }
}

// Joining comes first, because the parts are complete only then. The packet's m_headerBlocks must
// already be filled, or BuildStore drops the sections.
int HeadersFileLoad::Finish(Packet& packet) {
    Join();
    packet.m_longHeaders = LongHeaderStore{};
    packet.m_longHeaders.m_present = m_present;
    BuildStore(packet.m_longHeaders, m_parts, packet.m_headerBlocks);
    m_parts.clear();
    // The store holds copies of the values, so nothing points into the mapping any more.
    Unmap();
    return m_present ? 1 : 0;
}

void LoadHeadersText(Packet& packet, std::string_view text) {
    HeadersFileLoad load;
    load.StartText(text, packet.m_messages.size());
    load.Finish(packet);
}

int ReadHeadersFileIn(Packet& packet, const std::string& dir) {
    HeadersFileLoad load;
    load.Start(dir, packet.m_messages.size());
    return load.Finish(packet);
}

const LongHeader* FindLongHeader(const Packet& packet, const MessageHeader& header) {
    const char* at = reinterpret_cast<const char*>(&header);
    const char* image = packet.m_messages.data();
    // The lookup goes by address: a copy of a header outside the packet's message image has no
    // block and finds nothing.
    if (at < image || at >= image + packet.m_messages.size()) {
        return nullptr;
    }
    const auto block = std::int32_t(std::size_t(at - image) / BlockSize);
    const std::vector<std::int32_t>& blocks = packet.m_longHeaders.m_blocks;
    const auto found = std::lower_bound(blocks.begin(), blocks.end(), block);
    if (found == blocks.end() || *found != block) {
        return nullptr;
    }
    return &packet.m_longHeaders.m_headers[std::size_t(found - blocks.begin())];
}

LongFields GetLongFields(const Packet& packet, const MessageHeader& header) {
    return LongFieldsOf(FindLongHeader(packet, header), header, GetMessageText(packet, header),
                        PollSubject(packet, header));
}

LongFields LongFieldsOf(const LongHeader* found, const MessageHeader& header, std::string_view text,
                        std::string_view pollSubject) {
    // Stands in for a message without a section, so that every field falls through to the next
    // source without a test for null.
    static const LongHeader none;
    const LongHeader& file = found != nullptr ? *found : none;
    const BodyKludges kludges = ReadBodyKludges(text, file.m_utf8);
    const bool utf8 = file.m_utf8 || kludges.m_utf8;
    // Checked field by field: one that is not valid UTF-8 is shown as it stands, even when the
    // message is marked as UTF-8.
    const auto shown = [utf8](std::string_view field) {
        return utf8 && IsUtf8(field) ? Utf8ToCp437(field) : std::string(field);
    };
    const std::string_view subject = FieldText(header.m_subject);
    // The header's own subject is left out here because MatchStrippedPrefix needs it to compare
    // with; it is shown only when none of these three has text.
    const std::string_view longSubject = FirstGiven(file.m_subject, kludges.m_subject, pollSubject);
    return LongFields{
        shown(FirstGiven(file.m_to, kludges.m_to, FieldText(header.m_to))),
        shown(FirstGiven(file.m_from, kludges.m_from, FieldText(header.m_from))),
        shown(longSubject.empty() ? subject : MatchStrippedPrefix(longSubject, subject))};
}

} // namespace zor
