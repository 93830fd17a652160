// A secret store of the test's own. The test program runs itself again inside a private D-Bus
// session (dbus-run-session, on a bus that starts no service on demand) with its home and XDG
// folders in a new temporary folder; there the test starts gnome-keyring-daemon, unlocked
// with a password of its own. Nothing reaches the user's session or keyring.
#pragma once

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zor::test {

// Set in the private session: the temporary folder that holds its home.
constexpr const char* PrivateSessionMark = "ZOR_TEST_PRIVATE_SESSION";
// How long the keyring may take to come up on a loaded machine before the tests skip.
constexpr int KeyringStartDeadlineMs = 60000;

inline std::string PrivateSessionFolder() {
    const char* folder = std::getenv(PrivateSessionMark);
    return folder != nullptr ? folder : "";
}

// Called first in main. Returns only inside the private session, or where none could start
// (the bus address then leads nowhere and the tests that need the store skip).
inline void RunInPrivateSession(char** argv) {
    if (std::getenv(PrivateSessionMark) != nullptr) {
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "zorkeyring-XXXXXX").string();
    const std::string folder = ::mkdtemp(pattern.data());
    for (const char* name : {"home", "data", "config", "cache", "run"}) {
        ::mkdir((folder + "/" + name).c_str(), 0700);
    }
    ::setenv(PrivateSessionMark, folder.c_str(), 1);
    ::setenv("HOME", (folder + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/no-bus").c_str(), 1);
    const std::string config = "--config-file=" ZOR_TEST_DATA "/dbus/session.conf";
    std::vector<char*> args{const_cast<char*>("dbus-run-session"),
                            const_cast<char*>(config.c_str()), const_cast<char*>("--")};
    for (char** arg = argv; *arg != nullptr; ++arg) {
        args.push_back(*arg);
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    // Not started: no session, and nothing left behind.
    ::setenv(PrivateSessionMark, "", 1);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// gnome-keyring-daemon on the private bus, for as long as the object lives.
class PrivateKeyring {
public:
    PrivateKeyring() {
        const QString folder = QString::fromStdString(PrivateSessionFolder());
        if (folder.isEmpty() || !QDBusConnection::sessionBus().isConnected()) {
            m_unavailable = QStringLiteral("no private D-Bus session could start "
                                           "(dbus-run-session is missing or failed)");
            return;
        }
        QDBusServiceWatcher watcher(Service(), QDBusConnection::sessionBus(),
                                    QDBusServiceWatcher::WatchForRegistration);
        QEventLoop wait;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &wait,
                         &QEventLoop::quit);
        QObject::connect(&m_daemon, &QProcess::finished, &wait, &QEventLoop::quit);
        QObject::connect(&m_daemon, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
        QTimer::singleShot(KeyringStartDeadlineMs, &wait, &QEventLoop::quit);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets")});
        if (m_daemon.waitForStarted()) {
            // The login keyring's own password, not one the tests store.
            m_daemon.write("keyring-of-the-test");
            m_daemon.closeWriteChannel();
            if (!Answers()) {
                wait.exec();
            }
        }
        if (!Answers()) {
            m_unavailable = QStringLiteral("gnome-keyring-daemon did not come up on the private "
                                           "D-Bus session: ") +
                            m_daemon.errorString();
        }
    }
    ~PrivateKeyring() {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Empty when the keyring answers, else why not.
    const QString& Unavailable() const { return m_unavailable; }

private:
    static QString Service() { return QStringLiteral("org.freedesktop.secrets"); }
    static bool Answers() {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(Service());
    }

    QProcess m_daemon;
    QString m_unavailable;
};

} // namespace zor::test

// Skips the test where the keyring (a std::unique_ptr<PrivateKeyring>, started on first use)
// does not answer.
#define ZOR_REQUIRE_KEYRING(keyring)                                                               \
    do {                                                                                           \
        if (!(keyring)) {                                                                          \
            (keyring) = std::make_unique<zor::test::PrivateKeyring>();                             \
        }                                                                                          \
        if (!(keyring)->Unavailable().isEmpty()) {                                                 \
            QSKIP(qPrintable((keyring)->Unavailable()));                                           \
        }                                                                                          \
    } while (false)

// main() of a test program that needs the private session; its folder goes at the end.
#define ZOR_PRIVATE_SESSION_MAIN(TestObject)                                                       \
    int main(int argc, char** argv) {                                                              \
        zor::test::RunInPrivateSession(argv);                                                      \
        int result = 0;                                                                            \
        {                                                                                          \
            QApplication app(argc, argv);                                                          \
            TestObject test;                                                                       \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            result = QTest::qExec(&test, argc, argv);                                              \
        }                                                                                          \
        if (const std::string folder = zor::test::PrivateSessionFolder(); !folder.empty()) {       \
            std::error_code ec;                                                                    \
            std::filesystem::remove_all(folder, ec);                                               \
        }                                                                                          \
        return result;                                                                             \
    }
