#include "reading/MainWindow.h"

#include "core/Paths.h"
#include "core/UserMessages.h"
#include "platform/Cp437.h"
#include "platform/StringTable.h"

#include <QCloseEvent>
#include <QStatusBar>
#include <QTimer>

namespace zor {

MainWindow::MainWindow(std::string packetPath)
    : m_handle(RegisterWindow(this, this)), m_startupPacket(std::move(packetPath)) {
    setObjectName(QStringLiteral("MainWnd"));
    setWindowTitle(QString::fromStdString(Cp437ToUtf8(LoadMessageString(9))));
    statusBar()->setObjectName(QStringLiteral("statusLine"));
    resize(800, 600);
    SetMainWindow(m_handle);
}

MainWindow::~MainWindow() {
    if (GetMainWindow() == m_handle) {
        SetMainWindow(nullptr);
    }
}

MsgParam MainWindow::HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam /*mp2*/) {
    switch (msg) {
    case UM_STATUSTEXT:
        statusBar()->showMessage(
            QString::fromStdString(Cp437ToUtf8(reinterpret_cast<const char*>(mp1))));
        return 0;
    case UM_QUERYPACKET:
        return reinterpret_cast<MsgParam>(m_packet.get());
    default:
        return 0;
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_started) {
        m_started = true;
        // After the window is on the screen, so that questions and the packer status have
        // their owner.
        QTimer::singleShot(0, this, &MainWindow::LoadStartupPacket);
    }
}

void MainWindow::LoadStartupPacket() {
    // A packet a Quick Exit left behind is resumed from the work directory (empty path).
    const bool resume = CheckPreviousSession(m_handle) == 1;
    const std::string path = resume ? std::string() : m_startupPacket;
    if ((resume || !path.empty()) && OpenPacket(m_handle, path, m_packet) == 0) {
        ShowPacketSummary();
    }
}

void MainWindow::ShowPacketSummary() {
    const BbsInfo& bbs = m_packet->m_bbs;
    setWindowTitle(
        QString::fromStdString(Cp437ToUtf8(LoadMessageString(9) + " - " + bbs.m_bbsName)));
    statusBar()->showMessage(tr("%1 messages in %2 conferences for %3")
                                 .arg(m_packet->m_messageCount)
                                 .arg(m_packet->m_conferences.size() - 2)
                                 .arg(QString::fromStdString(Cp437ToUtf8(bbs.m_userName))));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_packet) {
        ClosePacket(m_packet);
    }
    event->accept();
}

} // namespace zor
