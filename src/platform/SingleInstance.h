// One reader per work directory: the running one listens on a local socket private to the
// user, and a later start hands it its packet (or nothing) instead of starting a second
// window over the same work directory.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <string>

namespace zor {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket of the reader whose program directory is `programDir`.
    explicit SingleInstance(const std::string& programDir, QObject* parent = nullptr);

    // Starts listening; a socket left by a reader that ended without removing it is
    // replaced. Call only while holding the work directory's lock. False when it failed.
    bool Listen();
    // Hands `packet` (an absolute path, or empty) to the running reader, trying for up to
    // `waitMs` while it may still be starting. True when it took it.
    bool HandOver(const QString& packet, int waitMs) const;

    // "$XDG_RUNTIME_DIR/zormail-HASH", else the same in a folder of the user's own under
    // the temporary folder; empty when no private folder is to be had.
    const QString& SocketPath() const { return m_socketPath; }

signals:
    // A later start handed over `packet` (empty: it named none).
    void PacketHanded(const QString& packet);

private:
    void Receive();

    QString m_socketPath;
    QLocalServer m_server;
};

} // namespace zor
