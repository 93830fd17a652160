// The texts of the header box and flag box for the message being shown, worked out from its
// header record; the window only puts them on the screen.
#pragma once

#include "packet/Packet.h"

#include <string>

namespace zor {

// Code page 437 texts, as the packet holds them.
struct HeaderFields {
    std::string m_date; // national date, ", ", national time
    std::string m_from;
    std::string m_to;
    std::string m_subject;
    std::string m_number;
    std::string m_reference;
    std::string m_received; // "Yes" or "No"
    std::string m_conference;
    bool m_toYou = false;   // addressed to the packet's user
    bool m_private = false; // a status other than '-' or ' '
    bool m_read = false;    // read mark set before this showing
};

// -1 (fields untouched) for a header without a block count of at least 1, with a negative
// number, or when the packet's names cannot be read; else 0.
int FillHeaderFields(const Packet& packet, const MessageHeader& header, HeaderFields& fields);

// "Message %d of %d" for the current position, or "No Message".
std::string MessageCounterText(const Packet* packet);

} // namespace zor
