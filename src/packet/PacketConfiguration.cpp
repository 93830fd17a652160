/*
 * Writes a packet's BBS description and conference list as CONTROL.DAT text and builds a packet
 * from such a file again. Saving checks the BBS id before it becomes part of a path, asks before
 * an existing file is replaced, and hands the finished text to ReplaceFile. Reading fills a packet
 * of its own and moves it to the caller once the control file was accepted, so a failure leaves
 * the caller's pointer null.
 */
#include "packet/PacketConfiguration.h"

#include "core/Paths.h"
#include "core/RecoveryFiles.h"
#include "packet/ReplyStore.h"
#include "platform/MessageBox.h"

#include <new>

namespace zor {

std::string PacketConfigurationPath(const std::string& bbsId) {
    return GetProgramDir() + bbsId + ".BBS";
}

std::string FormatPacketConfiguration(const Packet& packet) {
    const BbsInfo& bbs = packet.m_bbs;
    std::string text;
    for (const std::string* line :
         {&bbs.m_bbsName, &bbs.m_bbsCity, &bbs.m_bbsPhone, &bbs.m_sysop}) {
        text += *line + "\n";
    }
    text += bbs.m_doorRegistration + "," + bbs.m_bbsId + "\n";
    text += bbs.m_packetDate + "," + bbs.m_packetTime + "\n";
    text += bbs.m_userName + "\n\n0\n0\n";
    // Leaves out the two fixed entries, personal and replies. The std::min keeps the unsigned
    // subtraction from wrapping when the table holds fewer than two.
    const std::size_t listed =
        packet.m_conferences.size() - std::min<std::size_t>(packet.m_conferences.size(), 2);
    // The line holds the count less one: five table entries list three conferences and give 2;
    // with none listed it is -1, hence the signed cast.
    text += std::to_string(int(listed) - 1) + "\n";
    for (std::size_t i = FirstPacketConference; i < packet.m_conferences.size(); ++i) {
        const Conference& conference = packet.m_conferences[i];
        text += std::to_string(conference.m_number) + "\n" + conference.m_name + "\n";
    }
    return text + "HELLO\nNEWS\nGOODBYE\n";
}

int SavePacketConfiguration(const Packet& packet) {
    const std::string& id = packet.m_bbs.m_bbsId;
    if (!IsUsableBbsId(id)) {
        ShowMessage(packet.m_owner, Text::BbsIdUnfitForConfiguration, WarningStyle,
                    PrintableBbsId(id).c_str());
        return -2;
    }
    const std::string path = PacketConfigurationPath(id);
    if (FileExists(path) && ShowMessage(packet.m_owner, Text::OverwriteConfiguration, QuestionStyle,
                                        packet.m_bbs.m_bbsName.c_str()) != MBID_YES) {
        return -1;
    }
    const std::string text = FormatPacketConfiguration(packet);
    if (ReplaceFile(path, text) != 0) {
        ShowMessage(packet.m_owner, Text::ConfigurationWriteFailed, WarningStyle, path.c_str());
        return -2;
    }
    return 0;
}

int ReadPacketConfiguration(WindowHandle owner, const std::string& path,
                            std::unique_ptr<Packet>& packet) {
    packet.reset();
    auto opened = std::unique_ptr<Packet>(new (std::nothrow) Packet);
    if (!opened) {
        return -1;
    }
    opened->m_owner = owner;
    CleanWorkDir(owner);
    if (const int r = ReadControlFile(*opened, path); r != 0) {
        ReportControlFileError(owner, *opened, r);
        return r;
    }
    UpdateReadPercents(*opened);
    TakeOverEarlierReplies(*opened);
    packet = std::move(opened);
    return 0;
}

} // namespace zor
