// The main window. For now it opens the packet it is given (or the one a Quick Exit left
// in the work directory), shows what it holds in the status line, and closes it on exit.
#pragma once

#include "packet/Packet.h"
#include "platform/QtWindowMessage.h"

#include <QMainWindow>
#include <memory>
#include <string>

namespace zor {

class MainWindow : public QMainWindow, public MessageWindow {
    Q_OBJECT
public:
    explicit MainWindow(std::string packetPath);
    ~MainWindow() override;

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    WindowHandle Handle() const { return m_handle; }
    const Packet* CurrentPacket() const { return m_packet.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadStartupPacket();
    void ShowPacketSummary();

    WindowHandle m_handle;
    std::string m_startupPacket;
    std::unique_ptr<Packet> m_packet;
    bool m_started = false;
};

} // namespace zor
