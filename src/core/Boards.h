// The boards the reader fetches new mail from and sends replies to, as the settings file
// keeps them. A board's password is not part of it: it lives in the desktop's secret store.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// The values stored in "Board N Protocol".
enum class BoardProtocol { ExplicitFtps = 0, Ftp = 1, Https = 2 };

struct Board {
    std::string name;  // what the user calls it; unique, compared without case
    std::string bbsId; // the packet's BBS id, as in BBSID.QWK
    BoardProtocol protocol = BoardProtocol::ExplicitFtps;
    std::string host;
    int port = 0; // 0: the protocol's own port
    std::string user;
    std::string remotePacket; // empty: "qwk.ssjs" over HTTPS, else "<bbsid>.qwk" (lower case)
    std::string remoteReply;  // empty: "qwk.ssjs" over HTTPS, else "<bbsid>.rep" (lower case)
    std::string packetFolder; // empty: the packet folder of the settings ("Qwk Mail Path")
    std::string certificate; // SHA-256 of the certificate the user trusted, "AB:CD:…"; empty: none
};

int DefaultPort(BoardProtocol protocol);
int PortOf(const Board& board);
std::string RemotePacketOf(const Board& board);
std::string RemoteReplyOf(const Board& board);
std::string PacketFolderOf(const Board& board);

// Every board of the settings, in the order stored; a board without a name or host is skipped.
std::vector<Board> LoadBoards();
// Replaces the stored boards; false when the settings could not be written.
bool SaveBoards(std::span<const Board> boards);
// The board named `nameOrId` (its name, else its BBS id, without case), or nullptr.
const Board* FindBoard(std::span<const Board> boards, std::string_view nameOrId);

} // namespace zor
