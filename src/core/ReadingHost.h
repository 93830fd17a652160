// The questions other windows ask the reading (main) window, as named calls it answers.
#pragma once

namespace zor {

struct Packet;

class ReadingHost {
public:
    virtual ~ReadingHost() = default;
    // The open packet, or nullptr.
    virtual Packet* QueryPacket() const = 0;
};

// Installs the window that answers; nullptr removes it. Set on the window's thread.
void SetReadingHost(ReadingHost* host);
ReadingHost* GetReadingHost();

// The open packet of the installed reading window; nullptr without one.
Packet* QueryPacket();

} // namespace zor
