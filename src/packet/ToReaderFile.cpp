/*
 * Reads a door's notes line by line into packet.m_toReader and flags the subscribed conferences.
 * ParseToReaderText takes the first word of each line and hands AREA lines to MarkArea, which
 * looks the number up in packet.m_conferences, so the conferences must be loaded first.
 */
#include "packet/ToReaderFile.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/TextUtil.h"
#include "packet/QwkText.h"

#include <cstring>
#include <strings.h>

namespace zor {

namespace {

// A door's file of a few lines; more is no TOREADER.EXT.
constexpr std::size_t MaxToReaderFile = std::size_t{1} << 20;
constexpr std::size_t MaxAlias = 64;

// Cuts the next word off the front of `line`, leaving the rest for the next call; gives an empty
// word when just blanks remain.
std::string_view NextWord(std::string_view& line) {
    const std::size_t start = std::min(line.find_first_not_of(" \t"), line.size());
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

bool IsWord(std::string_view word, const char* name) {
    // The word is a slice without a closing zero, so the lengths are compared first and bound the
    // comparison.
    return word.size() == std::strlen(name) && strncasecmp(word.data(), name, word.size()) == 0;
}

void MarkArea(Packet& packet, std::string_view line) {
    const std::string_view word = NextWord(line);
    std::size_t at = 0;
    std::int32_t number = -1;
    const std::string_view flags = NextWord(line);
    // The whole word must be a number from 0 to 65535, and one of the flags must be a small 'a',
    // 'p' or 'g'.
    if (!ScanDecimal(word, at, number) || at != word.size() || number < 0 || number > 0xFFFF ||
        flags.find_first_of("apg") == std::string_view::npos) {
        return;
    }
    for (std::size_t c = FirstPacketConference; c < packet.m_conferences.size(); ++c) {
        if (packet.m_conferences[c].m_number == number) {
            packet.m_conferences[c].m_subscribed = true;
        }
    }
}

} // namespace

void ParseToReaderText(Packet& packet, std::string_view text) {
    packet.m_toReader = ToReaderInfo{};
    packet.m_toReader.m_present = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::string_view word = NextWord(line);
        if (IsWord(word, "AREA")) {
            MarkArea(packet, line);
        } else if (IsWord(word, "ALIAS") && packet.m_toReader.m_alias.empty()) {
            std::string alias(line.substr(std::min(line.find_first_not_of(" \t"), line.size())));
            TrimTrailingControl(alias);
            packet.m_toReader.m_alias = alias.substr(0, MaxAlias);
        }
    }
}

int ReadToReaderFileIn(Packet& packet, const std::string& dir) {
    // Reset first, so that a packet without the file does not keep earlier notes.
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
