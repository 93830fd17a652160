// What the running reader does with a packet that a later start of the program hands it: the
// window comes to the front and opens it as Open Mail Packet would.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace zor {

class MainWindow;

class PacketHandOver : public QObject {
    Q_OBJECT
public:
    explicit PacketHandOver(MainWindow& window);

    // Brings the window forward and opens `packet` (none when empty). The open-packet
    // dialog gives way to it; while another dialog or a load is under way the packet waits,
    // and a later one replaces it.
    void Receive(const QString& packet);

private:
    void TryOpen();

    MainWindow& m_window;
    QString m_waiting;
    QTimer m_retry;
};

} // namespace zor
