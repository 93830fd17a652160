// Stands between the text and libvterm and keeps from libvterm the control sequences that
// libvterm 0.1.4 mishandles: a CSI sequence with more arguments than it has room for (it writes
// past them), REP, which never ends when no character was printed before it, and DCS strings,
// whose status requests it answers through a wild pointer (a DCS shows nothing anyway). The
// states follow libvterm's own parser, so a sequence is seen where libvterm sees one, across
// calls too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zor {

class SequenceGuard {
public:
    // libvterm holds this many arguments of a CSI sequence.
    static constexpr int MostArguments = 16;

    // Appends to out what of the bytes libvterm may take.
    void Pass(std::string_view in, std::string& out);

private:
    void PassByte(unsigned char byte, std::string& out);
    void Keep(unsigned char byte, std::string& out) const;
    void Drop(std::string& out);

    enum class State : std::uint8_t {
        Text,
        Escape,
        DeviceControl,
        Leader,
        Arguments,
        Intermediate
    };
    State m_state = State::Text;
    int m_separators = 0;
    bool m_dropping = false; // the sequence was cancelled; its remaining bytes go nowhere
};

} // namespace zor
