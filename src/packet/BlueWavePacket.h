// A Blue Wave mail packet loaded into the packet model: its areas become conferences, its
// FTI headers messages of the message image (in the normalised header form, with the long
// From, To and Subject kept as long fields), and the texts of BBSID.DAT their bodies.
#pragma once

#include "packet/Packet.h"

#include <string>
#include <string_view>

namespace zor {

// OpenBlueWavePacket's result when the folder holds no Blue Wave mail packet.
constexpr int NoBlueWavePacket = 1;

// The packet id of the Blue Wave mail packet in `dir` (the root name of its INF file that has
// a MIX or FTI file beside it), or "" when there is none.
std::string FindBlueWavePacketId(const std::string& dir);

// Loads the Blue Wave mail packet in `dir`: 0; NoBlueWavePacket when there is none; -1 when it
// cannot be read or is a reply packet (the reason already shown).
int OpenBlueWavePacket(Packet& packet, const std::string& dir);

// The same over the four files' contents (BBSID.INF, .MIX, .FTI, .DAT): 0, or -1 when the
// INF file is too short to hold its header.
int LoadBlueWaveFiles(Packet& packet, const std::string& packetId, std::string_view inf,
                      std::string_view mix, std::string_view fti, std::string_view dat);

// The Blue Wave area of a conference table index, or nullptr (Personal, Replies, QWK).
const BwArea* AreaOfConference(const Packet& packet, int conference);
// True when the conference is a Blue Wave netmail area of FidoNet addresses: a message there
// needs the address it goes to.
bool WantsFidoAddress(const Packet& packet, int conference);
// Where the netmail with this number in the conference came from, or nullptr.
const BwOrigin* NetmailOrigin(const Packet& packet, int conference, std::int32_t number);

} // namespace zor
