/*
 * Drives the Boards page of the setup notebook and its board dialog with mouse and keys, then
 * checks the boards in the settings, the passwords in a private keyring and the messages shown. An
 * edit passes through two stages: accepting the dialog changes the page's list, and only saving
 * the notebook writes boards and passwords. Boards a test needs beforehand are therefore saved
 * before the notebook is opened. Passwords arrive in the store later than the notebook closes, so
 * they are read repeatedly until they match.
 */
#include "connect/BoardPasswords.h"
#include "core/Boards.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "platform/QtMessageBox.h"
#include "setup/BoardDialog.h"
#include "setup/SetupNotebook.h"
#include "support/CapturedOutput.h"
#include "support/LayoutChecks.h"
#include "support/MessageRecorder.h"
#include "support/ModalDialog.h"
#include "support/PrivateKeyring.h"
#include "support/TempHome.h"
#include "ui/DialogUtil.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace zor;
using namespace zor::test;

namespace {

const QString kPassword = QStringLiteral("Pl4in-Sight*Nowhere");
// Differs from the first, so the renamed board and the new one under its old name can be told
// apart.
const QString kNewPassword = QStringLiteral("Sec0nd-Thought#Only");

constexpr int kBoardsTab = 7;
// Counts up from 340, so Add is 341, Edit 342, Remove 343 and Timeout 344. The order has to follow
// the ids of the page's controls.
enum PageId { ListId = 340, AddId, EditId, RemoveId, TimeoutId };

QTabWidget* Tabs(const SetupNotebook& notebook) {
    return qobject_cast<QTabWidget*>(FindControl(&notebook, 420));
}

QWidget* Page(const SetupNotebook& notebook) {
    return Tabs(notebook)->widget(kBoardsTab);
}

// Clicks the tab as a user would. The label is compared because the index alone would pick another
// page without notice if the tabs were reordered.
void ShowBoardsTab(const SetupNotebook& notebook) {
    QTabBar* bar = Tabs(notebook)->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(kBoardsTab).center());
    QCOMPARE(Tabs(notebook)->tabText(kBoardsTab), QStringLiteral("Boards"));
}

