/*
 * Reads a door's TOREADER.EXT into the packet: AREA lines mark conferences as subscribed, an ALIAS
 * line gives the user's alias, and other lines are skipped. ReadToReaderFileIn loads the file and
 * hands its text to ParseToReaderText, which takes it line by line and word by word. The packet's
 * conferences must be loaded first, since AREA lines are matched against their numbers.
 */
#include "packet/ToReaderFile.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/TextUtil.h"
#include "packet/QwkText.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

namespace zor {

namespace {

// A door's file of a few lines; more is no TOREADER.EXT.
constexpr std::size_t MaxToReaderFile = std::size_t{1} << 20;
constexpr std::size_t MaxAlias = 64;

// Cuts the word off the front of `line`, so successive calls walk along it; at the end of the line
// the word is empty.
std::string_view NextWord(std::string_view& line) {
    const std::size_t start = std::min(line.find_first_not_of(" \t"), line.size());
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

bool IsWord(std::string_view word, const char* name) {
    return word.size() == std::strlen(name) && strncasecmp(word.data(), name, word.size()) == 0;
}

// The packet conferences by number, for looking up each AREA line: a door lists every area
// of the board, and packets hold tens of thousands.
class ConferencesByNumber {
public:
    explicit ConferencesByNumber(const Packet& packet) {
        for (std::size_t c = FirstPacketConference; c < packet.m_conferences.size(); ++c) {
            m_entries.emplace_back(packet.m_conferences[c].m_number, c);
        }
        // Find's binary search needs this order; pairs with the same number end up side by side,
        // so one range covers them.
        std::sort(m_entries.begin(), m_entries.end());
    }
    // Every table index whose conference has `number` (a broken CONTROL.DAT repeats some).
    auto Find(std::uint16_t number) const {
        return std::equal_range(m_entries.begin(), m_entries.end(), number, ByNumber{});
    }

private:
    using Entry = std::pair<std::uint16_t, std::size_t>;
    // equal_range compares an entry with the number and the number with an entry, so both argument
    // orders are needed.
    struct ByNumber {
        bool operator()(const Entry& e, std::uint16_t n) const { return e.first < n; }
        bool operator()(std::uint16_t n, const Entry& e) const { return n < e.first; }
    };
    std::vector<Entry> m_entries;
};

void MarkArea(Packet& packet, const ConferencesByNumber& conferences, std::string_view line) {
    const std::string_view word = NextWord(line);
    std::size_t at = 0;
    std::int32_t number = -1;
    const std::string_view flags = NextWord(line);
    // The whole word must be a number that fits 16 bits, or the cast below would wrap: 65537 would
    // mark conference 1. The flags need one of the lower-case letters a, p or g, so "AREA 12 a"
    // marks conference 12 and "AREA 12" nothing.
    if (!ScanDecimal(word, at, number) || at != word.size() || number < 0 || number > 0xFFFF ||
        flags.find_first_of("apg") == std::string_view::npos) {
        return;
    }
    const auto [first, last] = conferences.Find(std::uint16_t(number));
    for (auto it = first; it != last; ++it) {
        packet.m_conferences[it->second].m_subscribed = true;
    }
}

} // namespace

void ParseToReaderText(Packet& packet, std::string_view text) {
    packet.m_toReader = ToReaderInfo{};
    packet.m_toReader.m_present = true;
    const ConferencesByNumber conferences(packet);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // The last line may lack its newline; the clamp then leaves the text empty and ends the
        // loop.
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::string_view word = NextWord(line);
        if (IsWord(word, "AREA")) {
            MarkArea(packet, conferences, line);
        } else if (IsWord(word, "ALIAS") && packet.m_toReader.m_alias.empty()) {
            // The alias is the rest of the line, spaces inside it included. The first one that is
            // not empty wins.
            std::string alias(line.substr(std::min(line.find_first_not_of(" \t"), line.size())));
            TrimTrailingControl(alias);
            packet.m_toReader.m_alias = alias.substr(0, MaxAlias);
        }
    }
}

int ReadToReaderFileIn(Packet& packet, const std::string& dir) {
    // Cleared before the search, so a packet without a readable file keeps nothing from an earlier
    // read.
    packet.m_toReader = ToReaderInfo{};
    std::vector<char> data;
    const std::string path = FindPacketFile(dir, "TOREADER.EXT");
    if (path.empty() || ReadWholeFile(path, false, data, MaxToReaderFile) != 0) {
        return 0;
    }
    ParseToReaderText(packet, std::string_view(data.data(), data.size()));
    return 1;
}

bool SupportsLongFields(const Packet& packet) {
    return packet.m_longHeaders.m_present || packet.m_toReader.m_present;
}

} // namespace zor
