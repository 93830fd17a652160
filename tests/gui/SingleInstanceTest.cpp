// One reader per work directory, as two real processes of the program meet: the later start
// hands its packet over and ends, a listing runs beside the reader, and a socket left by a
// reader that was killed is taken over by the next one. Offscreen.
#include "platform/SingleInstance.h"

#include "core/Paths.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/stat.h>

using namespace zor;

namespace {

constexpr int kStartMs = 20000; // a sanitized build starts slowly

// The program in the test's program directory, offscreen.
std::unique_ptr<QProcess> Start(const QStringList& args, const QString& folder = QString()) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(folder.isEmpty() ? QDir::currentPath() : folder);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(ZOR_PROGRAM), args);
    return process;
}

// Runs a start to its end; its exit code, or -1 when it did not end in time.
int Run(const QStringList& args, const QString& folder = QString()) {
    const auto process = Start(args, folder);
    if (!process->waitForFinished(kStartMs)) {
        process->kill();
        process->waitForFinished();
        return -1;
    }
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

QByteArray ControlFile() {
    QFile file(QString::fromStdString(GetWorkDir() + "/CONTROL.DAT"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t Mode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_home = std::make_unique<test::TempHome>();
        m_socket = SingleInstance(GetProgramDir()).SocketPath();
        QVERIFY(!m_socket.isEmpty());
    }

    void cleanup() {
        if (m_first) {
            m_first->kill();
            m_first->waitForFinished();
        }
        m_first.reset();
        QFile::remove(m_socket);
        m_home.reset();
    }

    void SecondStartHandsItsPacketToTheRunningReader() {
        StartFirst({});
        // The socket is the user's alone, in a folder of the user's alone.
        QCOMPARE(Mode(m_socket) & 077, mode_t(0));
        QCOMPARE(Mode(QFileInfo(m_socket).path()) & 0777, mode_t(0700));

        // Named as a file manager would not: relative to where the second start runs.
        const QFileInfo demo(DemoCopy());
        QCOMPARE(Run({demo.fileName()}, demo.path()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ControlFile().startsWith("ZOR Demo BBS"), kStartMs);

        // A listing beside it works in a folder of its own and leaves the reader's be.
        QCOMPARE(Run({"--list", ZOR_TEST_DATA "/packets/TESTBBS.QWK"}), 0);
        QVERIFY(ControlFile().startsWith("ZOR Demo BBS"));
        // A start without a packet only brings the window forward.
        QCOMPARE(Run({}), 0);
        QVERIFY(ControlFile().startsWith("ZOR Demo BBS"));

        // The next packet replaces the open one, as Open Mail Packet does.
        const QString next = QString::fromStdString(
            m_home->CopyIn(ZOR_TEST_DATA "/packets/TESTBBS.QWK", "TESTBBS.QWK"));
        QCOMPARE(Run({next}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            !ControlFile().isEmpty() && !ControlFile().startsWith("ZOR Demo BBS"), kStartMs);
        QCOMPARE(m_first->state(), QProcess::Running);
    }

    void SocketOfAKilledReaderIsTakenOver() {
        StartFirst({});
        m_first->kill();
        m_first->waitForFinished();
        QVERIFY(QFileInfo::exists(m_socket));
        // Nobody answers there: this start becomes the reader.
        StartFirst({});
        QCOMPARE(Run({DemoCopy()}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ControlFile().startsWith("ZOR Demo BBS"), kStartMs);
    }

private:
    // Opening a packet saves its reading state on it: never on the shared one.
    QString DemoCopy() const {
        return QString::fromStdString(m_home->CopyIn(ZOR_DEMO_PACKET, "DEMO.QWK"));
    }

    void StartFirst(const QStringList& args) {
        const QDateTime before = QFileInfo(m_socket).lastModified();
        m_first = Start(args);
        QVERIFY(m_first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo(m_socket).exists() && QFileInfo(m_socket).lastModified() != before, kStartMs);
    }

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<QProcess> m_first;
    QString m_socket;
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
