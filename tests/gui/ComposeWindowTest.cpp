// Writing a message through the external editor as a user does it on the demo packet: the
// main window's command, a scripted editor in a scripted terminal, the "Write New Message"
// dialog and the reply in the replies conference; its refusals and the editor's failure.
#include "compose/VoteDialog.h"
#include "compose/WriteNewDialog.h"
#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "core/StatusText.h"
#include "core/UserMessages.h"
#include "logic/BlueWaveTestSupport.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "reading/ConferenceListDialog.h"
#include "reading/MainWindow.h"
#include "support/LayoutChecks.h"
#include "support/ModalDialog.h"
#include "support/PollPacket.h"
#include "support/ReaderHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

using namespace zor;

namespace {

// Indexes into the packet's conference table, not the numbers the board gives its conferences: a
// reply written in MainBoard (2) carries conference number 0, one in QwkReaders (3) number 1.
constexpr int MainBoard = 2;
constexpr int QwkReaders = 3;
constexpr int PollGeneral = FirstPacketConference + 1; // conference 1 of the poll packet

// Dereferences without a check, so it may be called only while the window has a packet. The Open
// functions see to that by waiting for the load before they return a window; after Command::Close
// it no longer holds.
Packet& OpenedPacket(const MainWindow& window) {
    return *window.QueryPacket();
}

// Opening for writing empties an existing file, so a test can call this again on the editor's path
// to change what the editor does. The close flushes the text before anything runs the script. A
// failed QVERIFY leaves only this function, not the test.
void WriteScript(const std::string& path, const std::string& body) {
    QFile script(QString::fromStdString(path));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\n" + body).c_str());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Finds a control by its object name, 281 being "id281", and by its type. The result is null when
// either does not match, which MissingFieldIsNamedAndTheDialogStays uses to tell a line edit from
// a combination box.
template <class Control> Control* Field(QWidget* dialog, int id) {
    return dialog->findChild<Control*>(QStringLiteral("id%1").arg(id));
}

// Answers the "Write New Message" dialog when it has come up.
using OnWriteNewDialog = test::OnModalDialog<WriteNewDialog>;

// Leaves the sender and the conference as the dialog proposes them. The click has been handled
// when this returns, so a caller can look at once whether the dialog has stayed open.
void FillAndSave(QDialog* dialog, const QString& to, const QString& subject) {
    Field<QComboBox>(dialog, 281)->setEditText(to);
    Field<QLineEdit>(dialog, 282)->setText(subject);
    Field<QPushButton>(dialog, 286)->click();
}

// The block count includes the header's own block, so a count of 3 gives two blocks of text. The
// result is whole blocks with whatever fills the last one, which is why the tests compare its
// start or search in it. A position without a header gives an empty string, and those checks then
// fail.
std::string ReplyBody(const Packet& packet, std::int32_t position) {
    const MessageHeader* header = nullptr;
    if (GetHeader(packet, RepliesConference, position, header) != 0) {
        return {};
    }
    return std::string(header->Body(), std::size_t(header->BlockCount() - 1) * BlockSize);
}

} // namespace

// Most tests run the same course: open a packet, set up a handler for the dialog, send the
// command, then wait until the reply count or a message box shows the outcome. The handler has to
// exist before the command is sent, and the waiting is needed because the editor runs in a thread
// of its own while the dialog comes up in the event loop. Checks inside a handler leave only the
// handler when they fail, so many values are copied out and compared in the test itself.
class ComposeWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;
    // Path held by the "Editor" setting. Tests rewrite the script at this path rather than the
    // setting.
    std::string m_editor;

    // Gives null when a wait runs out, since the QtTest macros cannot be used in a function that
    // returns a value; callers have to check the result before they use it.
    std::unique_ptr<MainWindow> OpenWindow(const std::string& packet, int conference) {
        // The edit thread of the test before clears its mark just after it has reported.
        if (!QTest::qWaitFor([] { return !ExternalEditRunning(); }, 60000)) {
            return nullptr;
        }
        auto window = std::make_unique<MainWindow>(packet);
        // The packet is loaded after the constructor has returned, so the event loop must run
        // until it is there.
        if (!QTest::qWaitFor([&] { return window->CurrentPacket() != nullptr; }, 60000)) {
            return nullptr;
        }
        // Selecting changes only the packet; the message after it tells the window to follow. The
        // tests that select a conference later send the same message.
        SelectConference(OpenedPacket(*window), conference);
        SendMsg(window->Handle(), UM_CONFERENCECHANGED);
        return window;
    }
    // The name may contain a folder below the home, as in "downloads/DEMO.QWK"; that folder must
    // exist already.
    std::unique_ptr<MainWindow> OpenDemo(const std::string& name = "DEMO.QWK") {
        return OpenWindow(m_home->CopyIn(ZOR_DEMO_PACKET, name), MainBoard);
    }
    // A board that takes polls: the dialog offers one.
    std::unique_ptr<MainWindow> OpenPollPacket() {
        return OpenWindow(test::WritePollPacket(m_home->Dir()), PollGeneral);
    }

