// The reply store of the open packet (the replies conference), the recovery file that keeps
// every stored reply safe until it is packed, and the QWK reply file BBSID.MSG packed into
// the reply packet BBSID.REP in the reply directory.
#pragma once

#include "core/RecoveryFiles.h"
#include "packet/Packet.h"

#include <span>
#include <string>

namespace zor {

// AddReply's result when the reply is in the store but the recovery file could not take it
// (message 206 told the user): it goes into the reply packet, but a crash would lose it.
constexpr int ReplyNotRecoverable = 1;

// record: a normalised MessageHeader followed by its body, whole 128-byte blocks, block
// count field set. 0, or -1 when it could not be stored (bad record, no memory, a BBS id
// that names no file: message 204); also appends it to the recovery file (flushed with
// fsync of the file and its folder before 0 is returned), else ReplyNotRecoverable.
int AddReply(Packet& packet, std::span<const char> record);
// Removes the current reply of the replies conference; -1 unless one is current.
int KillReply(Packet& packet);
// Writes the reply file and packs it into the reply packet; 0 when the packet was made.
int PackRepliesNow(Packet& packet);
// One control message per conference with an add or drop request.
void AddControlMessages(Packet& packet);
// Offers the recovery file of this BBS (and one kept from an earlier clean-up); 0 when
// replies were taken over.
int RecoverReplies(Packet& packet);
// What closing a packet does: control messages when membership changed, then packing, when
// the store changed or requests exist.
int PackPendingReplies(Packet& packet);
// Takes over the replies of an existing BBSID.REP in the reply directory; 0 when it did.
int TakeOverReplyPacket(Packet& packet);
// Adds the replies of a QWK reply file to the store; -1 when it cannot be read or a damaged
// block count ended it (the replies before stay).
int LoadReplyFile(Packet& packet, const std::string& path);

// The reply directory ("Reply Path", relative to the start directory), ending in "/".
std::string GetReplyDirectory();

} // namespace zor
