/*
 * Tests how a board's password is stored, read, renamed, removed and asked for, first on a session
 * bus without a secret store and then with a private keyring. The requests answer through
 * callbacks, so the helpers run the event loop until the answer is in. The order of the tests
 * matters: the one without a store has to run before the keyring is started. Passwords kept for
 * the run outlive a single test, so each test removes what it leaves behind.
 */
#include "connect/BoardPasswords.h"

#include "core/Boards.h"
#include "core/Settings.h"
#include "support/CapturedOutput.h"
#include "support/PrivateKeyring.h"
#include "support/TempHome.h"
#include "ui/DialogUtil.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace zor;
using namespace zor::test;

namespace {

// What a test stores; found nowhere else afterwards.
const QString kPassword = QStringLiteral("Wr0ng-H0rse+Battery");
// Differs from the first, so a read shows which of two writes the store holds.
const QString kOtherPassword = QStringLiteral("St4ple-Corr3ct*Again");

// `done` is needed because NoStore, the initial lookup, is also a real answer.
struct Answer {
    bool done = false;
    PasswordLookup lookup = PasswordLookup::NoStore;
    QString password;
};

// Only the name varies, as passwords are looked up by it.
Board TestBoard(const char* name) {
    Board board;
    board.name = name;
    board.bbsId = "TESTBBS";
    board.host = "127.0.0.1";
    board.user = "sysop";
    return board;
}

// Looks for the dialog by object name among the visible top-level windows. One that is closed but
// not yet deleted does not count.
QDialog* PasswordDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("BoardPasswordDialog") && window->isVisible()) {
            return qobject_cast<QDialog*>(window);
        }
    }
    return nullptr;
}

} // namespace

class BoardPasswordsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    // Neither init() nor cleanup() touches it, so stored passwords would reach the next test
    // unless removed.
    std::unique_ptr<PrivateKeyring> m_keyring;
    QWidget m_window;

    // The answer is shared with the callback, so one that comes after the wait has run out still
    // writes to living memory. The wait sits in a lambda because QTRY_VERIFY leaves with a plain
    // return, which a function with a result cannot have.
    Answer Read(const std::string& name) {
        auto answer = std::make_shared<Answer>();
        ReadBoardPassword(name, &m_window, [answer](PasswordLookup lookup, const QString& found) {
            *answer = {true, lookup, found};
        });
        [&] { QTRY_VERIFY(answer->done); }();
        return *answer;
    }

    // True when the store took the password.
    bool Write(const std::string& name, const QString& password) {
        // Empty until the callback comes, then the store's own yes or no. A wait that runs out
        // counts as no.
        auto done = std::make_shared<std::optional<bool>>();
        WriteBoardPassword(name, password, &m_window, [done](bool stored) { *done = stored; });
        [&] { QTRY_VERIFY(done->has_value()); }();
        return done->value_or(false);
    }

    void Remove(const std::string& name) {
        auto done = std::make_shared<bool>(false);
        RemoveBoardPassword(name, &m_window, [done] { *done = true; });
        QTRY_VERIFY(*done);
    }

    // Starts a connection's request and answers its dialog with `typed` when one comes.
    std::shared_ptr<std::optional<std::optional<QString>>> Obtain(const Board& board,
                                                                  PasswordNeed need) {
        // The outer optional is empty while the request runs; the inner one is empty when the user
        // gave no password. Nothing is waited for here, because the dialog has to be answered
        // first.
        auto obtained = std::make_shared<std::optional<std::optional<QString>>>();
        ObtainBoardPassword(
            &m_window, board, need,
            [obtained](const std::optional<QString>& password) { *obtained = password; });
        return obtained;
    }

    // Control 150 is the password field, 1 the button that accepts and 2 the one that cancels. A
    // failed check leaves only this function, and the caller goes on.
    static void Type(const QString& typed) {
        QTRY_VERIFY(PasswordDialog() != nullptr);
        QDialog* dialog = PasswordDialog();
        auto* field = qobject_cast<QLineEdit*>(FindControl(dialog, 150));
        QVERIFY(field != nullptr);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, typed);
        QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
    }

