#include "packet/ControlFile.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "packet/Packet.h"
#include "packet/QwkText.h"

#include <limits>
#include <optional>

namespace zor {

namespace {

// Hands out the file's lines as a 256-byte fgets buffer would: a longer line comes in
// pieces of 255 characters, each piece counting as a line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    std::optional<std::string> Next() {
        if (m_pos >= m_text.size()) {
            return std::nullopt;
        }
        constexpr std::size_t pieceSize = 255;
        std::string_view rest = m_text.substr(m_pos, pieceSize);
        const std::size_t end = rest.find('\n');
        if (end != std::string_view::npos) {
            rest = rest.substr(0, end + 1);
        }
        m_pos += rest.size();
        // A NUL ends the C string the buffer would hold.
        std::string line(rest.substr(0, rest.find('\0')));
        TrimTrailingControl(line);
        return line;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// The first two fields of a line split at ",", "|" and ";", leading separators skipped as
// strtok does. Absent fields are nullopt.
std::pair<std::optional<std::string>, std::optional<std::string>>
SplitTwoFields(const std::string& line) {
    constexpr std::string_view separators = ",|;";
    const std::size_t firstStart = line.find_first_not_of(separators);
    if (firstStart == std::string::npos) {
        return {};
    }
    const std::size_t firstEnd = std::min(line.find_first_of(separators, firstStart), line.size());
    std::optional<std::string> first = line.substr(firstStart, firstEnd - firstStart);
    const std::size_t secondStart = line.find_first_not_of(separators, firstEnd);
    if (secondStart == std::string::npos) {
        return {first, std::nullopt};
    }
    const std::size_t secondEnd =
        std::min(line.find_first_of(separators, secondStart), line.size());
    return {first, line.substr(secondStart, secondEnd - secondStart)};
}

Conference FixedConference(std::uint16_t number, const char* name) {
    Conference conference;
    conference.m_number = number;
    conference.m_name = name;
    return conference;
}

int ReadTwoFields(LineReader& lines, std::string& first, std::size_t firstSize, std::string& second,
                  std::size_t secondSize, int missingCode) {
    const auto line = lines.Next();
    if (!line) {
        return missingCode;
    }
    const auto [a, b] = SplitTwoFields(*line);
    if (!a) {
        return missingCode - 1;
    }
    if (!b) {
        return missingCode - 2;
    }
    first = FitField(*a, firstSize);
    second = FitField(*b, secondSize);
    return 0;
}

int ReadConferences(Packet& packet, LineReader& lines, std::int32_t listed) {
    for (std::int32_t i = 0; i < listed; ++i) {
        const auto number = lines.Next();
        if (!number) {
            return -15;
        }
        const auto name = lines.Next();
        if (!name) {
            return -16;
        }
        // 65534 and 65535 are the numbers of Replies and Personal; a 16-bit field holds no
        // more. Anything else would silently alias another conference.
        const std::int32_t value = ParseDecimal(*number);
        if (value < 0 || value >= Conference::RepliesNumber) {
            return -15;
        }
        Conference conference;
        conference.m_number = static_cast<std::uint16_t>(value);
        conference.m_name = FitField(*name, Conference::NameSize);
        packet.m_conferences.push_back(std::move(conference));
    }
    return 0;
}

} // namespace

int ParseControlText(Packet& packet, std::string_view text) {
    BbsInfo& bbs = packet.m_bbs;
    bbs = BbsInfo{};
    LineReader lines(text);
    struct TextLine {
        std::string* field;
        std::size_t size;
    };
    const TextLine header[] = {{&bbs.m_bbsName, BbsInfo::NameSize},
                               {&bbs.m_bbsCity, BbsInfo::CitySize},
                               {&bbs.m_bbsPhone, BbsInfo::PhoneSize},
                               {&bbs.m_sysop, BbsInfo::SysopSize}};
    int code = -2;
    for (const TextLine& entry : header) {
        const auto line = lines.Next();
        if (!line) {
            return code;
        }
        *entry.field = FitField(*line, entry.size);
        --code;
    }
    if (int r = ReadTwoFields(lines, bbs.m_doorRegistration, BbsInfo::FieldSize, bbs.m_bbsId,
                              BbsInfo::FieldSize, -6);
        r != 0) {
        return r;
    }
    if (int r = ReadTwoFields(lines, bbs.m_packetDate, BbsInfo::FieldSize, bbs.m_packetTime,
                              BbsInfo::FieldSize, -9);
        r != 0) {
        return r;
    }
    const auto user = lines.Next();
    if (!user) {
        return -12;
    }
    bbs.m_userName = FitField(*user, BbsInfo::UserSize);
    for (int skipped = 0; skipped < 3; ++skipped) {
        lines.Next();
    }
    const auto countLine = lines.Next();
    if (!countLine) {
        return -14;
    }
    // n + 1 conferences and the two fixed entries; the table length is 16-bit signed.
    const std::int64_t n = ParseDecimal(*countLine);
    if (n < -1 || n + 3 > std::numeric_limits<std::int16_t>::max()) {
        return -13;
    }
    bbs.m_conferenceCount = static_cast<std::int16_t>(n + 1);
    packet.m_conferences.clear();
    packet.m_conferences.reserve(static_cast<std::size_t>(n + 3));
    packet.m_conferences.push_back(FixedConference(Conference::PersonalNumber, "Personal"));
    packet.m_conferences.push_back(FixedConference(Conference::RepliesNumber, "Replies"));
    if (int r = ReadConferences(packet, lines, static_cast<std::int32_t>(n + 1)); r != 0) {
        return r;
    }
    for (std::string* name : {&bbs.m_welcomeFile, &bbs.m_newsFile, &bbs.m_goodbyeFile}) {
        if (const auto line = lines.Next()) {
            *name = FitField(*line, BbsInfo::FileNameSize);
        }
    }
    return 0;
}

int ReadControlFile(Packet& packet, const std::string& path) {
    std::vector<char> data;
    if (ReadWholeFile(path, false, data) != 0) {
        packet.m_bbs = BbsInfo{};
        return -1;
    }
    return ParseControlText(packet, std::string_view(data.data(), data.size()));
}

void ParseDoorIdText(DoorInfo& door, std::string_view text) {
    door = DoorInfo{};
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        // Control characters only: blanks at the end are part of the value.
        while (!line.empty() && static_cast<unsigned char>(line.back()) < ' ') {
            line.pop_back();
        }
        std::string value = line.size() > equals ? line.substr(equals + 1) : std::string();
        if (!value.empty() && value.front() == ' ') {
            value.erase(0, 1);
        }
        const auto has = [&line](std::string_view word) {
            return line.find(word) != std::string::npos;
        };
        if (has("DOOR") || has("VERSION") || has("SYSTEM")) {
            continue;
        }
        if (has("CONTROLNAME")) {
            door.m_controlName = FitField(value, DoorInfo::ControlNameSize);
        } else if (has("CONTROLTYPE")) {
            if (has("ADD")) {
                door.m_controlFlags |= DoorInfo::Add;
            } else if (has("DROP")) {
                door.m_controlFlags |= DoorInfo::Drop;
            } else if (has("REQUEST")) {
                door.m_controlFlags |= DoorInfo::Request;
            }
        }
    }
}

int ReadDoorIdIn(Packet& packet, const std::string& dir) {
    std::vector<char> data;
    const std::string path = FindPacketFile(dir, "DOOR.ID");
    if (path.empty() || ReadWholeFile(path, false, data) != 0) {
        data.clear();
    }
    ParseDoorIdText(packet.m_door, std::string_view(data.data(), data.size()));
    return 0;
}

int ReadDoorId(Packet& packet) {
    return ReadDoorIdIn(packet, GetWorkDir());
}

} // namespace zor
