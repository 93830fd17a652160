#include "packet/HeadersFile.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "packet/BodyKludges.h"
#include "platform/Cp437.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <strings.h>

namespace zor {

namespace {

// A real HEADERS.DAT takes a few hundred bytes a message; more than this is not read, so
// that a hostile file costs bounded memory and time.
constexpr std::size_t MinHeadersFileLimit = std::size_t{64} << 20;
constexpr std::size_t HeadersBytesPerMessage = 4096;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool StartsNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && EqualsNoCase(text.substr(0, start.size()), start);
}

std::string_view CapValue(std::string_view value) {
    return value.substr(0, MaxHeaderValue);
}

enum class Key { To, Sender, From, Subject, MessageId, InReplyTo, Utf8, Charset, Other };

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

// A field while the file is read: offset and length in the store's text.
struct Span {
    std::uint32_t m_at = 0;
    std::uint32_t m_length = 0;
};

struct PendingHeader {
    std::int32_t m_block = -1;
    Span m_to, m_sender, m_from, m_subject, m_messageId, m_inReplyTo;
    bool m_utf8 = false;
};

class StoreBuilder {
public:
    StoreBuilder(LongHeaderStore& store, const std::vector<bool>& headerBlocks)
        : m_store(store), m_headerBlocks(headerBlocks), m_taken(headerBlocks.size(), false) {}

    void Take(const HeaderField& field) {
        if (field.m_section.data() != m_section.data() || field.m_section != m_section) {
            StartSection(field.m_section);
        }
        if (m_pending.m_block >= 0) {
            Keep(field);
        }
    }

    void Finish() {
        Flush();
        std::vector<std::size_t> order(m_headers.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return m_headers[a].m_block < m_headers[b].m_block;
        });
        m_store.m_blocks.reserve(order.size());
        m_store.m_headers.reserve(order.size());
        for (const std::size_t i : order) {
            const PendingHeader& p = m_headers[i];
            m_store.m_blocks.push_back(p.m_block);
            m_store.m_headers.push_back(
                LongHeader{View(p.m_to), View(p.m_sender.m_length ? p.m_sender : p.m_from),
                           View(p.m_subject), View(p.m_messageId), View(p.m_inReplyTo), p.m_utf8});
        }
    }

private:
    void StartSection(std::string_view section) {
        Flush();
        m_section = section;
        const std::int32_t block = SectionBlock(section);
        const bool usable = block > 0 && std::size_t(block) < m_headerBlocks.size() &&
                            m_headerBlocks[std::size_t(block)] && !m_taken[std::size_t(block)];
        m_pending = PendingHeader{};
        if (usable) {
            // A repeated section would give one message two sets of fields: the first counts.
            m_taken[std::size_t(block)] = true;
            m_pending.m_block = block;
        }
    }

    void Flush() {
        if (m_pending.m_block >= 0) {
            m_headers.push_back(m_pending);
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
            m_pending.m_utf8 = m_pending.m_utf8 || IsTrue(field.m_value);
            break;
        case Key::Charset:
            m_pending.m_utf8 = m_pending.m_utf8 || StartsNoCase(field.m_value, "UTF-8");
            break;
        case Key::Other:
            break;
        }
    }

    // The first of a repeated key counts, as with sections.
    void Store(Span& span, std::string_view value) {
        if (span.m_length != 0 || value.empty()) {
            return;
        }
        span.m_at = std::uint32_t(m_store.m_text.size());
        span.m_length = std::uint32_t(value.size());
        m_store.m_text.insert(m_store.m_text.end(), value.begin(), value.end());
    }

    std::string_view View(Span span) const {
        return span.m_length == 0
                   ? std::string_view()
                   : std::string_view(m_store.m_text.data() + span.m_at, span.m_length);
    }

    LongHeaderStore& m_store;
    const std::vector<bool>& m_headerBlocks;
    std::vector<bool> m_taken;
    std::string_view m_section;
    PendingHeader m_pending;
    std::vector<PendingHeader> m_headers;
};

