#include "terminal/SequenceGuard.h"

namespace zor {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCancel = 0x18; // CAN: ends any sequence, shows nothing
constexpr unsigned char kSubstitute = 0x1A;
constexpr unsigned char kRepeat = 'b';
constexpr unsigned char kDeviceControl = 'P'; // ESC P opens a DCS string
constexpr unsigned char kBell = 0x07;

bool IsLeader(unsigned char byte) {
    return byte >= 0x3C && byte <= 0x3F;
}
bool IsIntermediate(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x2F;
}

} // namespace

void SequenceGuard::Pass(std::string_view in, std::string& out) {
    for (const char ch : in) {
        PassByte(static_cast<unsigned char>(ch), out);
    }
}

void SequenceGuard::Keep(unsigned char byte, std::string& out) const {
    if (!m_dropping) {
        out += static_cast<char>(byte);
    }
}

void SequenceGuard::Drop(std::string& out) {
    if (!m_dropping) {
        out += static_cast<char>(kCancel);
        m_dropping = true;
    }
}

void SequenceGuard::PassByte(unsigned char byte, std::string& out) {
    if (byte == kEsc) {
        m_state = State::Escape;
        out += static_cast<char>(byte);
        return;
    }
    if (byte == kCancel || byte == kSubstitute) {
        m_state = State::Text;
        out += static_cast<char>(byte);
        return;
    }
    if (byte < 0x20 || byte == 0x7F) {
        // Acted on (or ignored) in the middle of a sequence, which goes on after it; a bell
        // ends a device control string.
        if (byte == kBell && m_state == State::DeviceControl) {
            m_state = State::Text;
        }
        out += static_cast<char>(byte);
        return;
    }
    switch (m_state) {
    case State::Text:
        break;
    case State::Escape:
        // libvterm 0.1.4 opens CSI at "[" even after intermediate bytes; its escape ends at
        // any other ASCII final byte and stays open over intermediates and glyph bytes.
        if (byte == '[') {
            m_state = State::Leader;
            m_separators = 0;
            m_dropping = false;
        } else if (byte == kDeviceControl) {
            // Cancels the escape: libvterm never sees the string.
            out += static_cast<char>(kCancel);
            m_state = State::DeviceControl;
            return;
        } else if (!IsIntermediate(byte) && byte < 0x80) {
            m_state = State::Text;
        }
        break;
    case State::DeviceControl:
        return;
    case State::Leader:
        if (IsLeader(byte)) {
            Keep(byte, out);
            return;
        }
        m_state = State::Arguments;
        [[fallthrough]];
    case State::Arguments:
        if (byte >= '0' && byte <= '9') {
            Keep(byte, out);
            return;
        }
        if (byte == ';' || byte == ':') {
            if (++m_separators >= MostArguments) {
                Drop(out);
            }
            Keep(byte, out);
            return;
        }
        m_state = State::Intermediate;
        [[fallthrough]];
    case State::Intermediate:
        if (IsIntermediate(byte)) {
            Keep(byte, out);
            return;
        }
        // A final byte ends the sequence, and so does any other, which libvterm drops.
        m_state = State::Text;
        if (byte == kRepeat) {
            Drop(out);
        }
        Keep(byte, out);
        return;
    }
    out += static_cast<char>(byte);
}

} // namespace zor
