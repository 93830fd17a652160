#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {

namespace {

constexpr char kGreeting[] = "zormail-handover-1";
constexpr int kReplyWaitMs = 5000;
constexpr qint64 kMostBytes = 64 * 1024; // far more than a path needs

// A folder only the user can enter, or false.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

QString PrivateFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime)) {
        return QFile::decodeName(runtime);
    }
    // The temporary folder is shared: a folder someone else made there is never used.
    const QByteArray own =
        QFile::encodeName(QDir::tempPath()) + "/zormail-" + QByteArray::number(::getuid());
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return IsPrivateFolder(own) ? QFile::decodeName(own) : QString();
}

// FNV-1a: one socket per program directory, in a name of fixed length.
QString DirectoryKey(const std::string& programDir) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : programDir) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    return QString::number(hash, 16);
}

bool SendPacket(const QString& socketPath, const QString& packet) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000)) {
        return false;
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << QByteArray(kGreeting) << packet;
    socket.write(message);
    // The reader answers once it has the packet: until then the start is not done.
    return socket.waitForBytesWritten(kReplyWaitMs) && socket.waitForReadyRead(kReplyWaitMs) &&
           socket.readAll() == "ok";
}

} // namespace

SingleInstance::SingleInstance(const std::string& programDir, QObject* parent) : QObject(parent) {
    const QString folder = PrivateFolder();
    if (!folder.isEmpty()) {
        m_socketPath = folder + "/zormail-" + DirectoryKey(programDir);
    }
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::Receive);
}

bool SingleInstance::Listen() {
    if (m_socketPath.isEmpty()) {
        return false;
    }
    // The work directory's lock is ours, so a socket of this name is a dead reader's.
    QLocalServer::removeServer(m_socketPath);
    return m_server.listen(m_socketPath);
}

bool SingleInstance::HandOver(const QString& packet, int waitMs) const {
    if (m_socketPath.isEmpty()) {
        return false;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    while (!SendPacket(m_socketPath, packet)) {
        if (elapsed.elapsed() >= waitMs) {
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

void SingleInstance::Receive() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMostBytes) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.startTransaction();
            QByteArray greeting;
            QString packet;
            in >> greeting >> packet;
            if (!in.commitTransaction()) {
                return; // the rest is on its way
            }
            if (greeting != kGreeting) {
                socket->abort();
                return;
            }
            socket->write("ok");
            socket->flush();
            // Opening it may ask questions: not inside this socket's own signal.
            QMetaObject::invokeMethod(
                this, [this, packet] { emit PacketHanded(packet); }, Qt::QueuedConnection);
        });
    }
}

} // namespace zor
