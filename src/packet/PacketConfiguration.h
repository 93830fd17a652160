// The packet configuration file BBSID.BBS in the program directory: a BBS's description and
// conference list in the CONTROL.DAT layout. Opened again, it gives a packet without
// messages in which the user can ask to add or drop conferences and write new messages;
// closing that packet makes the control messages and the reply packet.
#pragma once

#include "packet/Packet.h"

#include <memory>
#include <string>

namespace zor {

// The configuration file of a BBS id: "<program directory><id>.BBS".
std::string PacketConfigurationPath(const std::string& bbsId);
// The file's text: CONTROL.DAT lines ended by a line feed, without add or drop requests.
std::string FormatPacketConfiguration(const Packet& packet);

// Writes the packet's configuration file. 0; -1 when the user declined to overwrite the
// existing one (Text::OverwriteConfiguration); -2 when it could not be written
// (Text::ConfigurationWriteFailed, or Text::BbsIdUnfitForConfiguration for a BBS id that names no
// file).
int SavePacketConfiguration(const Packet& packet);
// Reads the configuration file at `path` into a new packet owned by `owner`, after cleaning
// the work directory, and takes over the replies left from earlier sessions of the BBS. 0 and the
// packet, or the CONTROL.DAT reader's code (Text::ControlFileMissing or Text::ControlFileDamaged
// shown) and no packet.
int ReadPacketConfiguration(WindowHandle owner, const std::string& path,
                            std::unique_ptr<Packet>& packet);

} // namespace zor
