// TOREADER.EXT, the QWKE door's notes to the reader: "ALIAS <name>" and "AREA <conference>
// <flags>" lines matter here (the areas with 'a', 'p' or 'g' are the subscribed ones);
// every other line is left alone.
#pragma once

#include "packet/Packet.h"

#include <string>
#include <string_view>

namespace zor {

// Fills packet.m_toReader and marks the subscribed conferences. 1 when the packet has the
// file, else 0.
int ReadToReaderFileIn(Packet& packet, const std::string& dir);
void ParseToReaderText(Packet& packet, std::string_view text);

// The packet lets a reply carry To, From and Subject longer than the QWK header's 25
// characters: it came with HEADERS.DAT or from a QWKE door.
bool SupportsLongFields(const Packet& packet);

} // namespace zor