    // The sample Blue Wave packet, its netmail area current.
    std::unique_ptr<MainWindow> OpenBlueWaveNetmail() {
        // An index into the packet's conference table, as MainBoard is.
        constexpr int NetmailArea = 4;
        const test::BwTestFiles files = test::BuildBlueWave(test::SampleAreas());
        const std::string dir = m_home->Dir();
        // Each stream is a temporary that closes at the end of its statement, so the four files
        // are complete on disk before zip reads them.
        for (const auto& [name, bytes] :
             {std::pair{"WAVETEST.INF", &files.inf}, std::pair{"WAVETEST.MIX", &files.mix},
              std::pair{"WAVETEST.FTI", &files.fti}, std::pair{"WAVETEST.DAT", &files.dat}}) {
            std::ofstream(dir + name, std::ios::binary) << *bytes;
        }
        // Changing into the folder first stores the files under their bare names. With -m zip
        // moves them into the archive, so only WAVETEST.SU0 stays behind. A failing or absent zip
        // gives a status other than 0, and the caller gets null.
        if (std::system(("cd '" + dir + "' && zip -q -m WAVETEST.SU0 WAVETEST.INF WAVETEST.MIX " +
                         "WAVETEST.FTI WAVETEST.DAT")
                            .c_str()) != 0) {
            return nullptr;
        }
        auto window = std::make_unique<MainWindow>(dir + "WAVETEST.SU0");
        if (!QTest::qWaitFor([&] { return window->CurrentPacket() != nullptr; }, 60000)) {
            return nullptr;
        }
        SelectConference(OpenedPacket(*window), NetmailArea);
        SendMsg(window->Handle(), UM_CONFERENCECHANGED);
        return window;
    }

private slots:
    void initTestCase() {
        InstallQtMessageBackend();
        CreateReplyQueue();
    }

    // Runs before every test and every data row, so each starts with a new home, the default
    // editor script and the same settings, whatever the one before has rewritten.
    void init() {
        // Has to come first: the lines below ask for the program folder and write options, and
        // both belong to this home.
        m_home = std::make_unique<test::ReaderHome>();
        // A terminal that runs the program in place, and an editor that writes the text.
        const std::string terminal = GetProgramDir() + "term";
        // Called as "term -e editor file", the script drops the -e and becomes "editor file".
        // Because of exec the editor takes the shell's place, so the terminal ends exactly when
        // the editor does and with its exit status.
        WriteScript(terminal, "[ \"$1\" = -e ] && shift\nexec \"$@\"\n");
        WriteStringOption("Terminal", terminal + " -e");
        m_editor = GetProgramDir() + "editor";
        // A single > replaces whatever text the file was handed over with, so the reply starts
        // with this line.
        WriteScript(m_editor, "printf 'Hello from the editor\\n' > \"$1\"\n");
        WriteStringOption("Editor", m_editor);
        WriteIntOption("Toggles", Toggle::SaveWindowSettings); // no taglines
        // The reply packet made at the end goes to the test's own folder.
        WriteStringOption("Reply Path", GetProgramDir());
    }

    void cleanup() { m_home.reset(); }

