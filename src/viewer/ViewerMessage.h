// The current message as the viewer shows it: the boxed text layout with the body in its own
// colours and encoding.
#pragma once

#include "packet/Packet.h"

#include <string>

namespace zor {

struct ViewerMessage {
    std::string m_text;  // for the terminal: ANSI colour sequences, CR LF line ends
    bool m_utf8 = false; // m_text is UTF-8, else code page 437
};

// The layout of a saved message, its body coloured as the display colours it (ANSI sequences
// for every change of colour) and in the body's encoding. Empty only when the memory cannot be
// had.
ViewerMessage FormatViewerMessage(const Packet& packet, const MessageHeader& header);

} // namespace zor
