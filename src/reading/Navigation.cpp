/*
 * Steps the current message forwards or backwards, running on into a neighbouring conference when
 * asked, and builds the texts that describe the loaded packet. StepMessage tries the move first
 * and learns from the current header whether it happened; if not, JumpConference looks for another
 * conference. Both change the packet's own current position, while the text functions just read
 * the packet.
 */
#include "reading/Navigation.h"

#include "packet/MessageFile.h"
#include "platform/Cp437.h"
#include "resources/StringTable.h"

namespace zor {

namespace {

const MessageHeader* CurrentHeader(const Packet& packet) {
    const MessageHeader* header = nullptr;
    return GetCurrentHeader(packet, header) == 0 ? header : nullptr;
}

// The first conference after (or before) the current one that has messages, made current;
// false when there is none.
bool JumpConference(Packet& packet, int direction) {
    int count = 0;
    GetConferenceCount(packet, count);
    // The direction must be 1 or -1, as 0 would never advance. From conference 2 going back, this
    // tries 1, then 0, and stops at -1.
    for (int c = packet.m_currentConference + direction; c >= 0 && c < count; c += direction) {
        if (SelectConference(packet, c) != 0) {
            continue;
        }
        // Going back, reading continues from the end: a conference of 12 messages is entered at
        // position 11.
        if (direction < 0) {
            std::int32_t messages = 0;
            GetMessageCount(packet, -1, messages);
            SelectMessage(packet, messages - 1);
        }
        return true;
    }
    return false;
}

} // namespace

StepResult StepMessage(Packet& packet, int direction, bool jumping) {
    const MessageHeader* before = CurrentHeader(packet);
    SelectMessage(packet, packet.m_currentPosition + direction);
    const MessageHeader* after = CurrentHeader(packet);
    // The header addresses are compared, not their contents; an unchanged address means the step
    // found no further message. With no header beforehand the result is Moved.
    if (before == nullptr || before != after) {
        return StepResult::Moved;
    }
    if (jumping && JumpConference(packet, direction)) {
        return StepResult::ConferenceChanged;
    }
    return StepResult::EndReached;
}

std::string PacketStatusText(const Packet* packet) {
    if (packet == nullptr) {
        return "No packet loaded.";
    }
    const BbsInfo& bbs = packet->m_bbs;
    // Date and time are cut to 19 characters each; shorter texts pass whole.
    std::string text = bbs.m_bbsName + " " + bbs.m_bbsCity + ".  [" +
                       bbs.m_packetDate.substr(0, 19) + ", " + bbs.m_packetTime.substr(0, 19) + "]";
    for (const std::string& note :
         {MessagesDamageText(packet->m_damage), ControlRepairText(packet->m_controlReport),
          BwDamageText(packet->m_blueWave.m_damage)}) {
        if (!note.empty()) {
            text += "  " + note;
        }
    }
    return text;
}

// The name is a numbered text (code page 437); the path is the file system's, UTF-8.
std::string WindowTitle(const Packet* packet, const std::string& packetPath) {
    const std::string name = Cp437ToUtf8(LoadMessageString(Text::Title, 64));
    return packet != nullptr && !name.empty() ? name + " - " + packetPath : name;
}

} // namespace zor