// Selects all, deletes and types, so the field sees real key events. An empty text just clears it.
// The focus set here is what the tests of refused fields rely on.
void Retype(QWidget* dialog, int id, const QString& text) {
    auto* field = qobject_cast<QLineEdit*>(FindControl(dialog, id));
    QVERIFY(field != nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Controls are found by id, and a missing one fails here. A disabled control is found too, but
// ignores the click.
void Click(QWidget* dialog, int id) {
    QWidget* control = FindControl(dialog, id);
    QVERIFY(control != nullptr);
    QTest::mouseClick(control, Qt::LeftButton);
}

// Opens the board dialog with the page's button `id` and lets `fill` type into it.
void InBoardDialog(const SetupNotebook& notebook, int id, std::function<void(BoardDialog*)> fill) {
    // The watcher has to exist before the click, since the click does not return while the modal
    // dialog is open. `fill` runs inside that click, and Done() tells afterwards whether a dialog
    // came at all.
    const OnModalDialog<BoardDialog> dialog(std::move(fill));
    Click(Page(notebook), id);
    QVERIFY(dialog.Done());
}

std::string IniText(const TempHome& home) {
    std::ifstream in(home.Dir() + "ZORMAIL.INI", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

class BoardsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<PrivateKeyring> m_keyring;
    // Held here and not in the tests, so that cleanup() can destroy it before the settings are
    // closed, even after a failed check.
    std::unique_ptr<SetupNotebook> m_notebook;
    QWidget m_window;

    // Builds a new notebook, so settings and boards must be in place before the call. Whether the
    // window was really exposed is ignored here; a wrong page is caught by the check of the tab's
    // label.
    SetupNotebook& Open() {
        m_notebook = std::make_unique<SetupNotebook>(nullptr);
        m_notebook->show();
        [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(m_notebook.get());
        ShowBoardsTab(*m_notebook);
        return *m_notebook;
    }

    // Control 1 accepts. A notebook that refuses a field stays visible, so the wait fails instead
    // of the test going on with nothing saved.
    void SaveNotebook() {
        QTest::mouseClick(FindControl(m_notebook.get(), 1), Qt::LeftButton);
        QTRY_VERIFY(!m_notebook->isVisible());
    }

    // The store's answer for the board, once it came.
    std::pair<PasswordLookup, QString> Stored(const std::string& name) {
        // Empty until the store answers, and shared with the callback in case that comes after the
        // wait has ended. If no answer comes, the result reads NoStore.
        auto answer = std::make_shared<std::optional<std::pair<PasswordLookup, QString>>>();
        ReadBoardPassword(name, &m_window, [answer](PasswordLookup lookup, const QString& found) {
            *answer = std::pair{lookup, found};
        });
        [&] { QTRY_VERIFY(answer->has_value()); }();
        return answer->value_or(std::pair{PasswordLookup::NoStore, QString()});
    }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<TempHome>();
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        // The folder is made first because the mail path set next points into it.
        std::filesystem::create_directory(m_home->Dir() + "qwk");
        WriteStringOption("Qwk Mail Path", m_home->Dir() + "qwk/*.QWK");
        // Fields the test leaves alone must pass their checks wherever it runs.
        WriteStringOption("Editor", "sh");
        // The target lies in the test's own home, where it can be written.
        WriteStringOption("Save To File", m_home->Dir() + "SAVE.TXT");
    }

    void cleanup() {
        // The notebook goes before the settings it edits, and the folder goes last.
        m_notebook.reset();
        CloseSettings();
        m_home.reset();
    }

    void AddedBoardIsSavedWithItsPasswordInTheStoreOnly() {
        ZOR_REQUIRE_KEYRING(m_keyring);
        // Records the messages shown from here on; the test ends by checking that there were none.
        const MessageRecorder recorder;
        // Written beside the home, because the home itself is searched for the password at the
        // end.
        CapturedOutput output(m_home->Dir() + "../zor-output-" + std::to_string(::getpid()));
        SetupNotebook& notebook = Open();
        InBoardDialog(notebook, AddId, [this](BoardDialog* dialog) {
            Retype(dialog, NameId, QStringLiteral("Local Board"));
            Retype(dialog, BbsIdId, QStringLiteral("LOCAL"));
            auto* protocol = qobject_cast<QComboBox*>(FindControl(dialog, ProtocolId));
            // A new board starts with FTPS, which the test leaves as it is and finds again in the
            // list's text.
            QCOMPARE(protocol->currentIndex(), int(BoardProtocol::ExplicitFtps));
            Retype(dialog, HostId, QStringLiteral("127.0.0.1"));
            Retype(dialog, PortId, QStringLiteral("2121"));
            Retype(dialog, UserId, QStringLiteral("sysop"));
            Retype(dialog, PasswordId, kPassword);
            auto* remote = qobject_cast<QLineEdit*>(FindControl(dialog, RemotePacketId));
            // The suggested remote name is the BBS ID in lower case with .qwk added: LOCAL gives
            // local.qwk.
            QCOMPARE(remote->placeholderText(), QStringLiteral("local.qwk"));
            QCOMPARE(
                qobject_cast<QLineEdit*>(FindControl(dialog, PacketFolderId))->placeholderText(),
                QString::fromStdString(m_home->Dir() + "qwk/"));
            Click(dialog, 1);
            // The dialog must be gone at once; a refused field would have kept it open.
            QVERIFY(!dialog->isVisible());
        });
        auto* list = qobject_cast<QListWidget*>(FindControl(Page(notebook), ListId));
        QCOMPARE(list->count(), 1);
        // The line has name, user, host and protocol, but not the port typed above.
        QCOMPARE(list->item(0)->text(), QStringLiteral("Local Board - sysop@127.0.0.1 (FTPS)"));
        // Nothing is written before the notebook is saved.
        QCOMPARE(Stored("Local Board").first, PasswordLookup::NoneStored);
        SaveNotebook();
        // The notebook is already closed here, and the store may still be taking the password.
        QTRY_COMPARE(Stored("Local Board").second, kPassword);
        const std::string shown = output.Text();

        const std::vector<Board> boards = LoadBoards();
        QCOMPARE(boards.size(), std::size_t(1));
        QCOMPARE(boards[0].name, std::string("Local Board"));
        QCOMPARE(boards[0].bbsId, std::string("LOCAL"));
        QCOMPARE(boards[0].host, std::string("127.0.0.1"));
        QCOMPARE(boards[0].port, 2121);
        QCOMPARE(boards[0].user, std::string("sysop"));
        // Read while the settings are still open, so saving the notebook must have reached the
        // disk by itself.
        QVERIFY(IniText(*m_home).find("Board 1 Host=127.0.0.1") != std::string::npos);
        CloseSettings();
        // Searched after the settings are closed, which covers anything written by closing them.
        QVERIFY(!FolderHolds(m_home->Path(), kPassword.toStdString()));
        QVERIFY2(shown.find(kPassword.toStdString()) == std::string::npos, shown.c_str());
        QVERIFY(recorder.Texts().empty());
    }

    void RenamedAndRemovedBoardsTakeTheirPasswordsAlong() {
        ZOR_REQUIRE_KEYRING(m_keyring);
        Board first;
        first.name = "First";
        first.bbsId = "FIRST";
        first.host = "first.example.org";
        // A copy that keeps the host, so the two boards differ by name and BBS ID.
        Board second = first;
        second.name = "Second";
        second.bbsId = "SECOND";
        QVERIFY(SaveBoards(std::vector{first, second}));
        auto written = std::make_shared<int>(0);
        // Both writes are under way together and the counter waits for the two callbacks. Their
        // results are ignored, as a failed write shows in the reads at the end.
        WriteBoardPassword("First", kPassword, &m_window, [written](bool) { ++*written; });
        WriteBoardPassword("Second", kPassword, &m_window, [written](bool) { ++*written; });
        QTRY_COMPARE(*written, 2);

        // Yes is what confirms the question asked by Remove.
        MessageRecorder recorder(MBID_YES);
        SetupNotebook& notebook = Open();
        auto* list = qobject_cast<QListWidget*>(FindControl(Page(notebook), ListId));
        list->setCurrentRow(0);
        // Renamed without a new password: the stored one moves with it.
        InBoardDialog(notebook, EditId, [](BoardDialog* dialog) {
            // The field is empty although a password is stored. An empty field therefore stands
            // for no change, not for an empty password.
            QVERIFY(qobject_cast<QLineEdit*>(FindControl(dialog, PasswordId))->text().isEmpty());
            Retype(dialog, NameId, QStringLiteral("Renamed"));
            Click(dialog, 1);
        });
        list->setCurrentRow(1);
        Click(Page(notebook), RemoveId);
        // One question in all: the rename before it must have asked nothing.
        QCOMPARE(recorder.Texts(), std::vector{Text::RemoveBoard});
        // A new board under the renamed one's old name starts with its own password, which
        // the move of the old one must not overtake.
        InBoardDialog(notebook, AddId, [](BoardDialog* dialog) {
            // FIRST and First are one name to the store, so the new board takes the very entry the
            // rename is about to move.
            Retype(dialog, NameId, QStringLiteral("FIRST"));
            Retype(dialog, BbsIdId, QStringLiteral("AGAIN"));
            Retype(dialog, HostId, QStringLiteral("again.example.org"));
            Retype(dialog, PasswordId, kNewPassword);
            Click(dialog, 1);
        });
        SaveNotebook();
        // The old password has to be moved from First to Renamed before the new one is written
        // under First. In the other order the move would carry the new password to Renamed and
        // leave First with none.
        QTRY_COMPARE(Stored("Renamed").second, kPassword);
        QTRY_COMPARE(Stored("First").second, kNewPassword);
        QCOMPARE(Stored("Second").first, PasswordLookup::NoneStored);
        const std::vector<Board> boards = LoadBoards();
        QCOMPARE(boards.size(), std::size_t(2));
        // The renamed board keeps its place, the removed one is gone and the new one comes last.
        QCOMPARE(boards[0].name, std::string("Renamed"));
        QCOMPARE(boards[1].bbsId, std::string("AGAIN"));
    }

    void RemoteNameDefaultsFollowTheChosenProtocol() {
        SetupNotebook& notebook = Open();
        InBoardDialog(notebook, AddId, [](BoardDialog* dialog) {
            Retype(dialog, BbsIdId, QStringLiteral("LOCAL"));
            auto* protocol = qobject_cast<QComboBox*>(FindControl(dialog, ProtocolId));
            auto* packet = qobject_cast<QLineEdit*>(FindControl(dialog, RemotePacketId));
            auto* reply = qobject_cast<QLineEdit*>(FindControl(dialog, RemoteReplyId));
            // Over HTTPS both names are the same script, whatever the BBS ID. Going back to FTP
            // has to build them from the ID again, with .qwk for the packet and .rep for the
            // reply.
            protocol->setCurrentIndex(int(BoardProtocol::Https));
            QCOMPARE(packet->placeholderText(), QStringLiteral("qwk.ssjs"));
            QCOMPARE(reply->placeholderText(), QStringLiteral("qwk.ssjs"));
            protocol->setCurrentIndex(int(BoardProtocol::Ftp));
            QCOMPARE(packet->placeholderText(), QStringLiteral("local.qwk"));
            QCOMPARE(reply->placeholderText(), QStringLiteral("local.rep"));
            dialog->reject();
        });
    }

    void RefusedFieldIsNamedAndTheDialogStaysOpen() {
        MessageRecorder recorder;
        SetupNotebook& notebook = Open();
        InBoardDialog(notebook, AddId, [&recorder](BoardDialog* dialog) {
            // The refused field is typed first, so that the focus has to come back to it.
            Retype(dialog, HostId, QStringLiteral("ftp://bbs.example.org/"));
            Retype(dialog, NameId, QStringLiteral("Board"));
            Retype(dialog, BbsIdId, QStringLiteral("BRD"));
            Click(dialog, 1);
            QVERIFY(dialog->isVisible());
            // One message only, although the dialog was filled in just partly: the check stops at
            // the host.
            QCOMPARE(recorder.Texts(), std::vector{Text::BoardHostUnfit});
            // The message quotes the refused text, so the user sees what was wrong.
            QCOMPARE(Utf8TextOf(recorder.Requests().back()).find("ftp://bbs.example.org/") !=
                         std::string::npos,
                     true);
            QCOMPARE(dialog->focusWidget(), FindControl(dialog, HostId));
            // Typed before the host is corrected, so the focus has to move back here as well.
            Retype(dialog, RemoteReplyId, QStringLiteral("../brd.rep"));
            Retype(dialog, HostId, QStringLiteral("bbs.example.org"));
            Click(dialog, 1);
            QVERIFY(dialog->isVisible());
            QCOMPARE(recorder.Texts().back(), Text::BoardRemoteNameUnfit);
            QCOMPARE(dialog->focusWidget(), FindControl(dialog, RemoteReplyId));
            Retype(dialog, RemoteReplyId, QString());
            // Pasted: a line break would end the PASS command and start another.
            auto* password = qobject_cast<QLineEdit*>(FindControl(dialog, PasswordId));
            // Put in with setText(), because a typed Enter would act as a key of the dialog and
            // not end up in the field.
            password->setText(QStringLiteral("secret\r\nDELE brd.qwk"));
            Click(dialog, 1);
            QVERIFY(dialog->isVisible());
            QCOMPARE(recorder.Texts().back(), Text::BoardFieldHasControls);
            QCOMPARE(dialog->focusWidget(), password);
            dialog->reject();
        });
        // Neither the refused attempts nor the final reject may have added a board.
        QCOMPARE(qobject_cast<QListWidget*>(FindControl(Page(notebook), ListId))->count(), 0);
    }

    void DoubleClickEditsAndEnterSaves() {
        Board board;
        board.name = "Only";
        board.bbsId = "ONLY";
        board.host = "only.example.org";
        QVERIFY(SaveBoards(std::vector{board}));
        SetupNotebook& notebook = Open();
        auto* list = qobject_cast<QListWidget*>(FindControl(Page(notebook), ListId));
        {
            // The watcher rejects the dialog, so the board stays as it was and the double click
            // can return.
            const OnModalDialog<BoardDialog> dialog([](BoardDialog* opened) { opened->reject(); });
            // Item rectangles are in the viewport's coordinates, which is why the clicks go to the
            // viewport and not to the list.
            const QPoint item = list->visualItemRect(list->item(0)).center();
            // A double click is a press and release, then a second press that comes as one.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item);
            QVERIFY(dialog.Done());
        }
        list->setFocus();
        // No dialog is expected now. If Enter did open one, it would be rejected and fail the
        // Done() check instead of holding up the test.
        const OnModalDialog<BoardDialog> unexpected([](BoardDialog* opened) { opened->reject(); });
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!notebook.isVisible());
        QVERIFY(!unexpected.Done());
        QCOMPARE(notebook.result(), int(QDialog::Accepted));
    }

    void ForgetDropsTheTrustedCertificate() {
        Board board;
        board.name = "Trusted";
        board.bbsId = "TRUST";
        board.host = "trusted.example.org";
        board.certificate = "AB:CD:EF";
        QVERIFY(SaveBoards(std::vector{board}));
        SetupNotebook& notebook = Open();
        InBoardDialog(notebook, EditId, [](BoardDialog* dialog) {
            auto* shown = qobject_cast<QLineEdit*>(FindControl(dialog, CertificateId));
            // The stored certificate is shown for reading only; the button is the way to drop it.
            QCOMPARE(shown->text(), QStringLiteral("AB:CD:EF"));
            QVERIFY(shown->isReadOnly());
            Click(dialog, ForgetCertificateId);
            QVERIFY(shown->text().isEmpty());
            // With nothing left to forget, the button turns itself off.
            QVERIFY(!FindControl(dialog, ForgetCertificateId)->isEnabled());
            Click(dialog, 1);
        });
        SaveNotebook();
        // The empty value reaches the settings only after both the dialog and the notebook were
        // accepted.
        QCOMPARE(LoadBoards()[0].certificate, std::string());
    }

    void TimeoutIsSavedWithinItsBounds() {
        SetupNotebook& notebook = Open();
        auto* timeout = qobject_cast<QLineEdit*>(FindControl(Page(notebook), TimeoutId));
        // With no timeout in the fresh settings, the page shows 60.
        QCOMPARE(timeout->text(), QStringLiteral("60"));
        Retype(Page(notebook), TimeoutId, QStringLiteral("9999"));
        SaveNotebook();
        // 9999 is above the upper bound, so it is saved as 3600 and not refused; the notebook
        // closes as usual.
        QCOMPARE(Query(Key::TransferTimeout), 3600);
    }

    // One row for each font size. init() and cleanup() run around every row, so each starts with
    // fresh settings.
    void PageAndDialogFitTheirFontAndArePictured_data() { AddFontSizeRows(); }

    void PageAndDialogFitTheirFontAndArePictured() {
        QFETCH(int, points);
        // Set before the notebook is opened, so that its controls are laid out in this size, and
        // kept until the row ends.
        const FontPoints font(points);
        Board board;
        board.name = "Pictured";
        board.bbsId = "PICT";
        board.host = "bbs.example.org";
        board.protocol = BoardProtocol::Ftp;
        // 32 pairs, 95 characters with the colons, so the dialog is checked with a long
        // certificate in its field.
        board.certificate = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:"
                            "89:AB:CD:EF:01:23:45:67:89";
        QVERIFY(SaveBoards(std::vector{board}));
        SetupNotebook& notebook = Open();
        CheckFitsScreen(&notebook);
        CheckControlsFit(Page(notebook));
        SavePicture(notebook, QStringLiteral("Setup-Boards"), points);
        InBoardDialog(notebook, EditId, [points](BoardDialog* dialog) {
            // Sizes are final only once the dialog is on the screen, so wait for that before
            // measuring.
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            CheckFitsScreen(dialog);
            CheckControlsFit(dialog);
            // The counterpart to the test of Forget: with a certificate stored, the button can be
            // used.
            QVERIFY(FindControl(dialog, ForgetCertificateId)->isEnabled());
            SavePicture(*dialog, QStringLiteral("BoardDialog"), points);
        });
    }
};

ZOR_PRIVATE_SESSION_MAIN(BoardsPageTest)
#include "BoardsPageTest.moc"