std::string_view FirstGiven(std::string_view a, std::string_view b, std::string_view c) {
    return !a.empty() ? a : !b.empty() ? b : c;
}

// A long subject whose reply prefix the load cut from the header's ("Strip Re:") is shown
// without it too.
std::string_view MatchStrippedPrefix(std::string_view full, std::string_view stored) {
    if (full.starts_with(stored)) {
        return full;
    }
    for (const std::string_view prefix : {"Re: ", "Re:", "(R)"}) {
        if (StartsNoCase(full, prefix) && full.substr(prefix.size()).starts_with(stored)) {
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
        if (line.empty() || IsBlank(line.front()) || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            m_inSection = close != std::string_view::npos;
            m_section = m_inSection ? line.substr(1, close - 1) : std::string_view();
            continue;
        }
        const std::size_t separator = line.find_first_of(":=");
        if (!m_inSection || separator == std::string_view::npos) {
            continue;
        }
        field.m_section = m_section;
        field.m_key = TrimBlanks(line.substr(0, separator));
        field.m_value = CapValue(TrimBlanks(line.substr(separator + 1)));
        if (AtContinuation()) {
            m_folded.assign(field.m_value);
            while (AtContinuation()) {
                const std::string_view more = TrimBlanks(NextLine());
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

std::int32_t SectionBlock(std::string_view section) {
    section = TrimBlanks(section);
    if (StartsNoCase(section, "0x")) {
        section.remove_prefix(2);
    }
    if (section.empty() || section.size() > 8) {
        return -1;
    }
    std::uint32_t offset = 0;
    for (const char c : section) {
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

void LoadHeadersText(Packet& packet, std::string_view text) {
    packet.m_longHeaders = LongHeaderStore{};
    packet.m_longHeaders.m_present = true;
    StoreBuilder builder(packet.m_longHeaders, packet.m_headerBlocks);
    HeaderFieldReader reader(text);
    for (HeaderField field; reader.Next(field);) {
        builder.Take(field);
    }
    builder.Finish();
}

int ReadHeadersFileIn(Packet& packet, const std::string& dir) {
    packet.m_longHeaders = LongHeaderStore{};
    const std::string path = FindPacketFile(dir, "HEADERS.DAT");
    std::vector<char> data;
    const std::size_t limit =
        std::max(MinHeadersFileLimit, std::size_t(packet.m_messageCount) * HeadersBytesPerMessage);
    if (path.empty() || ReadWholeFile(path, false, data, limit) != 0) {
        return 0;
    }
    LoadHeadersText(packet, std::string_view(data.data(), data.size()));
    return 1;
}

const LongHeader* FindLongHeader(const Packet& packet, const MessageHeader& header) {
    const char* at = reinterpret_cast<const char*>(&header);
    const char* image = packet.m_messages.data();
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
    return LongFieldsOf(FindLongHeader(packet, header), header, GetMessageText(packet, header));
}

LongFields LongFieldsOf(const LongHeader* found, const MessageHeader& header,
                        std::string_view text) {
    static const LongHeader none;
    const LongHeader& file = found != nullptr ? *found : none;
    const BodyKludges kludges = ReadBodyKludges(text);
    const bool utf8 = file.m_utf8 || kludges.m_utf8;
    const auto shown = [utf8](std::string_view field) {
        return utf8 && IsUtf8(field) ? Utf8ToCp437(field) : std::string(field);
    };
    const std::string_view subject = FieldText(header.m_subject);
    const std::string_view longSubject = FirstGiven(file.m_subject, kludges.m_subject, {});
    return LongFields{
        shown(FirstGiven(file.m_to, kludges.m_to, FieldText(header.m_to))),
        shown(FirstGiven(file.m_from, kludges.m_from, FieldText(header.m_from))),
        shown(longSubject.empty() ? subject : MatchStrippedPrefix(longSubject, subject))};
}

} // namespace zor
