// The input is a stored reading state; it is decoded and put onto a packet of five messages
// in two conferences, whose positions must stay inside the packet.
#include "packet/ControlFile.h"
#include "packet/MessageFile.h"
#include "packet/Packet.h"
#include "packet/ReadingState.h"

#include <cstdlib>
#include <span>
#include <string>

namespace {

// Block 0 is a blank producer block. Five headers without bodies follow, each with a block count
// of 1: three in conference 10 and two in conference 11, the numbers the control text declares.
zor::MessageImage FiveMessages() {
    std::string image(zor::BlockSize, ' ');
    for (const char conference : {'\x0a', '\x0a', '\x0a', '\x0b', '\x0b'}) {
        std::string header(zor::BlockSize, ' ');
        header.replace(116, 1, "1");
        header[122] = '\xE1';
        header[123] = conference;
        header[124] = '\0';
        image += header;
    }
    return {image.begin(), image.end()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::Packet packet;
    zor::ParseControlText(packet, "B\nC\nP\nS\n0,ID\nD,T\nUSER\n\n\n\n1\n10\nMain\n11\nOther\n");
    zor::LoadMessageImage(packet, true, FiveMessages());
    zor::ReadingState state;
    const std::span<const char> value(reinterpret_cast<const char*>(data), size);
    // A state that does not decode ends the run here; only a decoded one is applied.
    if (zor::DecodeReadingState(value, state) != 0) {
        return 0;
    }
    zor::ApplyReadingState(packet, state);
    const int current = packet.m_currentConference;
    // A current conference of -1 is accepted as none. Only the upper end of a position is checked:
    // with three messages, 2 and -1 pass while 3 aborts.
    if (current != -1 &&
        (current < 0 || std::size_t(current) >= packet.m_conferences.size() ||
         packet.m_currentPosition >=
             std::int32_t(packet.m_conferences[std::size_t(current)].m_index.size()))) {
        std::abort();
    }
    // Every conference's remembered position is checked too; in an empty one only a negative
    // position passes.
    for (const zor::Conference& conference : packet.m_conferences) {
        if (conference.m_currentPosition >= std::int32_t(conference.m_index.size())) {
            std::abort();
        }
    }
    return 0;
}
