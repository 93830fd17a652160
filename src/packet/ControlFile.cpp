/*
 * Turns the bytes of CONTROL.DAT and DOOR.ID into the packet's BBS data, conference table and door
 * data. ParseControlText walks the text once through ControlLines, which counts lines over a
 * LineReader, so the order of the reads is the layout of the file. A step that cannot go on
 * returns a negative code through Fail, which notes the line and what it should hold; oddities
 * that can be read past are noted as repairs instead. That report stays in the packet, and the
 * text functions near the end turn it into sentences. DOOR.ID has no failures: what is not
 * understood is skipped.
 */
#include "packet/ControlFile.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "packet/Packet.h"
#include "packet/QwkText.h"
#include "platform/MessageBox.h"

#include <limits>
#include <optional>

namespace zor {

namespace {

// Hands out the file's lines as a 256-byte fgets buffer would: a longer line comes in
// pieces of 255 characters, each piece counting as a line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    // A line of 300 characters and its line feed comes as two pieces, 255 characters and then 45
    // with the line feed, and moves the line count on by two. A line feed at the very end of the
    // text does not give one more empty line.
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
        // The position moves past the whole piece before the cut at a NUL, so what follows the NUL
        // in it is dropped and does not turn up as the next line.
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
    // Runs of separators count as one, and whatever follows the second field is ignored:
    // ",,123|MYBBS;x" gives "123" and "MYBBS".
    constexpr std::string_view separators = ",|;";
    const std::size_t firstStart = line.find_first_not_of(separators);
    if (firstStart == std::string::npos) {
        return {};
    }
    // Without a separator after the field the search gives npos, which the minimum turns into the
    // end of the line.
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

// A whole line of decimal digits (after blanks and one sign), as a number line should be.
bool IsNumberLine(const std::string& line) {
    std::size_t pos = 0;
    std::int32_t value = 0;
    return ScanDecimal(line, pos, value) && pos == line.size();
}

// The lines of the file, counted, and the report of where reading stopped and what it
// repaired.
class ControlLines {
public:
    ControlLines(std::string_view text, ControlFileReport& report)
        : m_lines(text), m_report(report) {}

    std::optional<std::string> Next() {
        // Counted before the read, so that a line that is not there still has its number for Fail,
        // while m_read stays at the last line that was.
        ++m_line;
        auto line = m_lines.Next();
        if (line) {
            m_read = m_line;
        }
        return line;
    }
    int Line() const { return m_line; }

    // The current line should hold `expected`; returns `code`.
    int Fail(int code, std::string expected) {
        m_report.line = m_line;
        m_report.expected = std::move(expected);
        if (m_read < m_line) {
            m_report.linesRead = m_read;
        }
        return code;
    }
    void Repair(std::string what) { m_report.repairs.push_back(std::move(what)); }

