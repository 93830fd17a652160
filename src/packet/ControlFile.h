// CONTROL.DAT (the BBS and its conferences) and DOOR.ID (what the mail door accepts).
#pragma once

#include "platform/WindowMessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

struct Packet;

// The BBS description from CONTROL.DAT. Each text holds at most its width - 1 characters
// (the widths are the *Size constants).
struct BbsInfo {
    static constexpr std::size_t NameSize = 80, CitySize = 80, PhoneSize = 20, SysopSize = 30,
                                 FieldSize = 20, UserSize = 80, FileNameSize = 20;
    std::string m_bbsName;              // line 1
    std::string m_bbsCity;              // line 2
    std::string m_bbsPhone;             // line 3
    std::string m_sysop;                // line 4
    std::string m_doorRegistration;     // line 5, first field
    std::string m_bbsId;                // line 5, second field: names BBSID.MSG, .REP and .BBS
    std::string m_packetDate;           // line 6, first field
    std::string m_packetTime;           // line 6, second field
    std::string m_userName;             // line 7
    std::int16_t m_conferenceCount = 0; // line 11 + 1
    std::string m_welcomeFile;          // the three lines after the conference list
    std::string m_newsFile;
    std::string m_goodbyeFile;
};

// What the CONTROL.DAT reader met beyond the fields.
struct ControlFileReport {
    // Where reading stopped: the 1-based line and what it should hold ("the number of
    // conferences"); `linesRead` is set when the file ended before that line.
    int line = 0;
    std::string expected;
    std::optional<int> linesRead;
    // What was repaired to read on, in file order ("line 11 is not a number ...").
    std::vector<std::string> repairs;
};

// What DOOR.ID says about the mail door.
struct DoorInfo {
    static constexpr std::size_t ControlNameSize = 40;
    enum : std::uint8_t { Add = 0x01, Drop = 0x02, Request = 0x04 };
    std::string m_controlName; // addressee of conference control messages
    std::uint8_t m_controlFlags = 0;
};

// Clears the BBS information, then fills it and builds the conference table ("Personal",
// "Replies", then the listed conferences) from the CONTROL.DAT-format file at `path`.
// 0, -1 when the file cannot be opened, -2 .. -16 for the first line that is missing or bad
// (-15 also for a conference number outside 0 to 65533). The packet's m_controlReport says
// where it stopped and what it repaired: a line that should be a number and is not reads as
// its leading digits or 0, and a conference list of names only (its first number line is no
// number) is numbered 0, 1, ... in order, as the message headers of such packets number them.
int ReadControlFile(Packet& packet, const std::string& path);
// The same over text already in memory (never -1).
int ParseControlText(Packet& packet, std::string_view text);

// Shows the failure `code` of ReadControlFile: Text::ControlFileMissing for a missing file, else
// Text::ControlFileDamaged with the code and where the reader stopped.
void ReportControlFileError(WindowHandle owner, const Packet& packet, int code);
// "Line 11 should hold the number of conferences, but the file ends after line 7."
std::string ControlFailureText(const ControlFileReport& report);
// "CONTROL.DAT was repaired: ..." naming every repair, or empty when there was none.
std::string ControlRepairText(const ControlFileReport& report);

// Clears the door information and fills it from DOOR.ID of the work directory (or `dir`).
// Always 0: a missing or unreadable file leaves it cleared.
int ReadDoorId(Packet& packet);
int ReadDoorIdIn(Packet& packet, const std::string& dir);
void ParseDoorIdText(DoorInfo& door, std::string_view text);

} // namespace zor
