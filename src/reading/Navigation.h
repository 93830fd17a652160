// Next and previous message, with conference jumping, and the texts of the main window's
// status line and title.
#pragma once

#include "packet/Packet.h"

#include <string>

namespace zor {

enum class StepResult {
    Moved,             // a message is current: show it
    ConferenceChanged, // conference jumping made another conference current
    EndReached,        // no further message: the conference list is to be shown
};

// Moves to the next (direction +1) or previous (-1) message of the current conference. At
// its end, with `jumping`, the next conference with messages in that direction becomes
// current (backwards at its last message).
StepResult StepMessage(Packet& packet, int direction, bool jumping);

// The packet field of the status line: "No packet loaded." or the BBS, its city and the
// packet's date and time, then what was repaired in its CONTROL.DAT.
std::string PacketStatusText(const Packet* packet);

// The window title: the product name, then " - " and the packet path while one is open.
// In UTF-8.
std::string WindowTitle(const Packet* packet, const std::string& packetPath);

} // namespace zor
