// The orders of a conference's messages (the Sort Options menu) and the two navigation
// steps that follow subjects and references.
#pragma once

#include "packet/Packet.h"
#include "packet/SortOrder.h"
#include "platform/WindowMessage.h"

#include <cstdint>
#include <vector>

namespace zor {

// Sorts the index of every conference by `order`, telling `mainWindow` "Sorting..." first.
// Positions keep their numbers, so the current position now names whatever message stands
// there. -1 (and nothing sorted) for an unknown order.
int SortMessages(Packet& packet, int order, WindowHandle mainWindow);

// The user's change of order while a packet is read: sorts as SortMessages does, but the
// packet's current positions stay on their messages, and `moved` tells the lists that name
// messages by position where they went. (A load sorts with SortMessages: the positions of a
// saved reading state already name places in the order.) What SortMessages returns.
int ResortMessages(Packet& packet, int order, WindowHandle mainWindow, PositionMap& moved);

// Selects the last (direction +1) or first (-1) message of the current message's subject
// run in the current conference, where the run may end at the conference's end or start; 1,
// or 0 without a current message.
int MoveToSubjectEdge(Packet& packet, int direction);

// Selects the first message from the current position on that answers the current message;
// 1 when found, else 0.
int FindFirstReply(Packet& packet);

// Sounds the tone for a threaded run that has no root (hertz, milliseconds). The window
// layer installs the desktop's beep; without a hook nothing sounds.
using ToneHook = void (*)(int hertz, int milliseconds);
void SetToneHook(ToneHook hook);

} // namespace zor
