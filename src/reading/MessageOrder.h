// The orders of a conference's messages (the Sort Options menu) and the two navigation
// steps that follow subjects and references.
#pragma once

#include "packet/Packet.h"
#include "platform/WindowMessage.h"

#include <cstdint>
#include <vector>

namespace zor {

// The sort commands; the number is also the saved "Sort Order".
enum SortOrder : int {
    OrderFrom = 414,
    OrderTo = 415,
    OrderSubject = 416,
    OrderDate = 417,
    OrderNumber = 418,
    OrderSubjectNumber = 419,
    OrderSubjectDate = 420,
    OrderSubjectReference = 421,
    OrderSubjectChain = 422,
};

// Sorts the index of every conference by `order`, telling `mainWindow` "Sorting..." first.
// Positions keep their numbers, so the current position now names whatever message stands
// there. -1 (and nothing sorted) for an unknown order.
int SortMessages(Packet& packet, int order, WindowHandle mainWindow);

// Where a new order moved the messages of each conference.
class PositionMap {
public:
    // The position now of the message that stood at `position` of `conference`; a position
    // the map does not know (-1 among them) comes back as it is.
    std::int32_t Moved(int conference, std::int32_t position) const;

private:
    friend int ResortMessages(Packet&, int, WindowHandle, PositionMap&);
    std::vector<std::vector<std::int32_t>> m_moved; // per conference, by old position
};

// The user's change of order while a packet is read: sorts as SortMessages does, but the
// packet's current positions stay on their messages, and `moved` tells the lists that name
// messages by position where they went. (A load sorts with SortMessages: the positions of a
// saved reading state already name places in the order.) What SortMessages returns.
int ResortMessages(Packet& packet, int order, WindowHandle mainWindow, PositionMap& moved);

// Selects the last (direction +1) or first (-1) message of the current message's subject
// run in the current conference; 1 when that edge was found, else 0. Position 0 is never
// examined.
int MoveToSubjectEdge(Packet& packet, int direction);

// Selects the first message from the current position on that answers the current message;
// 1 when found, else 0.
int FindFirstReply(Packet& packet);

// Sounds the tone for a threaded run that has no root (hertz, milliseconds). The window
// layer installs the desktop's beep; without a hook nothing sounds.
using ToneHook = void (*)(int hertz, int milliseconds);
void SetToneHook(ToneHook hook);

} // namespace zor