    // The current line read as a number; one that is not is read as far as it goes.
    std::int32_t Number(const std::string& line) {
        const std::int32_t value = ParseDecimal(line);
        if (!IsNumberLine(line)) {
            Repair("line " + std::to_string(m_line) + " is not a number and is read as " +
                   std::to_string(value));
        }
        return value;
    }

private:
    LineReader m_lines;
    ControlFileReport& m_report;
    int m_line = 0; // the line last asked for
    int m_read = 0; // the last line there was
};

// Takes three codes in a row, counted down from `missingCode`: no line, no field in it, only one
// field. Started at -6 it can return -6, -7 or -8, and at -9 it can return -9, -10 or -11, so a
// new caller needs three free codes. The two texts are written only when both fields are there.
int ReadTwoFields(ControlLines& lines, std::string& first, std::size_t firstSize,
                  std::string& second, std::size_t secondSize, int missingCode,
                  const char* expected, const char* expectedSecond) {
    const auto line = lines.Next();
    if (!line) {
        return lines.Fail(missingCode, expected);
    }
    const auto [a, b] = SplitTwoFields(*line);
    if (!a) {
        return lines.Fail(missingCode - 1, expected);
    }
    if (!b) {
        return lines.Fail(missingCode - 2, expectedSecond);
    }
    first = FitField(*a, firstSize);
    second = FitField(*b, secondSize);
    return 0;
}

void AddConference(Packet& packet, std::uint16_t number, const std::string& name) {
    Conference conference;
    conference.m_number = number;
    conference.m_name = FitField(name, Conference::NameSize);
    packet.m_conferences.push_back(std::move(conference));
}

std::string NameExpected(std::int32_t number) {
    return "the name of conference " + std::to_string(number);
}

// The rest of a list whose first number line held a name: one name a line, numbered in
// order from 0.
int ReadConferenceNames(Packet& packet, ControlLines& lines, const std::string& first,
                        std::int32_t listed) {
    lines.Repair("from line " + std::to_string(lines.Line()) +
                 " the conferences are listed by name only and are numbered from 0 in order");
    AddConference(packet, 0, first);
    // Starts at 1 because the caller has already read the line with the name of conference 0. One
    // line is taken for each further conference, which leaves the reader at the welcome file's
    // line.
    for (std::int32_t i = 1; i < listed; ++i) {
        const auto name = lines.Next();
        if (!name) {
            return lines.Fail(-16, NameExpected(i));
        }
        AddConference(packet, static_cast<std::uint16_t>(i), *name);
    }
    return 0;
}

// Reads `listed` pairs of a number line and a name line and adds them behind the fixed entries.
// With `listed` at 0 it takes no line and succeeds.
int ReadConferences(Packet& packet, ControlLines& lines, std::int32_t listed) {
    // 65534 and 65535 are the numbers of Replies and Personal; a 16-bit field holds no
    // more. Anything else would silently alias another conference.
    const std::string numberExpected =
        "a conference number from 0 to " + std::to_string(Conference::RepliesNumber - 1);
    for (std::int32_t i = 0; i < listed; ++i) {
        const auto number = lines.Next();
        if (!number) {
            return lines.Fail(-15, numberExpected);
        }
        // Only the first number line decides between the two layouts. Later on, a line that is no
        // number is repaired by Number, since by then the list is known to come in pairs.
        if (i == 0 && !IsNumberLine(*number)) {
            return ReadConferenceNames(packet, lines, *number, listed);
        }
        const std::int32_t value = lines.Number(*number);
        // The check has to come before the cast to 16 bits: -1 would become 65535, the number of
        // Personal, and 65536 would become 0.
        if (value < 0 || value >= Conference::RepliesNumber) {
            return lines.Fail(-15, numberExpected);
        }
        const auto name = lines.Next();
        if (!name) {
            return lines.Fail(-16, NameExpected(value));
        }
        AddConference(packet, static_cast<std::uint16_t>(value), *name);
    }
    return 0;
}

} // namespace

// The BBS data and the report are cleared first, so nothing of an earlier packet shows in them
// after a failure; fields read before the failure stay filled. The conference table is replaced
// only once the count line has been accepted.
int ParseControlText(Packet& packet, std::string_view text) {
    BbsInfo& bbs = packet.m_bbs;
    bbs = BbsInfo{};
    packet.m_controlReport = ControlFileReport{};
    ControlLines lines(text, packet.m_controlReport);
    struct TextLine {
        std::string* field;
        std::size_t size;
        const char* expected;
    };
    const TextLine header[] = {{&bbs.m_bbsName, BbsInfo::NameSize, "the name of the BBS"},
                               {&bbs.m_bbsCity, BbsInfo::CitySize, "the city of the BBS"},
                               {&bbs.m_bbsPhone, BbsInfo::PhoneSize, "the phone number of the BBS"},
                               {&bbs.m_sysop, BbsInfo::SysopSize, "the name of the sysop"}};
    // The four header lines fail with -2, -3, -4 and -5 in turn; the codes of the lines after them
    // are written out below and follow on from there.
    int code = -2;
    for (const TextLine& entry : header) {
        const auto line = lines.Next();
        if (!line) {
            return lines.Fail(code, entry.expected);
        }
        *entry.field = FitField(*line, entry.size);
        --code;
    }
    if (int r = ReadTwoFields(lines, bbs.m_doorRegistration, BbsInfo::FieldSize, bbs.m_bbsId,
                              BbsInfo::FieldSize, -6, "the registration number and the BBS id",
                              "the BBS id after the registration number");
        r != 0) {
        return r;
    }
    if (int r = ReadTwoFields(lines, bbs.m_packetDate, BbsInfo::FieldSize, bbs.m_packetTime,
                              BbsInfo::FieldSize, -9, "the date and time of the packet",
                              "the time of the packet after its date");
        r != 0) {
        return r;
    }
    const auto user = lines.Next();
    if (!user) {
        return lines.Fail(-12, "the name of the user");
    }
    bbs.m_userName = FitField(*user, BbsInfo::UserSize);
    for (int skipped = 0; skipped < 3; ++skipped) {
        lines.Next();
    }
    const auto countLine = lines.Next();
    if (!countLine) {
        return lines.Fail(-14, "the number of conferences");
    }
    // n + 1 conferences and the two fixed entries; the table length is 16-bit signed.
    constexpr std::int64_t maxListed = std::numeric_limits<std::int16_t>::max() - 3;
    const std::int64_t n = lines.Number(*countLine);
    // The file holds the count less one. -1 is an empty list, which leaves a table of just the two
    // fixed entries; 32764 gives 32765 conferences and 32767 entries in all, the most a signed
    // 16-bit length can hold. The casts below rely on this range.
    if (n < -1 || n > maxListed) {
        return lines.Fail(-13,
                          "the number of conferences, from -1 to " + std::to_string(maxListed));
    }
    // Counts the listed conferences only, so it is two less than the length of the full table.
    bbs.m_conferenceCount = static_cast<std::int16_t>(n + 1);
    packet.m_conferences.clear();
    packet.m_conferences.reserve(static_cast<std::size_t>(n + 3));
    // The fixed entries go in first, so the listed conferences start at index 2 of the table.
    packet.m_conferences.push_back(FixedConference(Conference::PersonalNumber, "Personal"));
    packet.m_conferences.push_back(FixedConference(Conference::RepliesNumber, "Replies"));
    if (int r = ReadConferences(packet, lines, static_cast<std::int32_t>(n + 1)); r != 0) {
        return r;
    }
    // These lines are optional: a file that ends before them still loads, and the names stay empty
    // from the reset above.
    for (std::string* name : {&bbs.m_welcomeFile, &bbs.m_newsFile, &bbs.m_goodbyeFile}) {
        if (const auto line = lines.Next()) {
            *name = FitField(*line, BbsInfo::FileNameSize);
        }
    }
    return 0;
}

std::string ControlFailureText(const ControlFileReport& report) {
    std::string text = "Line " + std::to_string(report.line) + " should hold " + report.expected;
    // An unset linesRead is not equal to 0, so a line that was there but bad passes both tests and
    // gets no words about the end of the file.
    if (report.linesRead == 0) {
        text += ", but the file is empty";
    } else if (report.linesRead) {
        text += ", but the file ends after line " + std::to_string(*report.linesRead);
    }
    return text + ".";
}

std::string ControlRepairText(const ControlFileReport& report) {
    std::string text;
    for (const std::string& repair : report.repairs) {
        // The opening words go before the first repair only and "; " before the others: two
        // repairs read "CONTROL.DAT was repaired: a; b."
        text += (text.empty() ? "CONTROL.DAT was repaired: " : "; ") + repair;
    }
    return text.empty() ? text : text + ".";
}

// Each code other than -1 was returned through Fail, so the report has a line and an expectation
// to show. -1 comes before any parsing and must not use the report, which ReadControlFile leaves
// alone in that case.
void ReportControlFileError(WindowHandle owner, const Packet& packet, int code) {
    if (code == -1) {
        ShowMessage(owner, Text::ControlFileMissing, WarningStyle);
    } else {
        ShowMessage(owner, Text::ControlFileDamaged, WarningStyle, code,
                    ControlFailureText(packet.m_controlReport).c_str());
    }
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
        // After a last line without a line feed this is one past the end of the text, which also
        // ends the loop.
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
        // One blank after the "=" belongs to the layout and is taken off; further ones are part of
        // the value.
        if (!value.empty() && value.front() == ' ') {
            value.erase(0, 1);
        }
        // Searches the whole line, key and value alike and with case as it stands; that is how the
        // ADD of "CONTROLTYPE = ADD" is found below.
        const auto has = [&line](std::string_view word) {
            return line.find(word) != std::string::npos;
        };
        if (has("DOOR") || has("VERSION") || has("SYSTEM")) {
            continue;
        }
        if (has("CONTROLNAME")) {
            door.m_controlName = FitField(value, DoorInfo::ControlNameSize);
        } else if (has("CONTROLTYPE")) {
            // One line sets at most one flag, but the flags of several lines add up: ADD on one
            // and REQUEST on another give 0x01 | 0x04 = 0x05.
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
        // Empty data still goes through the parser, which clears m_door, so the door of an earlier
        // packet does not live on.
        data.clear();
    }
    ParseDoorIdText(packet.m_door, std::string_view(data.data(), data.size()));
    return 0;
}

int ReadDoorId(Packet& packet) {
    return ReadDoorIdIn(packet, GetWorkDir());
}

} // namespace zor
