/*
 * Maps the packet's texts to file names and titles, and finds which of them are in the work
 * directory. AvailableWorkTexts asks FindBulletins for the bulletins and FindWorkFile for the
 * others, looking afresh on each call. FindBulletins supplies names in capitals, the form in which
 * BulletinListText looks for their prefix.
 */
#include "viewer/WorkTexts.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "packet/Packet.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zor {

namespace {

// "BLT-*.*" as DOS reads it: "*.*" takes names without a dot too.
constexpr const char* kBulletinPattern = "BLT-*";

// "<number>.<number>" and nothing else.
bool ReadTwoNumbers(std::string_view text, long& first, long& second) {
    const char* end = text.data() + text.size();
    auto [dot, error] = std::from_chars(text.data(), end, first);
    // The test against end comes before the read of *dot, since "2" alone leaves dot at the end.
    if (error != std::errc{} || dot == end || *dot != '.') {
        return false;
    }
    auto [rest, error2] = std::from_chars(dot + 1, end, second);
    // Text left over after the second number, as in "2.5X", or a number too large for long refuses
    // the name.
    return error2 == std::errc{} && rest == end;
}

} // namespace

std::string WorkTextName(const Packet& packet, WorkText text) {
    switch (text) {
    case WorkText::Welcome:
        return packet.m_bbs.m_welcomeFile;
    case WorkText::News:
        return packet.m_bbs.m_newsFile;
    case WorkText::Goodbye:
        return packet.m_bbs.m_goodbyeFile;
    case WorkText::Files:
        return "NEWFILES.DAT";
    case WorkText::Session:
        return "SESSION.TXT";
    case WorkText::Bulletins:
        // Bulletins are many files, so they have no single name and get the empty string.
        break;
    }
    return {};
}

const char* WorkTextTitle(WorkText text) {
    constexpr const char* titles[] = {"Welcome",           "News",   "Bulletins", "New Files",
                                      "Host Mail Session", "Goodbye"};
    // The enum value is the index, so the titles must keep the order of WorkText: Files is 3 and
    // gives "New Files".
    return titles[static_cast<int>(text)];
}

std::string FindWorkFile(const std::string& name) {
    return FindPacketFile(GetWorkDir(), name);
}

std::uint8_t AvailableWorkTexts(const Packet& packet) {
    std::uint8_t bits = 0;
    // Relies on Goodbye being the last value of WorkText; the result has room for eight texts.
    for (int i = 0; i <= static_cast<int>(WorkText::Goodbye); ++i) {
        const auto text = static_cast<WorkText>(i);
        const bool there = text == WorkText::Bulletins
                               ? !FindBulletins().empty()
                               : !FindWorkFile(WorkTextName(packet, text)).empty();
        // News (1) and Bulletins (2) alone give 2 + 4 = 6.
        bits |= there ? 1u << i : 0u;
    }
    return bits;
}

std::vector<std::string> FindBulletins() {
    std::vector<std::string> names = ListPacketFiles(GetWorkDir(), kBulletinPattern);
    for (std::string& name : names) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    // In the order the list shows them, whatever case they were written in.
    std::sort(names.begin(), names.end());
    // Cutting after the sort keeps the first names in list order, not whichever the directory gave
    // first.
    if (names.size() > MaxBulletins) {
        names.resize(MaxBulletins);
    }
    return names;
}

std::string BulletinListText(const Packet& packet, const std::string& name) {
    // The search minds case. For "BLT-2.5" the part after the four characters is "2.5": conference
    // 2, bulletin 5.
    const std::size_t at = name.find("BLT-");
    long conference = 0;
    long bulletin = 0;
    if (at == std::string::npos ||
        !ReadTwoNumbers(std::string_view(name).substr(at + 4), conference, bulletin)) {
        return name;
    }
    for (const Conference& known : packet.m_conferences) {
        if (known.m_number == conference) {
            return "Conference:  " + known.m_name + ",  Bulletin #: " + std::to_string(bulletin);
        }
    }
    // The numbers were read, but the packet has no conference with that number.
    return name;
}

} // namespace zor
