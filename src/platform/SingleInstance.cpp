#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {

namespace {

constexpr char kGreeting[] = "zormail-handover-2";
constexpr char kTaken[] = "ok";
constexpr int kConnectWaitMs = 1000;
constexpr int kReplyWaitMs = 5000;
constexpr qint64 kMostBytes = 64 * 1024; // far more than a path needs
constexpr std::size_t kMarksKept = 64;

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

// One try: connects, sends the hand-over and waits for the reader's answer. A reader that
// is busy has the packet on its socket and reads it once it is free.
HandOverResult SendOnce(QLocalSocket& socket, const QString& socketPath,
                        const QByteArray& message) {
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectWaitMs)) {
        return HandOverResult::NotDelivered;
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kReplyWaitMs)) {
            socket.abort();
            return HandOverResult::NotDelivered;
        }
    }
    if (!socket.waitForReadyRead(kReplyWaitMs)) {
        return socket.state() == QLocalSocket::ConnectedState ? HandOverResult::Delivered
                                                              : HandOverResult::NotDelivered;
    }
    return socket.readAll() == kTaken ? HandOverResult::Taken : HandOverResult::NotDelivered;
}

} // namespace

SingleInstance::SingleInstance(const std::string& programDir, QObject* parent) : QObject(parent) {
    const QString folder = PrivateFolder();
    if (!folder.isEmpty()) {
        m_socketPath = folder + "/zormail-" + DirectoryKey(programDir);
    }
    m_mark = QUuid::createUuid().toRfc4122();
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

HandOverResult SingleInstance::HandOver(const QString& packet, int waitMs) {
    if (m_socketPath.isEmpty()) {
        return HandOverResult::NotDelivered;
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << QByteArray(kGreeting) << m_mark << packet;
    QElapsedTimer elapsed;
    elapsed.start();
    while (true) {
        auto socket = std::make_unique<QLocalSocket>();
        const HandOverResult result = SendOnce(*socket, m_socketPath, message);
        if (result == HandOverResult::Delivered) {
            if (m_sent) {
                m_sent->disconnect(this); // an earlier try: its answer is this one's
            }
            m_sent = std::move(socket);
            AwaitAnswer();
        }
        if (result != HandOverResult::NotDelivered || elapsed.elapsed() >= waitMs) {
            return result;
        }
        QThread::msleep(100);
    }
}

void SingleInstance::AwaitAnswer() {
    const auto answered = [this](bool taken) {
        m_sent->disconnect(this);
        emit HandOverAnswered(taken);
    };
    connect(m_sent.get(), &QLocalSocket::readyRead, this,
            [this, answered] { answered(m_sent->readAll() == kTaken); });
    connect(m_sent.get(), &QLocalSocket::disconnected, this, [answered] { answered(false); });
}

void SingleInstance::Receive() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Take(socket); });
    }
}

void SingleInstance::Take(QLocalSocket* socket) {
    if (socket->bytesAvailable() > kMostBytes) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.startTransaction();
    QByteArray greeting;
    QByteArray mark;
    QString packet;
    in >> greeting >> mark >> packet;
    if (!in.commitTransaction()) {
        return; // the rest is on its way
    }
    if (greeting != kGreeting) {
        socket->abort();
        return;
    }
    socket->write(kTaken);
    socket->flush();
    // A start that tries again after a broken connection sends the same mark.
    if (std::find(m_seen.begin(), m_seen.end(), mark) != m_seen.end()) {
        return;
    }
    m_seen.push_back(mark);
    if (m_seen.size() > kMarksKept) {
        m_seen.pop_front();
    }
    // Opening it may ask questions: not inside this socket's own signal.
    QMetaObject::invokeMethod(
        this, [this, packet] { emit PacketHanded(packet); }, Qt::QueuedConnection);
}

} // namespace zor
