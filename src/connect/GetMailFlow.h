// File > Get New Mail in the window: the board (the open packet's, the only one, or the one
// the user picks), its password, the transfer off the window thread with its progress window,
// the questions it asks, what became of it, and the fetched packet opened as Open Mail Packet
// opens one.
#pragma once

#include "platform/WindowMessage.h"

#include <functional>
#include <string>

class QWidget;

namespace zor {

struct Board;
struct TransferOptions;

// What the flow needs of the main window.
struct GetMailWindow {
    QWidget* owner = nullptr;
    WindowHandle handle = nullptr;
    std::string openBbsId; // the open packet's BBS id; empty when none is open
    std::string openPath;  // its file
    // Closes the open packet, packing its replies into the REP that is then sent; false when
    // it cannot close now (a reply is being written). Where no new packet comes, it is opened
    // again.
    std::function<bool()> closePacket;
    std::function<void(const std::string& path)> openPacket;
};

void GetNewMailCommand(const GetMailWindow& window);

// The options of a transfer as the settings give them: the timeout, and a packet file that
// may be replaced only when it was opened here (its reading state lives on the file).
TransferOptions TransferOptionsFromSettings();

} // namespace zor
