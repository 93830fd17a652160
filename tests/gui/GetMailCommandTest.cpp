// zormail --get BOARD as cron runs it: a whole process without a terminal, its password in a
// keyring of the test's own, against a local FTPS server whose certificate the board trusts.
#include "connect/GetMailCommand.h"

#include "connect/BoardPasswords.h"
#include "core/Boards.h"
#include "core/Settings.h"
#include "support/MailServer.h"
#include "support/PrivateKeyring.h"
#include "support/TempHome.h"

#include <QEventLoop>
#include <QProcess>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace zor;

namespace {

namespace fs = std::filesystem;

// The server accepts this account and SaveBoard stores the same user, so a login fails only when
// the password is missing.
constexpr const char* User = "sysop";
constexpr const char* Password = "c0rrect horse";

// Read as binary so that packets compare byte for byte. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The code is -1 when the program did not exit normally, so a crash cannot pass for one of its own
// exit codes.
struct Run {
    int code = -1;
    QByteArray output; // standard output and error together
};

// The program with the test's settings, standard input not a terminal, as cron starts it.
Run RunProgram(const test::TempHome& home, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the program at the settings in the test's home; the rest of the environment is passed
    // on unchanged.
    environment.insert(QStringLiteral("ZORHOME"), QString::fromStdString(home.Path()));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Reading from the null device ends at once, so the program cannot wait for a password here.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(ZOR_PROGRAM), arguments);
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll()};
}

// Reads the program's terminal until `text` shows; false when it ended first.
bool WaitForOutput(QProcess& process, QByteArray& seen, const QByteArray& text) {
    // Output gathered by earlier calls stays in `seen` and is searched first, so a prompt that
    // arrived together with earlier text is not waited for again.
    while (!seen.contains(text)) {
        if (!process.waitForReadyRead(-1)) {
            return false;
        }
        seen += process.readAll();
    }
    return true;
}

} // namespace

class GetMailCommandTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_home = std::make_unique<test::TempHome>();
        // The same file the program reaches through ZORHOME: boards saved here are what it reads.
        // Tests that close the settings open them again at their end, ready for cleanup.
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        m_packets = m_home->Dir() + "packets/";
        fs::create_directories(m_packets);
    }

    void cleanup() {
        CloseSettings();
        m_home.reset();
    }

    void SendsTheReplyFetchesThenExitsThreeWithNoNewMail() {
        ZOR_REQUIRE_KEYRING(m_keyring);
        test::MailServer server(test::MailServer::Kind::Ftps, m_home->Dir() + "server", User,
                                Password);
        // Port 0 means that the server did not start; its log then says why.
        QVERIFY2(server.Port() != 0, server.Log().c_str());
        // File names follow the board's bbsId, "DOVE": lower case on the server, upper case in the
        // packet folder. Each temporary stream closes at the end of its statement, so the files
        // are complete before the program runs.
        std::ofstream(server.Root() + "dove.qwk", std::ios::binary) << std::string(5000, 'Q');
        std::ofstream(m_packets + "DOVE.REP", std::ios::binary) << std::string(700, 'R');
        SaveBoard(server, "Dove");
        StorePassword();

        // Asks for "dove" although the board is saved as "Dove": the case of the name does not
        // matter.
        const Run first = RunProgram(*m_home, {QStringLiteral("--get"), QStringLiteral("dove")});
        QVERIFY2(first.code == GetExitFetched, first.output.constData());
        QCOMPARE(ReadFile(m_packets + "DOVE.QWK"), std::string(5000, 'Q'));
        QCOMPARE(ReadFile(server.Root() + "dove.rep"), std::string(700, 'R'));
        // Once uploaded, the reply is kept under sent/.
        QVERIFY(fs::exists(m_packets + "sent/DOVE.REP"));
        // No terminal: all went well, so nothing for cron to mail.
        QCOMPARE(first.output, QByteArray());

        const Run second = RunProgram(*m_home, {QStringLiteral("--get"), QStringLiteral("Dove")});
        QVERIFY2(second.code == GetExitNoNewMail, second.output.constData());
        for (const Run& run : {first, second}) {
            QVERIFY(!run.output.contains(Password));
        }
        // The password belongs in the keyring; neither the output nor the settings file may
        // contain it.
        QVERIFY(ReadFile(m_home->Dir() + "ZORMAIL.INI").find(Password) == std::string::npos);
    }

    void FailuresExitOneWithTheirReason() {
        test::MailServer server(test::MailServer::Kind::Ftps, m_home->Dir() + "server", User,
                                Password);
        QVERIFY2(server.Port() != 0, server.Log().c_str());
        // A board whose password no store holds, whatever the test before stored.
        SaveBoard(server, "Tern");
        // The program opens this file in a process of its own, so the test lets go of it first.
        CloseSettings();

        const Run unknown =
            RunProgram(*m_home, {QStringLiteral("--get"), QStringLiteral("Nowhere")});
        QCOMPARE(unknown.code, GetExitFailed);
        QVERIFY2(
            unknown.output.contains("No board is named 'Nowhere'; the boards set up are: Tern"),
            unknown.output.constData());
        // With no password stored and no terminal to ask on.
        const Run noPassword =
            RunProgram(*m_home, {QStringLiteral("--get"), QStringLiteral("Tern")});
        QCOMPARE(noPassword.code, GetExitFailed);
        QVERIFY2(noPassword.output.contains("No password for Tern"), noPassword.output.constData());
        // A missing board name has its own exit code, apart from a fetch that failed.
        const Run usage = RunProgram(*m_home, {QStringLiteral("--get")});
        QCOMPARE(usage.code, GetExitUsage);
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
    }

    void OnATerminalItAsksForThePasswordUnechoedAndWhetherToTrust() {
        test::MailServer server(test::MailServer::Kind::Ftps, m_home->Dir() + "server", User,
                                Password);
        QVERIFY2(server.Port() != 0, server.Log().c_str());
        std::ofstream(server.Root() + "wren.qwk", std::ios::binary) << std::string(4000, 'W');
        // With an empty certificate the board trusts none yet, which brings up the question
        // answered below.
        SaveBoard(server, "Wren", "WREN", "");
        CloseSettings();

        QProcess terminal;
        StartOnTerminal(terminal, *m_home, "Wren");
        QByteArray seen;
        // The password may be sent only once the prompt shows: typed earlier, it could be echoed
        // by the terminal before the program turns echo off.
        QVERIFY2(WaitForOutput(terminal, seen, "Password for sysop at Wren: "), seen.constData());
        terminal.write(QByteArray(Password) + "\n");
        QVERIFY2(WaitForOutput(terminal, seen, "Trust it from now on? [y/N] "), seen.constData());
        // The fingerprint must be on screen by the time the user is asked to trust it.
        QVERIFY(seen.contains(server.Fingerprint().c_str()));
        terminal.write("y\n");
        // Tells script that no more input follows, so that it can end.
        terminal.closeWriteChannel();
        QVERIFY(terminal.waitForFinished(-1));
        seen += terminal.readAll();

        QVERIFY2(terminal.exitCode() == GetExitFetched, seen.constData());
        // `seen` holds everything the terminal showed, so an echoed password would turn up in it.
        QVERIFY2(!seen.contains(Password), seen.constData());
        // On a terminal the program reports its progress; the run without one printed nothing.
        QVERIFY2(seen.contains("Fetching from Wren: "), seen.constData());
        QCOMPARE(ReadFile(m_packets + "WREN.QWK"), std::string(4000, 'W'));
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        // The settings are opened again only after the program has ended, to read what it stored:
        // answering "y" saved the server's fingerprint with the board.
        QCOMPARE(LoadBoards().front().certificate, server.Fingerprint());
    }

    void APasswordTypedOnATerminalIsStoredForLaterRuns() {
        ZOR_REQUIRE_KEYRING(m_keyring);
        test::MailServer server(test::MailServer::Kind::Ftps, m_home->Dir() + "server", User,
                                Password);
        QVERIFY2(server.Port() != 0, server.Log().c_str());
        std::ofstream(server.Root() + "dove.qwk", std::ios::binary) << std::string(3000, 'F');
        // The default bbsId is used, so the packet is still dove.qwk although the board is called
        // Finch. Its certificate is already trusted, so only the password is asked for.
        SaveBoard(server, "Finch");
        CloseSettings();

        QProcess terminal;
        StartOnTerminal(terminal, *m_home, "Finch");
        QByteArray seen;
        QVERIFY2(WaitForOutput(terminal, seen, "Password for sysop at Finch: "), seen.constData());
        terminal.write(QByteArray(Password) + "\n");
        terminal.closeWriteChannel();
        QVERIFY(terminal.waitForFinished(-1));
        seen += terminal.readAll();
        QVERIFY2(terminal.exitCode() == GetExitFetched, seen.constData());

        // cron's run, with no terminal to ask on, finds it in the store (and the board has
        // nothing new since).
        const Run later = RunProgram(*m_home, {QStringLiteral("--get"), QStringLiteral("Finch")});
        QVERIFY2(later.code == GetExitNoNewMail, later.output.constData());
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        QVERIFY(ReadFile(m_home->Dir() + "ZORMAIL.INI").find(Password) == std::string::npos);
    }

