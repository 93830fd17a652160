// File > Get New Mail in the main window against a local FTPS server: the waiting REP goes
// out, the board's certificate is trusted once, the new packet opens, a second run has no new
// mail, and Cancel stops a stalled transfer while the window stays usable.
#include "connect/GetMailFlow.h"

#include "connect/BoardPasswords.h"
#include "connect/GetMailDialog.h"
#include "core/Boards.h"
#include "core/Settings.h"
#include "packet/Packet.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "reading/MainCommands.h"
#include "reading/MainWindow.h"
#include "support/MailServer.h"
#include "support/ReaderHome.h"
#include "support/ScopedEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace zor;

namespace {

namespace fs = std::filesystem;

// Sends menu commands to a real MainWindow and then polls, with the event loop running, until the
// expected dialog, message or packet turns up. Each test has its own home directory and its own
// server, and AddBoard ties the two together: it saves a board that points at the server's port
// and keeps the password in memory for the run. What happened is read from three places: the files
// on both sides, the messages recorded by the home, and the path of the packet that is open. The
// board must be saved before the command is sent, since the run works from the saved boards.
constexpr const char* User = "sysop";
constexpr const char* Password = "tr0ub4dor&3";
// A transfer over the loopback takes well under this, however loaded the machine.
constexpr int TransferDeadlineMs = 60000;

// Reads the bytes unchanged up to the end of the file. A file that can't be opened gives an empty
// string, so comparing with a reply that isn't empty also proves that the file exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Looks through all the messages recorded since the test began, so it can't tell which of two runs
// showed one.
bool Shown(const test::ReaderHome& home, Text text) {
    return std::find(home.shown.begin(), home.shown.end(), text) != home.shown.end();
}

// Goes through all widgets and keeps those that are windows, so a dialog owned by the main window
// is found too. It gives null while the dialog is absent or hidden, which lets the callers poll it
// both for opening and for closing.
QWidget* VisibleTopLevel(const QString& name) {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isWindow() && widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

void SendCommand(const MainWindow& window, int id) {
    SendMsg(window.Handle(), WM_COMMAND, id);
}

} // namespace

class GetMailFlowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<test::ReaderHome>();
        m_home->answer = MBID_OK;
        // No secret store answers here: the password is the one typed for this run.
        m_noBus = std::make_unique<test::ScopedEnvironment>(
            "DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_home->Dir() + "no-bus").c_str());
        m_packets = m_home->Dir() + "packets/";
        fs::create_directories(m_packets);
        m_open = m_home->CopyIn(ZOR_TEST_DATA "/packets/VISION3.QWK", "VISION3.QWK");
        QVERIFY(!m_open.empty());
    }

    void cleanup() {
        // The bus address names a path inside the home directory, so it is given up before the
        // home is.
        m_noBus.reset();
        m_home.reset();
    }

    void SendsTheReplyOpensTheNewPacketThenHasNoNewMail() {
        test::MailServer server(test::MailServer::Kind::Ftps, m_home->Dir() + "server", User,
                                Password);
        // Port 0 means that the server did not start; its log then becomes the failure message.
        QVERIFY2(server.Port() != 0, server.Log().c_str());
        // The server holds the packet under a lower-case name, while the local file is expected as
        // ZORDEMO.QWK. The reply likewise leaves as ZORDEMO.REP and arrives as zordemo.rep.
        fs::copy_file(ZOR_DEMO_PACKET, server.Root() + "zordemo.qwk");
        const std::string reply(3000, 'R');
        std::ofstream(m_packets + "ZORDEMO.REP", std::ios::binary) << reply;
        // AddBoard sets no certificate, and that is what makes the trust question appear in this
        // test and not in the others.
        const Board board = AddBoard(server);
        MainWindow window(m_open);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);

