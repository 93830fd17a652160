// The packet information dialog: a small modal summary of the open packet and its BBS.
#pragma once

#include "packet/Packet.h"

#include <QDialog>

namespace zor {

class PacketInfoDialog : public QDialog {
    Q_OBJECT
public:
    PacketInfoDialog(const BbsInfo& bbs, const PacketSummary& summary, QWidget* owner);
};

// Shows the dialog for `packet`, owned and centred on `owner`; nothing when the packet
// cannot describe itself.
void RunPacketInfoDialog(const Packet& packet, QWidget* owner);

} // namespace zor