private:
    // script(1) gives the program a terminal of its own.
    static void StartOnTerminal(QProcess& terminal, const test::TempHome& home, const char* board) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZORHOME"), QString::fromStdString(home.Path()));
        terminal.setProcessEnvironment(environment);
        terminal.setProcessChannelMode(QProcess::MergedChannels);
        // With -e script exits with the program's own code, which the tests check, and /dev/null
        // discards its transcript. The command goes through a shell with the board name unquoted,
        // so the name must be a single plain word.
        terminal.start(QStringLiteral("script"),
                       {QStringLiteral("-qefc"),
                        QStringLiteral(ZOR_PROGRAM " --get ") + QLatin1String(board),
                        QStringLiteral("/dev/null")});
    }

    // The word "trusted" stands for the fingerprint of the given server; any other value is stored
    // as it is, and an empty one means no certificate yet.
    void SaveBoard(const test::MailServer& server, const char* name, const char* bbsId = "DOVE",
                   const std::string& certificate = "trusted") {
        Board board;
        board.name = name;
        board.bbsId = bbsId;
        board.host = "127.0.0.1";
        board.port = server.Port();
        board.user = User;
        board.packetFolder = m_packets;
        board.certificate = certificate == "trusted" ? server.Fingerprint() : certificate;
        // Saves a list of just this board in place of earlier ones, so the front of LoadBoards is
        // the board under test.
        QVERIFY(SaveBoards(std::vector<Board>{board}));
    }

    void StorePassword() {
        // Stays empty until the callback has run, which keeps "no answer yet" apart from "not
        // stored".
        std::optional<bool> stored;
        QEventLoop loop;
        WriteBoardPassword("Dove", QString::fromLatin1(Password), &loop, [&](bool done) {
            stored = done;
            loop.quit();
        });
        // The callback may already have run inside WriteBoardPassword. Its quit would then have
        // come before exec and have no effect, and the loop would never end.
        if (!stored) {
            loop.exec();
        }
        QVERIFY(stored == true);
    }

    std::unique_ptr<test::TempHome> m_home;
    // Neither init nor cleanup resets it, so stored passwords can outlast a test. That is why the
    // tests use boards of different names.
    std::unique_ptr<test::PrivateKeyring> m_keyring;
    // Ends in a slash, so file names are appended directly. Replies are taken from this folder and
    // fetched packets are put into it.
    std::string m_packets;
};

ZOR_PRIVATE_SESSION_MAIN(GetMailCommandTest)
#include "GetMailCommandTest.moc"
