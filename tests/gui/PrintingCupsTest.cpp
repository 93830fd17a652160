// Printing on a real CUPS queue: a scheduler of the test's own in a temporary folder, with a
// queue whose backend keeps each job's bytes in a file. Skipped where no scheduler can run.
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "output/MessageText.h"
#include "output/Printing.h"
#include "platform/QtWindowMessage.h"
#include "support/PacketBuilder.h"
#include "support/PostedNotices.h"
#include "support/ReaderHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <memory>

using namespace zor;
using namespace zor::test;

namespace {

const QString kQueue = QStringLiteral("zortest");
// Only against a hang: on a loaded machine the scheduler and the tools are slow to answer.
constexpr int kToolMs = 120000;

// Counts UTF-8 bytes, not characters, so a short write is reported as a failure too.
bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

// A file that cannot be opened reads as empty, which no caller here accepts as a printed job.
QByteArray ReadJob(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The scheduler is started once and shared by all cases, while the home, the packet and the print
// spooler are set up anew for each. Whatever a case changes on the queue itself therefore lasts
// into the next one.
class PrintingCupsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the folder outlives the process that works
    // in it.
    QProcess m_cupsd;
    // Why no scheduler could be had, or empty when one is running. initTestCase fills it and init
    // skips each case that finds it set.
    QString m_skip;
    std::unique_ptr<ReaderHome> m_home;
    std::unique_ptr<Packet> m_packet;

    QString At(const QString& name) const { return m_dir.filePath(name); }

    // The scheduler's folders and files; the backend moves a finished job into out/.
    bool Configure(const QString& cupsBin) {
        for (const char* folder : {"spool", "tmp", "cache", "state", "out", "bin/backend"}) {
            if (!QDir().mkpath(At(QString::fromLatin1(folder)))) {
                return false;
            }
        }
        // Qt's permissions take one hex digit each for owner, current user, group and others.
        // 0x7777 lets everyone write, so the backend can store its jobs whichever account it runs
        // under.
        QFile::setPermissions(At(QStringLiteral("out")), QFileDevice::Permissions(0x7777));
        QFile::setPermissions(At(QStringLiteral("tmp")), QFileDevice::Permissions(0x7777));
        // Links the installed CUPS helpers into the test's ServerBin, all but the backend folder.
        // That one stays the test's own and holds nothing but the capture script.
        for (const QString& entry : QDir(cupsBin).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry != QLatin1String("backend")) {
                QFile::link(cupsBin + u'/' + entry, At(QStringLiteral("bin/")) + entry);
            }
        }
        // CUPS runs a backend without arguments to list its devices, and with the job number as $1
        // and perhaps a file as $6 to print; without a file the data comes on standard input. Job
        // 5 is written as .job-5 and renamed to job-5.out when complete, so PrintedJob cannot pick
        // up half a job.
        const QString backend = At(QStringLiteral("bin/backend/capture"));
        const QString out = At(QStringLiteral("out"));
        // Listens on a socket file in the temporary folder and asks for no login, so lpadmin can
        // add the queue without a password and the machine's own scheduler is left alone.
        return WriteText(At(QStringLiteral("cupsd.conf")),
                         QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                        "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                                        "  Allow all\n</Location>\n<Location /admin>\n"
                                        "  Order allow,deny\n  Allow all\n</Location>\n")
                             .arg(At(QStringLiteral("cups.sock")))) &&
               WriteText(At(QStringLiteral("cups-files.conf")),
                         QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                        "CacheDir %1/cache\nStateDir %1/state\n"
                                        "ErrorLog %1/error_log\nAccessLog %1/access_log\n"
                                        "PageLog %1/page_log\nServerBin %1/bin\n"
                                        "SystemGroup root\n")
                             .arg(m_dir.path())) &&
               WriteText(backend,
                         QStringLiteral("#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct capture "
                                        "\"Unknown\" \"Capture\"'; exit 0; }\n"
                                        "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > "
                                        "%1/.job-$1 && mv %1/.job-$1 %1/job-$1.out\n")
                             .arg(out)) &&
               QFile::setPermissions(backend, QFileDevice::Permissions(0x7555));
    }

    // Starts the scheduler and adds the queue; the reason when that cannot be done.
    QString StartScheduler() {
        // The folders are named because sbin is often missing from an ordinary user's PATH.
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        const QString lpadmin = QStandardPaths::findExecutable(
            QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (cupsd.isEmpty() || lpadmin.isEmpty()) {
            return QStringLiteral("cupsd and lpadmin (cups-daemon, cups-client) are not installed");
        }
        if (!m_dir.isValid() || !Configure(QStringLiteral("/usr/lib/cups"))) {
            return QStringLiteral("the scheduler's folder cannot be made");
        }
        // With -f the scheduler stays in the foreground, so m_cupsd follows the scheduler itself.
        // Otherwise it would detach, and neither the state check below nor terminate would reach
        // it.
        m_cupsd.start(cupsd,
                      {QStringLiteral("-f"), QStringLiteral("-c"), At(QStringLiteral("cupsd.conf")),
                       QStringLiteral("-s"), At(QStringLiteral("cups-files.conf"))});
        if (!m_cupsd.waitForStarted(kToolMs)) {
            return QStringLiteral("cupsd does not start");
        }
        // The client library finds the scheduler through CUPS_SERVER, for this process too.
        qputenv("CUPS_SERVER", At(QStringLiteral("cups.sock")).toLocal8Bit());
        // lpadmin fails until the scheduler listens; a scheduler that ended never will.
        QProcess add;
        bool added = false;
        // Runs lpadmin again and again until it succeeds or cupsd has ended. A dead scheduler also
        // ends the wait, with added still false, so success needs both values.
        const bool answered = QTest::qWaitFor(
            [&] {
                // The capture: scheme in the device address selects the backend file of that name,
                // and -E enables the queue and lets it accept jobs.
                add.start(lpadmin, {QStringLiteral("-p"), kQueue, QStringLiteral("-E"),
                                    QStringLiteral("-v"), QStringLiteral("capture:/jobs")});
                added = add.waitForFinished(kToolMs) && add.exitCode() == 0;
                return added || m_cupsd.state() != QProcess::Running;
            },
            kToolMs);
        if (answered && added) {
            return {};
        }
        // The text is what the last lpadmin attempt wrote, as each start of the process begins
        // with fresh output.
        return QStringLiteral("the scheduler takes no queue: ") +
               QString::fromLocal8Bit(add.readAllStandardError()).trimmed();
    }

    // The bytes of the one job that reached the queue.
    QByteArray PrintedJob() {
        // Waits for the first finished job, then insists on exactly one. None in time, or two at
        // once, gives an empty array, and the caller's comparison fails.
        QStringList jobs;
        // The void lambda takes the bare return that QTRY_VERIFY_WITH_TIMEOUT makes on failure, as
        // this function has to return a value.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                !(jobs = QDir(At(QStringLiteral("out"))).entryList({QStringLiteral("job-*.out")}))
                     .isEmpty(),
                kToolMs);
        }();
        return jobs.size() == 1 ? ReadJob(At(QStringLiteral("out/")) + jobs[0]) : QByteArray();
    }

    // Puts a two-line message into the packet and selects it; \xE3 is the QWK line end. It needs
    // the packet that init has built and the conference it has selected.
    const MessageHeader& Message() {
        const MessageHeader& header =
            PutMessage(*m_packet, TestMessage{}, "First line\xE3Second line\xE3");
        m_packet->m_conferences[FirstPacketConference].m_index = {1};
        SelectMessage(*m_packet, 0);
        return header;
    }

