// The text files a packet brings besides its mail (welcome, news and goodbye screens,
// bulletins, the new-files list, the session log), found in the work directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zor {

struct Packet;

// The Packet menu's texts, in the order of its items 432 to 437.
enum class WorkText { Welcome, News, Bulletins, Files, Session, Goodbye };

// The file name a text is kept under ("" for the bulletins and for a text CONTROL.DAT
// names none of).
std::string WorkTextName(const Packet& packet, WorkText text);
// The viewer's title for it ("Welcome", "New Files", ...).
const char* WorkTextTitle(WorkText text);
// The path of the file `name` in the work directory, whatever its letter case; "" when there
// is none. A name is outside input: one that would leave the work directory names nothing.
std::string FindWorkFile(const std::string& name);
// Bit i set: text i is there to be shown (for the bulletins, at least one "BLT-" file).
std::uint8_t AvailableWorkTexts(const Packet& packet);

// At most this many bulletins are listed.
constexpr std::size_t MaxBulletins = 64;
// The bulletin files ("BLT-*.*", names without a dot too), their names upper-cased and sorted, at
// most MaxBulletins.
std::vector<std::string> FindBulletins();
// The bulletin list's text for a file: "Conference:  %s,  Bulletin #: %d" when the name
// carries the number of a conference of the packet ("BLT-2.5"), else the name itself.
std::string BulletinListText(const Packet& packet, const std::string& name);

} // namespace zor
