/*
 * Reads and writes the boards of the settings and works out the values a board leaves empty.
 * LoadBoards and SaveBoards walk the board numbers from 1 and pass each as text to LoadBoard and
 * SaveBoard, which handle the fields of one board. PortOf and the functions for remote names and
 * folders take a loaded Board and choose a default when a field is empty, so the stored field
 * stays empty and the default follows the protocol or the BBS id.
 */
#include "core/Boards.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "core/TextUtil.h"

#include <algorithm>

namespace zor {
namespace {

// A Synchronet web server hands out the packet and takes the reply at one script.
constexpr const char* HttpsMailScript = "qwk.ssjs";

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    return text;
}

Board LoadBoard(const std::string& n) {
    Board board;
    board.name = Query(Key::BoardName, n);
    board.bbsId = Query(Key::BoardBbsId, n);
    const int protocol = Query(Key::BoardProtocol, n);
    // A stored number outside 0 to 2, such as 3 or -1, becomes ExplicitFtps, so that the cast
    // yields a named protocol.
    board.protocol = protocol >= 0 && protocol <= int(BoardProtocol::Https)
                         ? BoardProtocol(protocol)
                         : BoardProtocol::ExplicitFtps;
    board.host = Query(Key::BoardHost, n);
    board.port = Query(Key::BoardPort, n);
    board.user = Query(Key::BoardUser, n);
    board.remotePacket = Query(Key::BoardRemotePacket, n);
    board.remoteReply = Query(Key::BoardRemoteReply, n);
    board.packetFolder = Query(Key::BoardPacketFolder, n);
    board.certificate = Query(Key::BoardCertificate, n);
    return board;
}

// The && chain stops at the first failure, and the fields after it keep the values they had.
bool SaveBoard(const std::string& n, const Board& board) {
    return Write(Key::BoardName, n, board.name) && Write(Key::BoardBbsId, n, board.bbsId) &&
           Store(Key::BoardProtocol, n, int(board.protocol)) &&
           Write(Key::BoardHost, n, board.host) && Store(Key::BoardPort, n, board.port) &&
           Write(Key::BoardUser, n, board.user) &&
           Write(Key::BoardRemotePacket, n, board.remotePacket) &&
           Write(Key::BoardRemoteReply, n, board.remoteReply) &&
           Write(Key::BoardPacketFolder, n, board.packetFolder) &&
           Write(Key::BoardCertificate, n, board.certificate);
}

} // namespace

int DefaultPort(BoardProtocol protocol) {
    return protocol == BoardProtocol::Https ? 443 : 21;
}

int PortOf(const Board& board) {
    return board.port > 0 ? board.port : DefaultPort(board.protocol);
}

std::string RemotePacketOf(const Board& board) {
    if (!board.remotePacket.empty()) {
        return board.remotePacket;
    }
    return board.protocol == BoardProtocol::Https ? HttpsMailScript : Lowered(board.bbsId) + ".qwk";
}

std::string RemoteReplyOf(const Board& board) {
    if (!board.remoteReply.empty()) {
        return board.remoteReply;
    }
    return board.protocol == BoardProtocol::Https ? HttpsMailScript : Lowered(board.bbsId) + ".rep";
}

std::string PacketFolderOf(const Board& board) {
    if (!board.packetFolder.empty()) {
        return WithSlash(board.packetFolder);
    }
    // The packet setting may name a folder or a pattern inside one ("/mail/*.QWK").
    const std::string path = Query(Key::QwkMailPath);
    if (path.empty() || IsDirectory(path)) {
        return WithSlash(path.empty() ? "./" : path);
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::vector<Board> LoadBoards() {
    std::vector<Board> boards;
    const int count = std::max(0, Query(Key::BoardCount));
    for (int i = 1; i <= count; ++i) {
        Board board = LoadBoard(std::to_string(i));
        // A skipped board leaves no gap in the result, so saving this list again renumbers the
        // boards after it.
        if (!board.name.empty() && !board.host.empty()) {
            boards.push_back(std::move(board));
        }
    }
    return boards;
}

bool SaveBoards(std::span<const Board> boards) {
    const int before = std::max(0, Query(Key::BoardCount));
    bool saved = Store(Key::BoardCount, int(boards.size()));
    for (std::size_t i = 0; i < boards.size(); ++i) {
        // SaveBoard stands before && so that it still runs after an earlier board has failed.
        saved = SaveBoard(std::to_string(i + 1), boards[i]) && saved;
    }
    // Boards removed from the end are emptied, so a later count never revives them.
    for (int i = int(boards.size()) + 1; i <= before; ++i) {
        // With 5 boards before and 3 now, numbers 4 and 5 are written as default boards, whose
        // empty name makes LoadBoards skip them.
        saved = SaveBoard(std::to_string(i), Board{}) && saved;
    }
    return saved;
}

// Two passes let a name win over an id: a board named "X" is found before an earlier one whose BBS
// id is "X". The pointer leads into `boards` and lasts only as long as its storage.
const Board* FindBoard(std::span<const Board> boards, std::string_view nameOrId) {
    for (const Board& board : boards) {
        if (EqualsNoCase(board.name, nameOrId)) {
            return &board;
        }
    }
    for (const Board& board : boards) {
        if (EqualsNoCase(board.bbsId, nameOrId)) {
            return &board;
        }
    }
    return nullptr;
}

} // namespace zor