private slots:
    void initTestCase() {
        InstallQtMessageBackend();
        m_skip = StartScheduler();
    }

    void init() {
        InstallQtMessageBackend(); // again after a test that recorded the messages
        if (!m_skip.isEmpty()) {
            QSKIP(qPrintable(m_skip));
        }
        // Jobs of earlier cases have to go, since PrintedJob accepts a single file only.
        for (const QString& job :
             QDir(At(QStringLiteral("out"))).entryList({QStringLiteral("job-*.out")})) {
            QFile::remove(At(QStringLiteral("out/")) + job);
        }
        m_home = std::make_unique<ReaderHome>();
        m_packet = BuildPacket({{7, "General", {TestMessage{}}}});
        QCOMPARE(SelectConference(*m_packet, FirstPacketConference), 0);
        // Puts in the real system spooler, so that printing goes through to the test's queue;
        // cleanup takes it out again.
        SetPrintSpooler(SystemPrintSpooler());
    }

    void cleanup() {
        SetPrintSpooler({});
        m_packet.reset();
        m_home.reset();
    }

    // Also ends a scheduler that started but took no queue. The wait lets it finish before its
    // folder is removed.
    void cleanupTestCase() {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            m_cupsd.waitForFinished(kToolMs);
        }
    }

    // The captured bytes must equal the formatted text exactly, which shows that nothing on the
    // way through the queue converted it.
    void RawPrintIsARawJobOfTheQueue() {
        SetToggle(Toggle::PrintRaw, true);
        const MessageHeader& header = Message();
        PrintJobNow(*MakePrintJob(nullptr, *m_packet, header));
        const std::string layout = FormatMessageText(*m_packet, header);
        QCOMPARE(PrintedJob(), QByteArray::fromStdString(layout));
        // The system's only queue became the stored one.
        QCOMPARE(QueryStringOption("PrintQ", "", 256), kQueue.toStdString());
        QCOMPARE(m_home->shown, std::vector<Text>{});
    }

    // Both ways of printing, raw and with a font, must end in the same single notice. The notices
    // object is made anew in each round, so the second check does not see the first round's text.
    void QueueThatTakesNoJobsIsToldAbout() {
        QProcess reject;
        reject.start(QStandardPaths::findExecutable(QStringLiteral("cupsreject"),
                                                    {QStringLiteral("/usr/sbin")}),
                     {kQueue});
        QVERIFY(reject.waitForFinished(kToolMs) && reject.exitCode() == 0);
        for (const bool raw : {true, false}) {
            SetToggle(Toggle::PrintRaw, raw);
            StorePrintFont(QFont(QStringLiteral("DejaVu Sans"), 10));
            const PostedNotices notices;
            PrintJobNow(*MakePrintJob(PostedNotices::Window(), *m_packet, Message()));
            QCOMPARE(notices.Texts(), std::vector<Text>{Text::PrinterOpenFailed});
        }
        // The queue is shared, so it has to accept jobs again before the next case prints on it.
        QProcess accept;
        accept.start(QStandardPaths::findExecutable(QStringLiteral("cupsaccept"),
                                                    {QStringLiteral("/usr/sbin")}),
                     {kQueue});
        QVERIFY(accept.waitForFinished(kToolMs) && accept.exitCode() == 0);
    }

    void OutlinePrintIsADocumentOfTheQueue() {
        StorePrintFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        PrintJobNow(*MakePrintJob(nullptr, *m_packet, Message()));
        const QByteArray pdf = PrintedJob();
        QVERIFY(pdf.startsWith("%PDF"));
        QFile file(At(QStringLiteral("job.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
        // Closing flushes the file, which another process is about to read.
        file.close();
        QProcess text;
        // The dash sends the extracted text to standard output instead of to a file beside the
        // PDF.
        text.start(QStringLiteral("pdftotext"),
                   {At(QStringLiteral("job.pdf")), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(kToolMs));
        // Comparing PDF bytes would be of no use here, so the check is on the words a reader would
        // see on the page.
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        for (const char* shown : {"Date:", "From:", "SYSOP", "First line", "Second line"}) {
            QVERIFY2(printed.contains(QLatin1String(shown)), shown);
        }
        QCOMPARE(m_home->shown, std::vector<Text>{});
    }
};

QTEST_MAIN(PrintingCupsTest)
#include "PrintingCupsTest.moc"