    void WriteNewStoresTheEditedTextAsAReply() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        QString from;
        bool saveWasEnabled = false;
        // The dialog is gone by the time the checks below run, so the sender and the button's
        // state are read here.
        OnWriteNewDialog save([&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Enter New Message"));
            from = Field<QLineEdit>(dialog, 280)->text();
            saveWasEnabled = Field<QPushButton>(dialog, 286)->isEnabled();
            QCOMPARE(Field<QComboBox>(dialog, 283)->currentText(), QStringLiteral("Main Board"));
            FillAndSave(dialog, QStringLiteral("Sam Sysop"), QStringLiteral("Thanks"));
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
        // The command only starts the edit. The reply count goes up after the editor has ended and
        // the dialog has been saved, so the test has to keep the event loop running until then.
        QTRY_VERIFY(OpenedPacket(*window).m_replyCount == 1);
        QVERIFY(save.Done());
        QVERIFY(saveWasEnabled);
        QCOMPARE(from, QStringLiteral("John Q Public"));
        const MessageHeader* reply = nullptr;
        QCOMPARE(GetHeader(OpenedPacket(*window), RepliesConference, 0, reply), 0);
        QCOMPARE(std::string(reply->m_to), std::string("Sam Sysop"));
        QCOMPARE(std::string(reply->m_subject), std::string("Thanks"));
        // The header carries the board's number for Main Board, 0, not its table index 2.
        QCOMPARE(reply->ConferenceNumber(), std::uint16_t(0));
        QVERIFY(ReplyBody(OpenedPacket(*window), 0).starts_with("Hello from the editor"));
        // An empty list means that no message box came up on the way.
        QVERIFY(m_home->shown.empty());
    }

    void WriteNewTakesLongFieldsWhereThePacketSupportsThem_data() {
        QTest::addColumn<bool>("supported");
        QTest::newRow("HEADERS.DAT") << true;
        QTest::newRow("plain QWK") << false;
    }

    void WriteNewTakesLongFieldsWhereThePacketSupportsThem() {
        QFETCH(bool, supported);
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        // Overrides what loading found, so both rows use the same demo packet and differ only in
        // whether it takes long fields.
        OpenedPacket(*window).m_longHeaders.m_present = supported;
        const QString subject = QStringLiteral("A subject of exactly forty characters ok");
        OnWriteNewDialog save([&](QDialog* dialog) {
            Field<QComboBox>(dialog, 281)->setEditText(QStringLiteral("All"));
            // Typed key by key, so any limit the field sets on typing applies as it does for a
            // user.
            QTest::keyClicks(Field<QLineEdit>(dialog, 282), subject);
            Field<QPushButton>(dialog, 286)->click();
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
        QTRY_VERIFY(OpenedPacket(*window).m_replyCount == 1);
        const MessageHeader* reply = nullptr;
        QCOMPARE(GetHeader(OpenedPacket(*window), RepliesConference, 0, reply), 0);
        // The header field holds 25 characters in both rows: "A subject of exactly fort" out of
        // the 40 typed.
        QCOMPARE(std::string(reply->m_subject), subject.left(25).toStdString());
        const std::string body = ReplyBody(OpenedPacket(*window), 0);
        if (supported) {
            // With long fields the whole subject also opens the body as a line of its own,
            // followed by two 0xE3 bytes, the line end of QWK texts. Without them the body starts
            // with the editor's text, and the rest of the subject is lost.
            QVERIFY(body.starts_with("Subject: " + subject.toStdString() + "\xE3\xE3"));
        } else {
            QVERIFY(body.starts_with("Hello from the editor"));
        }
    }

    // The personal conference's first message is in "QWK Readers" (number 1).
    void WriteNewInThePersonalConferenceGoesToTheMessagesConference() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        QVERIFY(SelectConference(OpenedPacket(*window), PersonalConference) == 0);
        QVERIFY(SelectMessage(OpenedPacket(*window), 0) == 0);
        SendMsg(window->Handle(), UM_CONFERENCECHANGED);
        QString proposed;
        OnWriteNewDialog save([&](QDialog* dialog) {
            proposed = Field<QComboBox>(dialog, 283)->currentText();
            FillAndSave(dialog, QStringLiteral("Mary Modem"), QStringLiteral("Thanks"));
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
        QTRY_VERIFY(OpenedPacket(*window).m_replyCount == 1);
        QCOMPARE(proposed, QStringLiteral("QWK Readers"));
        const MessageHeader* reply = nullptr;
        QCOMPARE(GetHeader(OpenedPacket(*window), RepliesConference, 0, reply), 0);
        // The proposed conference is the one the message comes from, so the reply gets number 1
        // and not the personal conference. As usual for QWK replies, the message number field
        // repeats that conference number as text.
        QCOMPARE(reply->ConferenceNumber(), std::uint16_t(1));
        QCOMPARE(std::string(reply->m_number), std::string("1"));
    }

    void PackRepliesPutsThePacketBesideThePacketAndSaysWhere_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("ascii") << QStringLiteral("downloads");
        // Of these letters the euro sign is the one that code page 437 lacks; ñ and ú have codes
        // there. A path converted to that code page and back would no longer name this folder.
        QTest::newRow("beyond code page 437") << QStringLiteral("My Packets ñandú €");
    }

    // Without "Reply Path" the reply packet goes beside the packet, and the status line says
    // where, its end in sight and whole in the field's tip, the folder as it is spelled.
    void PackRepliesPutsThePacketBesideThePacketAndSaysWhere() {
        QFETCH(QString, folder);
        const std::string downloads = folder.toStdString();
        WriteStringOption("Reply Path", "");
        // The folder must be there before OpenDemo copies the packet into it.
        QVERIFY(QDir().mkpath(QString::fromStdString(GetProgramDir() + downloads)));
        auto window = OpenDemo(downloads + "/DEMO.QWK");
        QVERIFY(window != nullptr);
        OnWriteNewDialog save([](QDialog* dialog) {
            FillAndSave(dialog, QStringLiteral("Sam Sysop"), QStringLiteral("Thanks"));
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
        QTRY_VERIFY(OpenedPacket(*window).m_replyCount == 1);

        // The shortcut works in the active window only; the closed dialog hands that back
        // at the window system's own time.
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        // Ctrl+Z packs the replies. The file is then named ZORDEMO.REP although the packet is
        // DEMO.QWK, so the name does not come from the packet's file name.
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        const QString rep = QString::fromStdString(GetProgramDir() + downloads + "/ZORDEMO.REP");
        QTRY_VERIFY(QFile::exists(rep));
        // Nothing may appear in the program folder, where init() had pointed "Reply Path".
        QVERIFY(!QFile::exists(QString::fromStdString(GetProgramDir() + "ZORDEMO.REP")));
        auto* status = window->findChild<QLabel*>(QStringLiteral("id210"));
        QVERIFY(status != nullptr);
        QCOMPARE(status->toolTip(), QStringLiteral("Replies packed into ") + rep);
        QVERIFY(status->text().endsWith(QStringLiteral("/ZORDEMO.REP")));
        // The label shows a form of the text cut to its width. It has to end with the file name
        // and still fit; the tip checked above has the full path.
        QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <=
                status->contentsRect().width());
        QVERIFY(m_home->shown.empty());

        // Where the replies went outlasts a passing text until the next command.
        const QString packed = status->text();
        SendStatusText(window->Handle(), StatusWords("Sorting..."));
        QCOMPARE(status->text(), QStringLiteral("Sorting..."));
        // The packed text comes back by itself after a while, so this waits, whereas the check
        // after NextMessage expects the field to be empty at once.
        QTRY_COMPARE(status->text(), packed);
        SendMsg(window->Handle(), WM_COMMAND, Command::NextMessage);
        QCOMPARE(status->text(), QString());

        // Opened again, the packet takes the reply packet over and says so.
        window->OpenHandedPacket(GetProgramDir() + downloads + "/DEMO.QWK");
        // The packet is null at times during loading, so it is tested before its reply count is
        // read.
        QTRY_VERIFY(!window->Loading() && window->CurrentPacket() != nullptr &&
                    window->CurrentPacket()->m_replyCount == 1);
        // A text that fits has no tip and is whole in the label; one that was cut is whole in the
        // tip. Which of the two applies depends on the length of the folder's path.
        const auto whole = [status] {
            return status->toolTip().isEmpty() ? status->text() : status->toolTip();
        };
        QTRY_COMPARE(whole(), QStringLiteral("1 reply taken over from ") + rep);
    }

    void WriteNewDialogFitsItsFontAndIsPictured_data() { test::AddFontSizeRows(); }

    void WriteNewDialogFitsItsFontAndIsPictured() {
        QFETCH(int, points);
        const test::FontPoints font(points);
        // The demo packet's board takes no polls; the poll packet's does.
        for (const bool polls : {false, true}) {
            // Each pass opens a window of its own, closed at the end of the pass, so the two
            // packets are not open at the same time.
            auto window = polls ? OpenPollPacket() : OpenDemo();
            QVERIFY(window != nullptr);
            const ComposeRequest request =
                MakeComposeRequest(OpenedPacket(*window), window->Handle(), nullptr,
                                   "Enter New Message", ComposeNewOrReply);
            // Built directly from a request, so no editor runs. The window is its Qt parent, but
            // the dialog is declared later and so destroyed first; the parent does not get to
            // delete an object on the stack.
            WriteNewDialog dialog(request, false, window.get());
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The button is not merely hidden for a board without polls: it does not exist.
            QCOMPARE(dialog.findChild<QRadioButton*>(QStringLiteral("poll")) != nullptr, polls);
            test::CheckFitsScreen(&dialog);
            test::CheckControlsFit(&dialog);
            test::SavePicture(dialog,
                              polls ? QStringLiteral("WriteNewMessageOrPoll")
                                    : QStringLiteral("WriteNewMessage"),
                              points);
        }
    }

    // Alt+O chooses Poll; Enter goes on to the poll dialog with the subject as its question,
    // the editor's lines as its answers and the conference chosen in Write New. The poll is
    // stored in the Replies conference and packed into the REP's VOTING.DAT.
    void WriteNewPostsAPollChosenByKeyboard() {
        // The blank line between the two is there to be dropped: the answers arrive as "tabs" and
        // "spaces" with nothing between them.
        WriteScript(m_editor, "printf 'tabs\\n\\nspaces\\n' > \"$1\"\n");
        auto window = OpenPollPacket();
        QVERIFY(window != nullptr);
        QString question, answers, pollConference;
        // Both handlers are set up before the command, because saving the first dialog leads
        // straight on to the second.
        const test::OnModalDialog<PollDialog> post([&](PollDialog* dialog) {
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("question"));
            question = field->text();
            answers = dialog->findChild<QPlainTextEdit*>(QStringLiteral("answers"))->toPlainText();
            pollConference =
                dialog->findChild<QComboBox*>(QStringLiteral("conference"))->currentText();
            // Enter in the question field posts the poll with the answers as they were taken from
            // the editor.
            QTest::keyClick(field, Qt::Key_Return);
        });
        OnWriteNewDialog choose([&](QDialog* dialog) {
            // Key shortcuts with Alt reach the button only while the dialog is the active window.
            QTRY_VERIFY(dialog->isActiveWindow());
            auto* poll = dialog->findChild<QRadioButton*>(QStringLiteral("poll"));
            QVERIFY(poll != nullptr);
            QTest::keyClick(dialog, Qt::Key_O, Qt::AltModifier);
            QTRY_VERIFY(poll->isChecked()); // a mnemonic clicks its button a moment later
            QVERIFY(!Field<QComboBox>(dialog, 281)->isEnabled()); // a poll goes to All
            auto* conference = Field<QComboBox>(dialog, 283);
            conference->setFocus();
            // The list opens on the poll packet's current conference; one step up is "Mail". The
            // poll dialog must show this choice, not the conference the window is in.
            QTest::keyClick(conference, Qt::Key_Up);
            QCOMPARE(conference->currentText(), QStringLiteral("Mail"));
            auto* subject = Field<QLineEdit>(dialog, 282);
            subject->setFocus();
            QTest::keyClicks(subject, QStringLiteral("Tabs or spaces?"));
            QTest::keyClick(subject, Qt::Key_Return);
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
        QTRY_VERIFY_WITH_TIMEOUT(OpenedPacket(*window).m_replyCount == 1, 60000);
        QVERIFY(choose.Done() && post.Done());
        QCOMPARE(question, QStringLiteral("Tabs or spaces?"));
        QCOMPARE(answers, QStringLiteral("tabs\nspaces\n"));
        QCOMPARE(pollConference, QStringLiteral("Mail"));
        test::VerifyStoredTabsPoll(OpenedPacket(*window));
        // The checks in the helper return only from the helper when they fail. Without this test
        // the code would go on to pack a poll already known to be wrong.
        if (QTest::currentTestFailed()) {
            return;
        }

        SendMsg(window->Handle(), WM_COMMAND, Command::Close); // packs the poll
        // Closing is done when SendMsg returns, so the packed file can be examined without
        // waiting.
        QVERIFY(window->CurrentPacket() == nullptr);
        test::VerifyPackedTabsPoll(GetProgramDir() + "TESTBBS.REP");
    }

    void EditAndKillActOnTheCurrentReply() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        {
            // The handler lives in a block of its own, so it is gone before the one for the edit
            // is set up.
            OnWriteNewDialog save([](QDialog* dialog) {
                FillAndSave(dialog, QStringLiteral("Sam Sysop"), QStringLiteral("Thanks"));
            });
            SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
            QTRY_VERIFY(OpenedPacket(*window).m_replyCount == 1);
        }
        QVERIFY(SelectConference(OpenedPacket(*window), RepliesConference) == 0);
        SendMsg(window->Handle(), UM_CONFERENCECHANGED);
        // A different text from the editor is what tells the edited reply from the first one.
        WriteScript(m_editor, "printf 'Changed my mind\\n' > \"$1\"\n");
        {
            OnWriteNewDialog save([](QDialog* dialog) {
                // The title and the filled-in addressee show that the dialog works on the stored
                // reply and not on a new message.
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Reply Message"));
                QCOMPARE(Field<QComboBox>(dialog, 281)->currentText(), QStringLiteral("Sam Sysop"));
                Field<QPushButton>(dialog, 286)->click();
            });
            SendMsg(window->Handle(), WM_COMMAND, Command::ReplyButton); // on a reply: edit
            QTRY_VERIFY(save.Done());
        }
        // The reply count is 1 before and after the edit, so it cannot signal the end; the changed
        // body does.
        QTRY_VERIFY(ReplyBody(OpenedPacket(*window), 0).starts_with("Changed my mind"));
        // Still one reply: the edit replaced the stored one and did not add a second.
        QCOMPARE(OpenedPacket(*window).m_replyCount, 1);

        // Answers the question that KillReply asks; with Yes the reply is removed before SendMsg
        // returns.
        m_home->answer = MBID_YES;
        SendMsg(window->Handle(), WM_COMMAND, Command::KillReply);
        QCOMPARE(m_home->shown, std::vector<Text>{Text::KillReply});
        QCOMPARE(OpenedPacket(*window).m_replyCount, 0);
    }

    void MissingFieldIsNamedAndTheDialogStays_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<Text>("message");
        QTest::newRow("From") << 280 << Text::FromFieldMissing;
        QTest::newRow("To") << 281 << Text::ToFieldMissing;
        QTest::newRow("Subject") << 282 << Text::SubjectFieldMissing;
    }

    void MissingFieldIsNamedAndTheDialogStays() {
        QFETCH(int, field);
        QFETCH(Text, message);
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        bool stayed = false;
        QString focused;
        // Fills in all three fields and then empties the one under test, so that no other field
        // can be the reason for the refusal.
        OnWriteNewDialog refuse([&](QDialog* dialog) {
            Field<QLineEdit>(dialog, 280)->setText(QStringLiteral("Me"));
            Field<QComboBox>(dialog, 281)->setEditText(QStringLiteral("You"));
            Field<QLineEdit>(dialog, 282)->setText(QStringLiteral("Hi"));
            // For 281 there is no line edit of that name, the lookup gives null and the
            // combination box is emptied instead; 280 and 282 are line edits.
            if (auto* edit = Field<QLineEdit>(dialog, field)) {
                edit->clear();
            } else {
                Field<QComboBox>(dialog, field)->setEditText(QString());
            }
            Field<QPushButton>(dialog, 286)->click();
            stayed = dialog->isVisible();
            // An editable combination box has the focus in its line edit.
            if (QWidget* widget = dialog->focusWidget()) {
                focused = widget->objectName().isEmpty() ? widget->parentWidget()->objectName()
                                                         : widget->objectName();
            }
            // The refused dialog is still open and modal, so it has to be dismissed here for the
            // command to come to its end.
            dialog->reject();
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
        QTRY_VERIFY(refuse.Done());
        // Comparing the whole list also shows that just one message came up.
        QCOMPARE(m_home->shown, std::vector<Text>{message});
        QVERIFY(stayed);
        QCOMPARE(focused, QStringLiteral("id%1").arg(field));
        QCOMPARE(OpenedPacket(*window).m_replyCount, 0);
    }

    // The editor's file is UTF-8 both ways; the reply is stored in code page 437.
    void ReplyTextCrossesToTheEditorInUtf8() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        // Message 203 of QWK Readers ends with the line "\xC4\xC4\xC4 Bob" (a box line).
        Packet& packet = OpenedPacket(*window);
        // Position 2 is the third message of the conference; the check of its number below makes
        // sure that it is the one with the box line.
        QCOMPARE(SelectConference(packet, QwkReaders), 0);
        QCOMPARE(SelectMessage(packet, 2), 0);
        SendMsg(window->Handle(), UM_CONFERENCECHANGED);
        const MessageHeader* answered = nullptr;
        QCOMPARE(GetCurrentHeader(packet, answered), 0);
        QCOMPARE(std::string(FieldText(answered->m_number)), std::string("203"));
        const std::string got = GetProgramDir() + "got.txt";
        // First keeps a copy of the file as the editor receives it, then appends with >>, so the
        // quoted text stays in the reply. The octal codes are UTF-8: 303 251 is é, and 342 202 254
        // is the euro sign.
        WriteScript(m_editor, "cp \"$1\" '" + got + "'\n" +
                                  "printf 'Caf\\303\\251 \\342\\202\\254\\n' >> \"$1\"\n");
        // An answer comes with its fields filled in, so Save can be pressed straight away.
        OnWriteNewDialog save([](QDialog* dialog) { Field<QPushButton>(dialog, 286)->click(); });
        SendMsg(window->Handle(), WM_COMMAND, Command::NewReply);
        QTRY_VERIFY(save.Done());
        QFile handed(QString::fromStdString(got));
        QVERIFY(handed.open(QIODevice::ReadOnly));
        // The quoted line after "BB> " has each 0xC4 byte turned into the three bytes E2 94 80,
        // the UTF-8 form of the same box character, and the line ends with CR LF.
        QVERIFY(handed.readAll().contains("BB> \xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 Bob\r\n"));
        QCOMPARE(packet.m_replyCount, 1);
        const std::string body = ReplyBody(packet, 0);
        // On the way back the box characters are single 0xC4 bytes again, é becomes 0x82, and the
        // euro sign, which code page 437 lacks, becomes a question mark. Lines end with 0xE3
        // instead of CR LF.
        QVERIFY(body.find("BB> \xC4\xC4\xC4 Bob\xE3") != std::string::npos);
        QVERIFY(body.find("Caf\x82 ?\xE3") != std::string::npos);
        QCOMPARE(m_home->shown,
                 std::vector<Text>{Text::CharactersReplaced}); // the euro sign, told once
    }

    // A terminal that hands its window to a server returns before the user has typed.
    void EditorReturningAtOnceIsToldAndStoresNothing() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        // Ends with success but leaves the file as it was handed over.
        WriteScript(m_editor, "exit 0\n");
        // Does nothing with a dialog; it is there so that Done() can tell whether one came up.
        OnWriteNewDialog none([](QDialog*) {});
        SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
        QTRY_COMPARE(m_home->shown, std::vector<Text>{Text::EditorReturnedAtOnce});
        QTRY_VERIFY(!ExternalEditRunning());
        // Delivers what the edit thread may have posted at its end, so a dialog that came late
        // would still be noticed.
        QCoreApplication::processEvents();
        QVERIFY(!none.Done());
        QCOMPARE(OpenedPacket(*window).m_replyCount, 0);
    }

    // The answered message's conference is none the packet lists: Save asks for one (214),
    // and the reply goes where the user chose, never to the personal conference.
    void ReplyWithoutAListedConferenceWaitsForAChoice() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        Packet& packet = OpenedPacket(*window);
        QVERIFY(SelectConference(packet, PersonalConference) == 0);
        QVERIFY(SelectMessage(packet, 0) == 0); // in "QWK Readers" (number 1)
        SendMsg(window->Handle(), UM_CONFERENCECHANGED);
        // This is the table entry of "QWK Readers" (index 3). The message still says that it
        // belongs to number 1, which no entry has any more.
        packet.m_conferences[MainBoard + 1].m_number = 77;
        bool stayed = false;
        QString focused;
        OnWriteNewDialog save([&](QDialog* dialog) {
            auto* conference = Field<QComboBox>(dialog, 283);
            // The first Save is refused because no conference is chosen. The second, after
            // "Programming" has been picked, goes through, so the message appears once in the list
            // below.
            Field<QPushButton>(dialog, 286)->click();
            stayed = dialog->isVisible();
            focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
            conference->setCurrentIndex(conference->findText(QStringLiteral("Programming")));
            Field<QPushButton>(dialog, 286)->click();
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::NewReply);
        QTRY_VERIFY(save.Done());
        QCOMPARE(m_home->shown, std::vector<Text>{Text::ConferenceMissing});
        QVERIFY(stayed);
        QCOMPARE(focused, QStringLiteral("id283"));
        const MessageHeader* reply = nullptr;
        QCOMPARE(GetHeader(packet, RepliesConference, 0, reply), 0);
        // The board's number of "Programming", the user's choice.
        QCOMPARE(reply->ConferenceNumber(), std::uint16_t(2));
    }

    // Netmail of a Blue Wave board asks where it goes; a QWK packet's dialog has no such field.
    void WriteNewNetmailAsksForItsFidoAddress() {
        auto window = OpenBlueWaveNetmail();
        QVERIFY(window != nullptr);
        bool shown = false, stayed = false;
        QString focused;
        OnWriteNewDialog save([&](QDialog* dialog) {
            auto* address = Field<QLineEdit>(dialog, 287);
            shown = address->isVisible() && Field<QLabel>(dialog, 288)->isVisible();
            // Zone and net without a node, so the Save in FillAndSave is refused and the focus
            // goes to this field. The full form below, 1:234/56.7, is zone 1, net 234, node 56,
            // point 7.
            address->setText(QStringLiteral("1:234"));
            FillAndSave(dialog, QStringLiteral("Far Away"), QStringLiteral("Hello"));
            stayed = dialog->isVisible();
            focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
            address->setText(QStringLiteral("1:234/56.7"));
            Field<QPushButton>(dialog, 286)->click();
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
        QTRY_VERIFY_WITH_TIMEOUT(OpenedPacket(*window).m_replyCount == 1, 60000);
        QVERIFY(shown);
        QVERIFY(stayed);
        QCOMPARE(focused, QStringLiteral("id287"));
        QCOMPARE(m_home->shown, std::vector<Text>{Text::NetmailAddressInvalid});
        // The address travels as a control line at the start of the body, marked by the byte 0x01.
        // The literal is split because D and E are hexadecimal digits and would otherwise be read
        // as part of the \x01 escape.
        QVERIFY(ReplyBody(OpenedPacket(*window), 0)
                    .starts_with("\x01"
                                 "DEST: 1:234/56.7"));

        // Another area of the same packet needs none.
        const ComposeRequest request = MakeComposeRequest(OpenedPacket(*window), window->Handle(),
                                                          nullptr, "Enter New Message", 0);
        WriteNewDialog dialog(request, false, window.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        test::CheckControlsFit(&dialog);
        auto* conference = Field<QComboBox>(&dialog, 283);
        QVERIFY(Field<QLineEdit>(&dialog, 287)->isVisible());
        constexpr int GeneralArea = 2;
        // Looks the entry up by the area index stored as its data, since its row in the list may
        // differ. The change alone hides the address field, with no need to reopen the dialog.
        conference->setCurrentIndex(conference->findData(GeneralArea));
        QVERIFY(!Field<QLineEdit>(&dialog, 287)->isVisible());
    }

    void QwkPacketsHaveNoAddressField() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        const ComposeRequest request =
            MakeComposeRequest(OpenedPacket(*window), window->Handle(), nullptr,
                               "Enter New Message", ComposeNewOrReply);
        WriteNewDialog dialog(request, false, window.get());
        dialog.show();
        // Until the dialog is on the screen isVisible() is false for all its controls, so the
        // checks below would prove nothing without this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The field and its label are created for QWK packets too and only kept hidden; Field()
        // must find them here.
        QVERIFY(!Field<QLineEdit>(&dialog, 287)->isVisible());
        QVERIFY(!Field<QLabel>(&dialog, 288)->isVisible());
    }

    // Absent, "Editor" is the user's own editor, as the General page shows it.
    void WithoutAnEditorSettingTheUsersEditorRuns() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        // Read before the settings are closed, because the new file starts without it.
        const std::string terminal = QueryStringOption("Terminal", "", 260);
        CloseSettings();
        // From here on the options come from a file in which "Editor" is not set. "Terminal" and
        // "Toggles" are written again, so the editor is the only thing that differs from init().
        QCOMPARE(OpenSettings(GetProgramDir() + "NOEDITOR.INI"), 0);
        WriteStringOption("Terminal", terminal);
        WriteIntOption("Toggles", Toggle::SaveWindowSettings);
        ::setenv("VISUAL", m_editor.c_str(), 1);
        OnWriteNewDialog save([](QDialog* dialog) {
            FillAndSave(dialog, QStringLiteral("Sam Sysop"), QStringLiteral("Thanks"));
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
        QTRY_VERIFY(OpenedPacket(*window).m_replyCount == 1);
        ::unsetenv("VISUAL");
        // The reply shows that the script named by VISUAL ran, and the empty list that nobody was
        // told of a missing editor.
        QCOMPARE(m_home->shown, std::vector<Text>{});
    }

    void FailingEditorShowsMessage24() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        // No program has this name, so the start itself fails, unlike in
        // EditorReturningAtOnceIsToldAndStoresNothing, where the editor runs and ends. The two
        // cases have different messages, and neither stores a reply.
        WriteStringOption("Editor", "zor-no-such-editor");
        SendMsg(window->Handle(), WM_COMMAND, Command::WriteNew);
        QTRY_COMPARE(m_home->shown, std::vector<Text>{Text::EditorStartFailed});
        QCOMPARE(OpenedPacket(*window).m_replyCount, 0);
    }
};

QTEST_MAIN(ComposeWindowTest)
#include "ComposeWindowTest.moc"
