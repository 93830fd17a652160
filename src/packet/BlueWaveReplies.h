// The reply packet of a Blue Wave mail packet, BBSID.NEW: BBSID.UPL (its header and one record
// per reply), a text file for each reply, and BBSID.OLC (BBSID.PDQ for a board before packet
// level 3) with the areas to scan when the user added or dropped some and the board takes
// offline configuration. The reply store keeps its
// one form; these files are made from it when packing and read back into it on take-over.
#pragma once

#include "packet/Packet.h"

#include <string>
#include <string_view>
#include <vector>

namespace zor {

struct ReplyPacketFile {
    std::string m_name;
    std::string m_bytes;
};

// The reply packet's name: BBSID.NEW for a Blue Wave packet, else BBSID.REP.
std::string ReplyPacketName(const Packet& packet);

// BBSID.UPL first, then the text files and BBSID.OLC or BBSID.PDQ where it goes out.
std::vector<ReplyPacketFile> BuildBlueWaveReplyFiles(const Packet& packet);
// The offline configuration: every area the user takes after the adds and drops.
std::string BuildOfflineConfiguration(const Packet& packet);
// The same for a board before packet level 3 (BBSID.PDQ): the INF's door settings unchanged,
// area changes on, then the areas.
std::string BuildPdqConfiguration(const Packet& packet);

// The replies of BBSID.UPL in `dir` (an unpacked BBSID.NEW) as a QWK reply file (its first
// block, then each reply's header and body blocks) for the reply store, long fields as
// kludge lines; records of areas the packet does not have, inactive ones and those whose
// text file is missing are left out. -1 when there is no readable BBSID.UPL.
int ReadBlueWaveReplies(const Packet& packet, const std::string& dir, std::vector<char>& replies);

} // namespace zor
