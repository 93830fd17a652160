#include "reading/PacketHandOver.h"

#include "reading/MainWindow.h"
#include "setup/OpenPacketDialog.h"

#include <QApplication>
#include <QFile>
#include <utility>

namespace zor {

namespace {

constexpr int kRetryMs = 250;

void BringForward(QWidget& window) {
    if (window.isMinimized()) {
        window.showNormal();
    }
    window.raise();
    window.activateWindow();
}

} // namespace

PacketHandOver::PacketHandOver(MainWindow& window) : m_window(window) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &PacketHandOver::TryOpen);
}

void PacketHandOver::Receive(const QString& packet) {
    BringForward(m_window);
    if (!packet.isEmpty()) {
        m_waiting = packet;
        TryOpen();
    }
}

void PacketHandOver::TryOpen() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* chooser = qobject_cast<OpenPacketDialog*>(modal)) {
        // The user was about to choose a packet: the handed one is the choice. It opens once
        // the dialog's own loop has ended.
        chooser->reject();
    } else if (modal != nullptr) {
        BringForward(*modal);
    }
    if (modal != nullptr || m_window.Loading()) {
        m_retry.start();
        return;
    }
    const QString packet = std::exchange(m_waiting, QString());
    m_window.OpenHandedPacket(QFile::encodeName(packet).toStdString());
}

} // namespace zor
