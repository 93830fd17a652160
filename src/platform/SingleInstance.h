// One reader per work directory: the running one listens on a local socket private to the
// user, and a later start hands it its packet (or nothing) instead of starting a second
// window over the same work directory.
#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>
#include <string>

namespace zor {

// What became of a hand-over.
enum class HandOverResult {
    Taken,     // the running reader said it has the packet
    Delivered, // the packet is on the reader's socket, but the reader has not answered yet
    NotDelivered,
};

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket of the reader whose program directory is `programDir`.
    explicit SingleInstance(const std::string& programDir, QObject* parent = nullptr);

    // Starts listening; a socket left by a reader that ended without removing it is
    // replaced. Call only while holding the work directory's lock. False when it failed.
    bool Listen();
    // Hands `packet` (an absolute path, or empty) to the running reader, trying for up to
    // `waitMs` to reach it while it may still be starting. The packet is sent once; what
    // was delivered is never sent again, and a start repeats its one hand-over under the
    // same mark, so the reader acts on it once. After Delivered, HandOverAnswered tells
    // whether the reader took it in the end.
    HandOverResult HandOver(const QString& packet, int waitMs);

    // "$XDG_RUNTIME_DIR/zormail-HASH", else the same in a folder of the user's own under
    // the temporary folder; empty when no private folder is to be had.
    const QString& SocketPath() const { return m_socketPath; }

signals:
    // A later start handed over `packet` (empty: it named none).
    void PacketHanded(const QString& packet);
    // The reader answered a delivered hand-over (true), or went without taking it.
    void HandOverAnswered(bool taken);

private:
    void Receive();
    void Take(QLocalSocket* socket);
    void AwaitAnswer();

    QString m_socketPath;
    QLocalServer m_server;
    QByteArray m_mark;                    // this start's hand-over, the same in every try
    std::unique_ptr<QLocalSocket> m_sent; // a delivered hand-over waiting for its answer
    std::deque<QByteArray> m_seen;        // the marks of the latest hand-overs taken
};

} // namespace zor