private slots:
    void init() {
        m_home = std::make_unique<TempHome>();
        // The settings must be open before the boards are saved into them.
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        const std::vector<Board> boards{TestBoard("Test Board"), TestBoard("Other Board")};
        QVERIFY(SaveBoards(boards));
    }

    void cleanup() {
        // Closed while their folder still exists.
        CloseSettings();
        m_home.reset();
    }

    // Runs before the keyring starts: the bus answers, but no secret store is on it.
    void WithoutAStoreATypedPasswordIsKeptForTheRunOnly() {
        if (PrivateSessionFolder().empty()) {
            QSKIP("no private D-Bus session could start (dbus-run-session is missing)");
        }
        // NoStore means there is nothing to ask; NoneStored, in the later tests, means the store
        // has no entry.
        QCOMPARE(Read("Test Board").lookup, PasswordLookup::NoStore);
        const auto first = Obtain(TestBoard("Test Board"), PasswordNeed::First);
        Type(kPassword);
        QTRY_VERIFY(first->has_value());
        QCOMPARE(**first, std::optional(kPassword));
        // Stored as "Test Board" and asked for as "test board": case makes no difference to the
        // name.
        QCOMPARE(PasswordForRun("test board"), std::optional(kPassword));
        // The next connection of the run asks no more.
        const auto second = Obtain(TestBoard("TEST BOARD"), PasswordNeed::First);
        QTRY_VERIFY(second->has_value());
        QCOMPARE(**second, std::optional(kPassword));
        QVERIFY(PasswordDialog() == nullptr);
        // The store refuses, yet the password is kept for the run.
        QVERIFY(!Write("Other Board", kOtherPassword));
        QCOMPARE(PasswordForRun("Other Board"), std::optional(kOtherPassword));
        // Removing also drops the copy kept for the run, which later tests expect to be absent.
        Remove("Test Board");
        Remove("Other Board");
        QCOMPARE(PasswordForRun("Test Board"), std::nullopt);
        QVERIFY(!FolderHolds(m_home->Path(), kPassword.toStdString()));
    }

    void StoredPasswordIsReadBackAndReachesNoFileNorOutput() {
        ZOR_REQUIRE_KEYRING(m_keyring);
        // The captured output goes beside the home, not into it, so it is no part of the folder
        // searched below. The process id keeps two runs apart.
        CapturedOutput output(m_home->Dir() + "../zor-output-" + std::to_string(::getpid()));
        QVERIFY(Write("Test Board", kPassword));
        // A password the store took is not kept for the run as well.
        QCOMPARE(PasswordForRun("Test Board"), std::nullopt);
        const Answer answer = Read("test BOARD");
        const std::string shown = output.Text();
        QCOMPARE(answer.lookup, PasswordLookup::Found);
        QCOMPARE(answer.password, kPassword);
        QCOMPARE(Read("Other Board").lookup, PasswordLookup::NoneStored);
        // Closed before the search, so that whatever closing writes is searched too.
        CloseSettings();
        QVERIFY(!FolderHolds(m_home->Path(), kPassword.toStdString()));
        QVERIFY(!FolderHolds(PrivateSessionFolder() + "/config", kPassword.toStdString()));
        QVERIFY2(shown.find(kPassword.toStdString()) == std::string::npos, shown.c_str());
        Remove("Test Board");
        QCOMPARE(Read("Test Board").lookup, PasswordLookup::NoneStored);
    }

    void RenamedBoardKeepsItsPassword() {
        ZOR_REQUIRE_KEYRING(m_keyring);
        QVERIFY(Write("Test Board", kPassword));
        auto done = std::make_shared<bool>(false);
        RenameBoardPassword("Test Board", "Renamed Board", &m_window, [done] { *done = true; });
        QTRY_VERIFY(*done);
        QCOMPARE(Read("Renamed Board").password, kPassword);
        QCOMPARE(Read("Test Board").lookup, PasswordLookup::NoneStored);
        Remove("Renamed Board");
    }

    void ConnectionAsksOnceAndStoresWhatIsTyped() {
        ZOR_REQUIRE_KEYRING(m_keyring);
        const Board board = TestBoard("Test Board");
        const auto first = Obtain(board, PasswordNeed::First);
        Type(kPassword);
        QTRY_VERIFY(first->has_value());
        QCOMPARE(**first, std::optional(kPassword));
        // The connection may get its password before the store has it, so the read is repeated
        // until it matches.
        QTRY_COMPARE(Read("Test Board").password, kPassword);
        QCOMPARE(PasswordForRun("Test Board"), std::nullopt);

        const auto stored = Obtain(board, PasswordNeed::First);
        QTRY_VERIFY(stored->has_value());
        QCOMPARE(**stored, std::optional(kPassword));
        QVERIFY(PasswordDialog() == nullptr);

        // Refused: asked again, saying so, and the new one replaces the stored one.
        const auto again = Obtain(board, PasswordNeed::Refused);
        QTRY_VERIFY(PasswordDialog() != nullptr);
        const QList<QLabel*> labels = PasswordDialog()->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text().contains(QLatin1String("refused"));
        }));
        Type(kOtherPassword);
        QTRY_VERIFY(again->has_value());
        QCOMPARE(**again, std::optional(kOtherPassword));
        QTRY_COMPARE(Read("Test Board").password, kOtherPassword);

        // Cancel gives none and changes nothing.
        const auto cancelled = Obtain(board, PasswordNeed::Refused);
        QTRY_VERIFY(PasswordDialog() != nullptr);
        QTest::mouseClick(FindControl(PasswordDialog(), 2), Qt::LeftButton);
        QTRY_VERIFY(cancelled->has_value());
        // The request did answer, but with no password.
        QCOMPARE(**cancelled, std::nullopt);
        QCOMPARE(Read("Test Board").password, kOtherPassword);
        Remove("Test Board");
    }
};

ZOR_PRIVATE_SESSION_MAIN(BoardPasswordsTest)
#include "BoardPasswordsTest.moc"
