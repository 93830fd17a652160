// The reply store of the open packet (the replies conference), the recovery file that keeps
// the store safe until it is packed, and the QWK reply file BBSID.MSG packed into the reply
// packet BBSID.REP in the reply directory. The reply packet holds the store as last packed;
// while the store differs from it, the recovery file holds the whole store.
#pragma once

#include "core/RecoveryFiles.h"
#include "packet/Packet.h"

#include <span>
#include <string>

namespace zor {

// AddReply's result when the reply is in the store but the recovery file could not take it
// (Text::RecoveryWriteFailed told the user): it goes into the reply packet, but a crash would lose
// it.
constexpr int ReplyNotRecoverable = 1;

// record: a normalised MessageHeader followed by its body, whole 128-byte blocks, block
// count field set. 0, or -1 when it could not be stored (bad record, no memory, a BBS id
// that names no file: Text::BbsIdUnfitForReplies); also adds it to the recovery file, written whole
// when there is none (synced with its folder before 0 is returned), else ReplyNotRecoverable.
int AddReply(Packet& packet, std::span<const char> record);
// Removes the current reply of the replies conference and rewrites the recovery file without
// it; -1 unless one is current.
int KillReply(Packet& packet);
// Removes the reply at `position` of the replies conference as KillReply does, wherever the
// reader stands; the reading position stays on the same message. -1 when there is none.
int KillReplyAt(Packet& packet, std::int32_t position);
// Writes the reply file and packs it into a new reply packet, which replaces the old one only
// when whole, and tells the main window where it went; 0 when the packet was made. A failed
// pack leaves the old reply packet, the reply file and the recovery file.
int PackRepliesNow(Packet& packet);
// One control message per conference with an add or drop request.
void AddControlMessages(Packet& packet);
// Offers the recovery file of this BBS (and one kept from an earlier clean-up), or else the
// reply file that a pack which did not finish left in the reply directory; 0 when replies
// were taken over.
int RecoverReplies(Packet& packet);
// What opening a packet takes over: recovered replies, or else the reply packet; recovered
// replies may be packed at once (Text::PackRestoredReplies).
void TakeOverEarlierReplies(Packet& packet);
// What closing a packet does: control messages when membership changed, then packing, when
// the store changed or requests exist.
int PackPendingReplies(Packet& packet);
// Takes over the replies of an existing BBSID.REP in the reply directory; 0 when it did.
int TakeOverReplyPacket(Packet& packet);
// Adds the replies of a QWK reply file to the store; -1 when it cannot be read or a damaged
// block count ended it (the replies before stay).
int LoadReplyFile(Packet& packet, const std::string& path);

// True when the packet's BBS id can name BBSID.MSG and BBSID.REP; otherwise
// Text::BbsIdUnfitForReplies tells the user.
bool CanNameReplyFiles(const Packet& packet);

// The reply directory, ending in "/": "Reply Path", taken relative to the folder of the
// packet file; that folder itself when the setting is absent.
std::string GetReplyDirectory(const Packet& packet);

// The header is one of the packet's stored replies.
bool InReplyStore(const Packet& packet, const MessageHeader* message);

} // namespace zor