        SendCommand(window, Command::GetNewMail);
        // The assignment sits inside the polled condition: it is repeated until the dialog shows,
        // and the pointer is then ready for the lines below.
        QWidget* trust = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((trust = VisibleTopLevel("TrustCertificateDialog")) != nullptr,
                                 TransferDeadlineMs);
        // The user is shown the fingerprint of the very certificate that this server presents.
        QVERIFY(trust->findChild<QLineEdit*>()->text() ==
                QString::fromStdString(server.Fingerprint()));
        trust->findChild<QPushButton*>(QStringLiteral("id1"))->click();
        // The current packet can be null while one packet gives way to the next, so each poll
        // tests the pointer before the path.
        QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPacket() != nullptr &&
                                     window.CurrentPacket()->m_path == m_packets + "ZORDEMO.QWK",
                                 TransferDeadlineMs);
        QCOMPARE(ReadFile(server.Root() + "zordemo.rep"), reply);
        // A reply that went out is kept in the sent folder and must leave the packet folder, where
        // it would still count as waiting.
        QCOMPARE(ReadFile(m_packets + "sent/ZORDEMO.REP"), reply);
        QVERIFY(!fs::exists(m_packets + "ZORDEMO.REP"));
        // The accepted fingerprint is saved with the board, so the second run below has no
        // question to ask.
        QCOMPARE(LoadBoards().front().certificate, server.Fingerprint());
        QTRY_VERIFY(VisibleTopLevel("GetMailDialog") == nullptr);

        // The open packet is the board's own now: it is closed first, and the board has
        // nothing new.
        SendCommand(window, Command::GetMailButton);
        QTRY_VERIFY_WITH_TIMEOUT(Shown(*m_home, Text::GetMailNoNewMail), TransferDeadlineMs);
        QVERIFY(VisibleTopLevel("TrustCertificateDialog") == nullptr);
        // Nothing new came: the packet closed for the run is open again.
        QTRY_VERIFY(window.CurrentPacket() != nullptr &&
                    window.CurrentPacket()->m_path == m_packets + "ZORDEMO.QWK");
        // The password went nowhere near the settings.
        CloseSettings();
        // The file is read while the settings are closed, and they are opened again before
        // LoadBoards needs them.
        QVERIFY(ReadFile(m_home->Dir() + "ZORMAIL.INI").find(Password) == std::string::npos);
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        QCOMPARE(board.name, LoadBoards().front().name);
    }

    void CancelStopsAStalledTransferAndTheWindowStaysUsable() {
        // The last argument makes the server stall after 8192 bytes. The file holds 100000, so the
        // transfer can't finish by itself, and the amount shown stops at 8192 / 1024 = 8.0 kB,
        // which is why the wait below looks for a text that starts with 8.
        test::MailServer server(test::MailServer::Kind::Ftps, m_home->Dir() + "server", User,
                                Password, 8192);
        QVERIFY2(server.Port() != 0, server.Log().c_str());
        std::ofstream(server.Root() + "zordemo.qwk", std::ios::binary) << std::string(100000, 'Q');
        Board board = AddBoard(server);
        // With the fingerprint saved beforehand, no trust question holds up the run before the
        // transfer starts.
        board.certificate = server.Fingerprint();
        QVERIFY(SaveBoards(std::vector<Board>{board}));
        MainWindow window(m_open);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);

        SendCommand(window, Command::GetNewMail);
        QWidget* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = VisibleTopLevel("GetMailDialog")) != nullptr &&
                                     dialog->findChild<QLabel*>(QStringLiteral("id132"))
                                         ->text()
                                         .startsWith(QStringLiteral("8")),
                                 TransferDeadlineMs);
        // The reader goes on while the transfer waits on the server.
        const Packet* open = window.CurrentPacket();
        SendCommand(window, Command::NextMessage);
        // The same pointer means that the run has neither closed nor replaced the packet being
        // read.
        QCOMPARE(window.CurrentPacket(), open);
        dialog->findChild<QPushButton*>(QStringLiteral("id2"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(Shown(*m_home, Text::GetMailCancelled), TransferDeadlineMs);
        QTRY_VERIFY(VisibleTopLevel("GetMailDialog") == nullptr);
        // Not even a partial download or an empty subfolder may remain after a cancel.
        QVERIFY(fs::is_empty(m_packets));
        QCOMPARE(window.CurrentPacket()->m_path, m_open);
    }

    void ARefusedPasswordIsAskedForAgainAndTheRunGoesOn() {
        test::MailServer server(test::MailServer::Kind::Ftps, m_home->Dir() + "server", User,
                                Password);
        QVERIFY2(server.Port() != 0, server.Log().c_str());
        fs::copy_file(ZOR_DEMO_PACKET, server.Root() + "zordemo.qwk");
        Board board = AddBoard(server);
        board.certificate = server.Fingerprint();
        QVERIFY(SaveBoards(std::vector<Board>{board}));
        // This replaces the right password that AddBoard has just kept, so it has to come after
        // that call.
        KeepPasswordForRun(board.name, QStringLiteral("an old password"));
        MainWindow window(m_open);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);

        SendCommand(window, Command::GetNewMail);
        QWidget* asked = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((asked = VisibleTopLevel("BoardPasswordDialog")) != nullptr,
                                 TransferDeadlineMs);
        asked->findChild<QLineEdit*>(QStringLiteral("id150"))->setText(Password);
        asked->findChild<QPushButton*>(QStringLiteral("id1"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPacket() != nullptr &&
                                     window.CurrentPacket()->m_path == m_packets + "ZORDEMO.QWK",
                                 TransferDeadlineMs);
        // A refused password leads to the question alone, without an error message on top of it.
        QVERIFY(!Shown(*m_home, Text::GetMailWrongPassword));
    }

private:
    // Saves a list of just this board, so LoadBoards().front() is the board under test. The copy
    // returned lets a test add a certificate and save again. A failed save only warns, because
    // QVERIFY can't be used in a function that returns a value.
    Board AddBoard(const test::MailServer& server) {
        Board board;
        board.name = "Demo Board";
        board.bbsId = "ZORDEMO";
        board.host = "127.0.0.1";
        board.port = server.Port();
        board.user = User;
        board.packetFolder = m_packets;
        if (!SaveBoards(std::vector<Board>{board})) {
            qWarning("the boards were not saved");
        }
        KeepPasswordForRun(board.name, QString::fromLatin1(Password));
        return board;
    }

    std::unique_ptr<test::ReaderHome> m_home;
    std::unique_ptr<test::ScopedEnvironment> m_noBus;
    // Ends with a slash, so file names are appended to it directly.
    std::string m_packets;
    // The packet open at the start of each test; it belongs to no board, so a change of the
    // current path shows that a run opened something.
    std::string m_open;
};

QTEST_MAIN(GetMailFlowTest)
#include "GetMailFlowTest.moc"
