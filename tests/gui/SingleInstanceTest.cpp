// One reader per work directory, as two real processes of the program meet: the later start
// hands its packet over and ends, a listing runs beside the reader, and a socket left by a
// reader that was killed is taken over by the next one. Where the reader is busy, this test
// is the reader and holds its own events. Offscreen.
#include "platform/SingleInstance.h"

#include "core/Paths.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/stat.h>

using namespace zor;

namespace {

constexpr int kStartMs = 60000; // a sanitized build on a loaded machine starts slowly

// The program in the test's program directory, offscreen.
std::unique_ptr<QProcess>
Start(const QStringList& args, const QString& folder = QString(),
      QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(folder.isEmpty() ? QDir::currentPath() : folder);
    process->setProcessChannelMode(channels);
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

// A start whose standard error the test reads.
std::unique_ptr<QProcess> StartHeard(const QStringList& args) {
    auto process = Start(args, QString(), QProcess::SeparateChannels);
    process->setReadChannel(QProcess::StandardError);
    return process;
}

// What the start says on standard error until it says `words`; blocking here leaves this
// process's own events waiting.
QByteArray HearUntil(QProcess& process, const QByteArray& words) {
    QByteArray said;
    while (!said.contains(words) && process.waitForReadyRead(kStartMs)) {
        said += process.readAll();
    }
    return said;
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

    // A reader too busy to answer has the packet on its socket: the second start says it was
    // handed over, ends once the reader takes it, and the reader opens it once.
    void BusyReaderTakesAHandedPacketOnce() {
        QVERIFY(LockWorkDir());
        SingleInstance reader(GetProgramDir());
        QVERIFY(reader.Listen());
        QSignalSpy handed(&reader, &SingleInstance::PacketHanded);
        const QString demo = DemoCopy();
        const auto second = StartHeard({demo});
        const QByteArray said = HearUntil(*second, "opens there as soon as it is free");
        QVERIFY2(said.contains("'" + demo.toUtf8() + "' was handed over"), said.constData());
        QCOMPARE(second->state(), QProcess::Running);
        QCOMPARE(handed.count(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(handed.count(), 1, kStartMs);
        QCOMPARE(handed.first().first().toString(), demo);
        QVERIFY(second->waitForFinished(kStartMs));
        QCOMPARE(second->exitCode(), 0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(handed.count(), 1);
        ReleaseWorkDirLock();
    }

    // A start that hands its packet over again (its first try got no answer) is acted on once.
    void RepeatedHandOverIsTakenOnce() {
        SingleInstance reader(GetProgramDir());
        QVERIFY(reader.Listen());
        QSignalSpy handed(&reader, &SingleInstance::PacketHanded);
        SingleInstance second(GetProgramDir());
        QSignalSpy answered(&second, &SingleInstance::HandOverAnswered);
        // The reader shares this thread, so neither try is answered while it waits.
        QCOMPARE(second.HandOver(QStringLiteral("/one.qwk"), 0), HandOverResult::Delivered);
        QCOMPARE(second.HandOver(QStringLiteral("/one.qwk"), 0), HandOverResult::Delivered);
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, kStartMs);
        QCOMPARE(answered.first().first().toBool(), true);
        QCoreApplication::processEvents();
        QCOMPARE(handed.count(), 1);
        QCOMPARE(handed.first().first().toString(), QStringLiteral("/one.qwk"));
    }

    // With the work directory taken and nobody answering on the socket, the second start says
    // that its packet was not handed over.
    void UnansweredStartSaysThePacketWasNotHandedOver() {
        QVERIFY(LockWorkDir());
        // The packet is named as the file system spells it, outside code page 437 too.
        const QString demo = QString::fromStdString(m_home->CopyIn(ZOR_DEMO_PACKET, "Ñandú €.QWK"));
        const auto second = StartHeard({demo});
        const QByteArray said = HearUntil(*second, "was not opened");
        QVERIFY2(said.contains("'" + demo.toUtf8() + "' was not handed over"), said.constData());
        second->kill(); // its notice waits for a click
        second->waitForFinished();
        ReleaseWorkDirLock();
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
