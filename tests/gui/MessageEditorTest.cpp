// The internal message editor driven as a user drives it on the demo packet: quoting,
// Alt+D, Import, the split bar, the refusals of Save and Cancel, the limit of four editors,
// editing a stored reply, a quoted reply with a tagline all the way into the REP packet, and
// the spelling check: the marks, the pane's menu and the F7 dialog; Write New as a poll.
#include "compose/MessageEditor.h"

#include "compose/Cp437Input.h"
#include "compose/ReplyText.h"
#include "compose/SpellHighlighter.h"
#include "compose/VoteDialog.h"
#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "core/UserMessages.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "reading/MainWindow.h"
#include "support/LayoutChecks.h"
#include "support/ModalDialog.h"
#include "support/PollPacket.h"
#include "support/ReaderHome.h"
#include "ui/DialogUtil.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <memory>

using namespace zor;

namespace {

constexpr int MainBoard = 2; // "Main Board"; its first message is 101 by SAM SYSOP
constexpr int PollGeneral = FirstPacketConference + 1; // conference 1 of the poll packet

// Dereferences the packet pointer without a check, so a test may call this only while a packet is
// open. OpenWindow() guarantees that by waiting for the packet first.
Packet& OpenedPacket(const MainWindow& window) {
    return *window.QueryPacket();
}

// Finds a child control by its object name, "id" followed by the number, and by its Qt type. A
// control of another type gives nullptr even when the number matches, which
// SaveWithAMissingFieldNamesItAndStays uses to tell a line edit from a combination box.
template <class Control> Control* Field(QWidget* editor, int id) {
    return editor->findChild<Control*>(QStringLiteral("id%1").arg(id));
}

// The pane with the answered message. For a new message it is hidden but still exists, so its
// geometry can be compared with that of the reply pane.
QPlainTextEdit* MessagePane(QWidget* editor) {
    return Field<QPlainTextEdit>(editor, EditorControl::MessagePane);
}

QPlainTextEdit* ReplyPane(QWidget* editor) {
    return Field<QPlainTextEdit>(editor, EditorControl::ReplyPane);
}

// click() runs the button's handlers before it returns. A modal dialog opened by the button is
// therefore already over when Click() returns, and whatever drives that dialog must be set up
// beforehand.
void Click(QWidget* editor, int id) {
    Field<QPushButton>(editor, id)->click();
}

// Goes by visibility, not by existence, so that an editor which was closed but is still a child of
// the main window does not count as open.
std::vector<MessageEditor*> OpenEditors(const MainWindow& window) {
    std::vector<MessageEditor*> open;
    for (MessageEditor* editor : window.findChildren<MessageEditor*>()) {
        if (editor->isVisible()) {
            open.push_back(editor);
        }
    }
    return open;
}

// Runs the main window's command and returns the editor it opened, filled.
MessageEditor* Compose(MainWindow& window, int command) {
    // The editors open before the command are remembered, because the command does not hand back
    // the one it creates. The new editor is the visible one missing from this list.
    const std::vector<MessageEditor*> before = OpenEditors(window);
    SendMsg(window.Handle(), WM_COMMAND, command);
    QCoreApplication::processEvents(); // the panes are filled by a posted message
    for (MessageEditor* editor : OpenEditors(window)) {
        if (std::find(before.begin(), before.end(), editor) == before.end()) {
            return editor;
        }
    }
    // No new visible editor means that the command was refused, as a fifth editor is; callers that
    // expect an editor check for nullptr.
    return nullptr;
}

// Selects from the first `from` of the pane's text up to the first `to`.
void SelectFromTo(QPlainTextEdit* pane, const QString& from, const QString& to) {
    // An index into the plain text serves as a document position, because a line end counts as one
    // character in both. Both searches start at the top of the text, so `from` and `to` must each
    // occur there, and the first `to` must lie behind `from` for a forward selection.
    const QString text = pane->toPlainText();
    QTextCursor selection = pane->textCursor();
    selection.setPosition(int(text.indexOf(from)));
    selection.setPosition(int(text.indexOf(to)), QTextCursor::KeepAnchor);
    pane->setTextCursor(selection);
}

// textCursor() returns a copy, so moving it has no effect on the pane until it is set back. The
// position is moved without keeping the anchor, which also drops a selection.
void MoveCursor(QPlainTextEdit* pane, int position) {
    QTextCursor cursor = pane->textCursor();
    cursor.setPosition(position);
    pane->setTextCursor(cursor);
}

// Sends one mouse event straight to the widget and has it handled before returning. Qt reports no
// causing button for a move, so a drag shows itself only in `buttons`, the buttons held down.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The highlighter is looked up as a child of the reply pane's document, and the result is nullptr
// when the document has none.
SpellHighlighter* Spelling(QWidget* editor) {
    return ReplyPane(editor)->document()->findChild<SpellHighlighter*>();
}

// True when the first `word` of the line carries the wavy line.
bool IsMarked(QPlainTextEdit* pane, int line, const QString& word) {
    // Marks are kept per line, as an offset within the block and a length. In "Hello wrold and
    // all" the word "wrold" is the span at 6 with length 5. A word that is not in the line gives
    // an offset no mark can have, so the answer is false.
    const QTextBlock block = pane->document()->findBlockByNumber(line);
    const auto at = std::size_t(block.text().indexOf(word));
    const std::vector<WordSpan> marks = SpellHighlighter::Marks(block);
    return std::find(marks.begin(), marks.end(), WordSpan{at, std::size_t(word.size())}) !=
           marks.end();
}

// Opens the reply pane's menu over the first `word` of the line, as a right click does.
QMenu* OpenMenuOver(QPlainTextEdit* pane, int line, const QString& word) {
    const QTextBlock block = pane->document()->findBlockByNumber(line);
    QTextCursor cursor(block);
    // One character past the start of the word puts the point inside it rather than on its left
    // edge, where the blank before it might be hit instead.
    cursor.setPosition(block.position() + int(block.text().indexOf(word)) + 1);
    // cursorRect() is in viewport coordinates, so the event has to go to the viewport and not to
    // the pane itself.
    const QPoint at = pane->cursorRect(cursor).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane->viewport()->mapToGlobal(at));
    QApplication::sendEvent(pane->viewport(), &event);
    // The menu is still open when sendEvent() returns, so it can be picked up here as the active
    // popup. The check of its name keeps any other popup from being taken for it. The caller has
    // to close the menu again.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->objectName() == QStringLiteral("replyMenu") ? menu : nullptr;
}

QStringList ActionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << action->text();
    }
    return texts;
}

// Copies the text of a stored reply out of the packet, with its code page 437 line ends and the
// blanks that fill the last block. Callers compare the beginning for that reason. A position that
// cannot be read gives an empty string.
std::string StoredBody(const Packet& packet, std::int32_t position) {
    const MessageHeader* header = nullptr;
    if (GetHeader(packet, RepliesConference, position, header) != 0) {
        return {};
    }
    // The block count includes the header's own block, so a reply of 3 blocks has 2 blocks of
    // text, 256 bytes.
    return std::string(header->Body(), std::size_t(header->BlockCount() - 1) * BlockSize);
}

} // namespace

// Each test opens its own main window as a local variable, composes in it through the window's
// commands and looks at the controls, at the packet and at the messages that m_home recorded. The
// window is gone by the time cleanup() takes the home away.
class MessageEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;

    // Opens a packet and goes to one of its conferences. The packet is opened in the background of
    // the event loop, so this waits up to 60 seconds for it and returns nullptr when it does not
    // come; every caller has to check that.
    std::unique_ptr<MainWindow> OpenWindow(const std::string& packet, int conference) {
        auto window = std::make_unique<MainWindow>(packet);
        if (!QTest::qWaitFor([&] { return window->CurrentPacket() != nullptr; }, 60000)) {
            return nullptr;
        }
        // The conference is changed in the packet itself, which the window does not learn of that
        // way. The message that follows tells it to catch up, and the commands sent later then act
        // on the right conference.
        SelectConference(OpenedPacket(*window), conference);
        SendMsg(window->Handle(), UM_CONFERENCECHANGED);
        return window;
    }
    std::unique_ptr<MainWindow> OpenDemo() {
        return OpenWindow(m_home->CopyIn(ZOR_DEMO_PACKET, "DEMO.QWK"), MainBoard);
    }
    // A board that takes polls: Write New offers one.
    std::unique_ptr<MainWindow> OpenPollPacket() {
        return OpenWindow(test::WritePollPacket(m_home->Dir()), PollGeneral);
    }

private slots:
    // Runs once, ahead of the first init(), so that the message functions work before any window
    // is made.
    void initTestCase() { InstallQtMessageBackend(); }

    // Qt Test calls this before each test and again before each row of its data, so settings and
    // recorded messages of one row do not reach the next.
    void init() {
        m_home = std::make_unique<test::ReaderHome>();
        // All toggles share one integer, so a test that needs more of them writes the complete set
        // again, these two included.
        WriteIntOption("Toggles", Toggle::SaveWindowSettings | Toggle::InternalEditor);
        // Reply packets go to the program directory, which is where the tests look for the REP
        // files after closing a packet.
        WriteStringOption("Reply Path", GetProgramDir());
    }

    // Qt Test calls this after a failed test too, so a check that leaves its test early still gets
    // the home removed.
    void cleanup() { m_home.reset(); }

    void ReplyShowsTheAnsweredMessageAndTheHeaderFields() {
        // Must be stored before the reply is composed, as the header is put in while the editor is
        // filled. %a turns into the author's name, here "SAM SYSOP".
        WriteStringOption("RepHeader", "%a wrote:");
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Reply To Message"));
        QVERIFY(MessagePane(editor)->isVisible());
        QVERIFY(MessagePane(editor)->isReadOnly());
        QVERIFY(
            MessagePane(editor)->toPlainText().startsWith(QStringLiteral("Hello everyone,\n\n")));
        QCOMPARE(ReplyPane(editor)->toPlainText(), QStringLiteral("SAM SYSOP wrote:\n\n\n"));
        // The header "SAM SYSOP wrote:" has 16 characters and two line ends follow it, which makes
        // 18. The cursor is thus at the start of the third line, with one more line end behind it.
        QCOMPARE(ReplyPane(editor)->textCursor().position(), 18); // after the header
        // The controls are addressed by number here: 450 is To, 451 From, 452 Subject and 454 the
        // conference.
        QCOMPARE(Field<QLineEdit>(editor, 451)->text(), QStringLiteral("John Q Public"));
        QCOMPARE(Field<QComboBox>(editor, 450)->currentText(), QStringLiteral("SAM SYSOP"));
        QCOMPARE(Field<QLineEdit>(editor, 452)->text(),
                 QStringLiteral("Welcome to the demo board"));
        QCOMPARE(Field<QComboBox>(editor, 454)->currentText(), QStringLiteral("Main Board"));
        QVERIFY(Field<QPushButton>(editor, 458)->isEnabled());
        // A reply opens with the focus in To, whereas a stored reply opened for editing starts in
        // its text.
        const QComboBox* to = Field<QComboBox>(editor, 450);
        QVERIFY(editor->focusWidget() == to || editor->focusWidget() == to->lineEdit());
    }

    void NewMessageHasNoMessagePaneAndNoQuote_data() {
        QTest::addColumn<QString>("editorFont");
        // An empty font stands for none stored, and the test then writes no font option.
        QTest::newRow("designed font") << QString();
        // Placed again in the stored font, the reply pane keeps the message pane's room.
        QTest::newRow("stored editor font") << QStringLiteral("16.Helv");
    }

    void NewMessageHasNoMessagePaneAndNoQuote() {
        QFETCH(QString, editorFont);
        // The font has to be stored before the editor is created, since the editor is laid out in
        // it while it opens.
        if (!editorFont.isEmpty()) {
            WriteFontText(Key::WindowBaseFont, "MsgEditReply", editorFont.toStdString());
        }
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::WriteNew);
        QVERIFY(editor != nullptr);
        // The geometry is compared only once the window is on the screen and its layout has
        // settled.
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QVERIFY(!MessagePane(editor)->isVisible());
        QVERIFY(!Field<QPushButton>(editor, EditorControl::Quote)->isEnabled());
        // The reply pane takes the message pane's room, 4 units below the group box.
        const QRect frame = Field<QWidget>(editor, EditorControl::Frame)->geometry();
        // The hidden message pane keeps the rectangle it was given, and the reply pane has to
        // start at the same height.
        QCOMPARE(ReplyPane(editor)->geometry().top(), MessagePane(editor)->geometry().top());
        // QRect::bottom() is the last row inside the rectangle, so a larger top means that pane
        // and frame share no row.
        QVERIFY(ReplyPane(editor)->geometry().top() > frame.bottom());
    }

    void QuoteInsertsTheSelectionOrTheWholeMessage() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        QPlainTextEdit* message = MessagePane(editor);
        // A selection: the quoted line, and the cursor after it.
        SelectFromTo(message, QStringLiteral("This board"), QStringLiteral(" only"));
        Click(editor, EditorControl::Quote);
        // "SS" are the initials of SAM SYSOP, the author of the message. The selection ends in
        // front of " only", so that word and its blank are not quoted.
        QCOMPARE(ReplyPane(editor)->toPlainText(), QStringLiteral("SS> This board exists\n\n"));
        // The quoted line has 21 characters, 4 for "SS> " and 17 for the text. With its line end
        // that makes 22, the start of the empty line where the answer is typed.
        QCOMPARE(ReplyPane(editor)->textCursor().position(), 22);
        QCOMPARE(editor->focusWidget(), ReplyPane(editor));

        // No selection: the whole message, up to its last line end; the blanks that fill
        // its last block are no line of it.
        ReplyPane(editor)->clear();
        // Moving the cursor drops the selection made above. With it still in place, Quote would
        // insert the selected words again.
        message->moveCursor(QTextCursor::Start);
        Click(editor, EditorControl::Quote);
        const QString quoted = ReplyPane(editor)->toPlainText();
        QVERIFY(quoted.startsWith(QStringLiteral("SS> Hello everyone,\nSS> \nSS> This board")));
        QVERIFY(quoted.endsWith(QStringLiteral("SS>  * Origin: ZOR Demo BBS (555-0100)\nSS> \n")));
        const MessageHeader* answered = nullptr;
        QCOMPARE(GetCurrentHeader(OpenedPacket(*window), answered), 0);
        // Shows that the message in the packet really ends in filling blanks. Without that, the
        // checks on the end of the quote would prove nothing.
        QVERIFY(GetMessageText(OpenedPacket(*window), *answered).ends_with("   "));
        const std::string whole = ScreenToCp437(message->toPlainText());
        QVERIFY(whole.ends_with("(555-0100)\n"));
        // The same quote is built here from the pane's text and the message header, and has to
        // match what the button inserted, character for character.
        QCOMPARE(quoted, Cp437ToScreen(QuoteSelection(whole, *answered)));
    }

    // A coloured message is shown and quoted as the display shows it: its codes are no text.
    void ColouredMessageIsQuotedWithoutItsCodes() {
        auto window = std::make_unique<MainWindow>(
            m_home->CopyIn(std::string(ZOR_TEST_DATA) + "/packets/ANSI_DEMO.QWK", "ANSI.QWK"));
        QVERIFY(QTest::qWaitFor([&] { return window->CurrentPacket() != nullptr; }, 60000));
        SelectConference(OpenedPacket(*window), MainBoard);
        SendMsg(window->Handle(), UM_CONFERENCECHANGED);
        MessageEditor* editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        QVERIFY(MessagePane(editor)->toPlainText().startsWith(
            QStringLiteral("Green and Red inside message body.\nSecond line.\nBold-ish end.")));
        // The selection runs across both coloured words, so a colour code left in the text would
        // turn up in the quote.
        SelectFromTo(MessagePane(editor), QStringLiteral("Green"), QStringLiteral(" inside"));
        Click(editor, EditorControl::Quote);
        QCOMPARE(ReplyPane(editor)->toPlainText(), QStringLiteral("S> Green and Red\n\n"));
    }

    // The cursor is given as a position in the text; the rows differ in where that falls within
    // the line to be removed.
    void AltDRemovesTheCursorsLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("left");
        // Position 4 is just behind the line end of "one", on the empty second line. That line
        // goes together with its line end.
        QTest::newRow("empty line") << "one\n\ntwo" << 4 << "one\ntwo";
        // Position 5 is behind the "x" but still on its line, so the cursor at the end of a line
        // counts as being on it.
        QTest::newRow("one character") << "one\nx\ntwo" << 5 << "one\ntwo";
        // The last line has no line end of its own. Its text goes, and the line end of "one" stays
        // and leaves an empty last line.
        QTest::newRow("last line") << "one\ntwo" << 5 << "one\n";
    }

    void AltDRemovesTheCursorsLine() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, left);
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::WriteNew);
        QVERIFY(editor != nullptr);
        // The pane receives the real keyboard focus only in an active window, so activation is
        // awaited before setFocus() and the key.
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QPlainTextEdit* reply = ReplyPane(editor);
        reply->setPlainText(text);
        MoveCursor(reply, cursor);
        reply->setFocus();
        QTest::keyClick(reply, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(reply->toPlainText(), left);
    }

    void SaveWithAMissingFieldNamesItAndStays_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<Text>("message");
        QTest::newRow("From") << 451 << Text::FromFieldMissing;
        QTest::newRow("To") << 450 << Text::ToFieldMissing;
        QTest::newRow("Subject") << 452 << Text::SubjectFieldMissing;
    }

    void SaveWithAMissingFieldNamesItAndStays() {
        QFETCH(int, field);
        QFETCH(Text, message);
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        // With text in the pane, the emptied field is the one thing Save can object to.
        ReplyPane(editor)->setPlainText(QStringLiteral("Some text"));
        // To is a combination box and the other two are line edits. The typed lookup gives nullptr
        // for To, which leads to the other branch.
        if (auto* edit = Field<QLineEdit>(editor, field)) {
            edit->clear();
        } else {
            Field<QComboBox>(editor, field)->setEditText(QString());
        }
        Click(editor, EditorControl::Save);
        // Compares the complete list of messages shown, so a second message, or one about another
        // field, fails as well.
        QCOMPARE(m_home->shown, std::vector<Text>{message});
        QVERIFY(editor->isVisible());
        QWidget* focused = editor->focusWidget();
        QVERIFY(focused != nullptr);
        // An editable combination box has the focus in its line edit.
        QCOMPARE(focused->objectName().isEmpty() ? focused->parentWidget()->objectName()
                                                 : focused->objectName(),
                 QStringLiteral("id%1").arg(field));
        // The refusal has to come before anything is stored in the packet.
        QCOMPARE(OpenedPacket(*window).m_replyCount, 0);
    }

    void CancelAsksOnlyAfterAChange() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        QTest::keyClicks(ReplyPane(editor), QStringLiteral("typed"));
        // This is the answer given to every question asked from here on, until a test sets
        // another. No to abandoning the changes keeps the editor open.
        m_home->answer = MBID_NO;
        Click(editor, EditorControl::Cancel);
        QCOMPARE(m_home->shown, std::vector<Text>{Text::AbandonEdits});
        QVERIFY(editor->isVisible());
        editor->close(); // the window's close asks the same
        QCOMPARE(m_home->shown, (std::vector<Text>{Text::AbandonEdits, Text::AbandonEdits}));
        QVERIFY(editor->isVisible());
        m_home->answer = MBID_YES;
        Click(editor, EditorControl::Cancel);
        // Yes closes the editor without storing the typed text, so the packet still has no reply.
        QVERIFY(OpenEditors(*window).empty());
        QCOMPARE(OpenedPacket(*window).m_replyCount, 0);

        // Emptied so that the check below sees only what the second editor causes.
        m_home->shown.clear();
        editor = Compose(*window, Command::NewReply); // filled, not typed in: no question
        QVERIFY(editor != nullptr);
        Click(editor, EditorControl::Cancel);
        QVERIFY(m_home->shown.empty());
        QVERIFY(OpenEditors(*window).empty());
    }

    void AFifthEditorIsRefusedUntilOneCloses() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        std::vector<MessageEditor*> four;
        for (int i = 0; i < MaxMessageEditors; ++i) {
            four.push_back(Compose(*window, Command::WriteNew));
            QVERIFY(four.back() != nullptr);
        }
        // Text in the first editor shows later that the refusal leaves the open editors alone.
        ReplyPane(four[0])->setPlainText(QStringLiteral("kept"));
        QCOMPARE(Compose(*window, Command::NewReply), nullptr);
        // Waited for, because the notice may appear only after the command that was refused has
        // returned.
        QTRY_COMPARE(m_home->shown, std::vector<Text>{Text::TooManyEditors});
        QCOMPARE(OpenEditors(*window).size(), std::size_t(4));
        QCOMPARE(ReplyPane(four[0])->toPlainText(), QStringLiteral("kept"));
        // The main window stays usable meanwhile.
        SendMsg(window->Handle(), WM_COMMAND, Command::NextMessage);
        // The first message of the conference has position 0, so Next Message leads to 1 although
        // four editors are open and one was refused.
        QCOMPARE(OpenedPacket(*window).m_currentPosition, 1);

        // Nothing was typed into this editor, so Cancel closes it without a question and a place
        // becomes free.
        Click(four[3], EditorControl::Cancel);
        QVERIFY(Compose(*window, Command::WriteNew) != nullptr);
        // Still the one notice from the fifth editor: the replacement was opened without another.
        QCOMPARE(m_home->shown, std::vector<Text>{Text::TooManyEditors});
        QCOMPARE(OpenMessageEditorCount(), 4);
    }

    void ImportInsertsTheFileAtTheCursor_data() {
        // Both files end their lines with CR LF, which becomes a single line end in the pane. The
        // accented letter is one byte, 82, in the first row and the two bytes C3 A9 in the second,
        // and both arrive as the same character.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<std::vector<Text>>("shown");
        // A file that is not UTF-8 holds code page 437 bytes already.
        QTest::newRow("code page 437")
            << QByteArray("Line one\r\n\x82t\x82\r\n")
            << QStringLiteral("Line one\n\u00E9t\u00E9\n") << std::vector<Text>{};
        // What code page 437 lacks becomes "?", and a notice says so once.
        QTest::newRow("UTF-8") << QByteArray(
                                      "Line one\r\n\xC3\xA9t\xC3\xA9 \xE2\x98\xBA \xE2\x82\xAC\r\n")
                               << QStringLiteral("Line one\n\u00E9t\u00E9 ? ?\n")
                               << std::vector<Text>{Text::CharactersReplaced};
    }

    void ImportInsertsTheFileAtTheCursor() {
        QFETCH(QByteArray, file);
        QFETCH(QString, inserted);
        QFETCH(std::vector<Text>, shown);
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        const QString path = QString::fromStdString(GetProgramDir() + "import.txt");
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(file);
        // Closing writes out what is still buffered, so the import finds the complete file.
        text.close();
        MessageEditor* editor = Compose(*window, Command::WriteNew);
        QVERIFY(editor != nullptr);
        ReplyPane(editor)->setPlainText(QStringLiteral("before\nafter"));
        // Position 7 is behind "before" and its line end, at the start of "after". The file has to
        // land between the two lines.
        MoveCursor(ReplyPane(editor), 7);
        QString title;
        QString button;
        // Set up before the click, because Click() does not return until the file dialog is
        // closed. The function runs while the dialog is open and fills the captured variables for
        // the checks further down.
        const test::OnModalDialog<QFileDialog> chooseFile([&](QFileDialog* chooser) {
            title = chooser->windowTitle();
            button = chooser->labelText(QFileDialog::Accept);
            // Into the name field, then the button, as a user does it: selectFile() leaves
            // the field alone once it has the focus, which the window system gives it at its
            // own time.
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            name->setText(path);
            QPushButton* import = nullptr;
            // The button is found by its label, the same text that was read from the dialog above.
            // That it is found shows the label is really on a button.
            for (QPushButton* candidate : chooser->findChildren<QPushButton*>()) {
                if (candidate->text() == button) {
                    import = candidate;
                }
            }
            QVERIFY(import != nullptr);
            // The button becomes usable only when the dialog has taken in the name, which can
            // happen a moment after the text is set.
            QTRY_VERIFY(import->isEnabled());
            import->click();
        });
        Click(editor, EditorControl::Import);
        QVERIFY(chooseFile.Done());
        QCOMPARE(title, QStringLiteral("Import Text File To Message"));
        QCOMPARE(button, QStringLiteral("&Import"));
        QCOMPARE(ReplyPane(editor)->toPlainText(),
                 QStringLiteral("before\n") + inserted + QStringLiteral("after"));
        // The cursor ends behind the inserted text. The first row inserts 13 characters, 9 for
        // "Line one" with its line end and 4 for the second line, so it stands at 20; the second
        // row inserts 17 and ends at 24.
        QCOMPARE(ReplyPane(editor)->textCursor().position(), int(7 + inserted.size()));
        QCOMPARE(m_home->shown, shown);
    }

    void PanesShowTheMessageFontAndKeepEachLineWhole() {
        QFont chosen = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The size is set explicitly so that the checks can recognise this font in the main
        // window's display and then in both panes.
        chosen.setPointSize(15);
        WriteFontOption(Key::WindowFont, "MainWnd", chosen);
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        const auto* display = WidgetOf(window->QueryMessageWindow());
        QVERIFY(display != nullptr);
        QCOMPARE(display->font().pointSize(), 15);
        MessageEditor* editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        for (const QPlainTextEdit* pane : {MessagePane(editor), ReplyPane(editor)}) {
            QCOMPARE(pane->font(), display->font());
        }
        // A pane narrower than the quote: every quoted line stays one line on the screen.
        editor->resize(DialogSize(editor, 160, 300));
        // The viewport's width is meaningful only after the resized window has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        Click(editor, EditorControl::Quote);
        const QTextDocument* reply = ReplyPane(editor)->document();
        // Makes sure that the third line, "SS> This board...", is wider than the pane. If it
        // fitted, the loop below would pass even with line wrapping on.
        QVERIFY(QFontMetrics(ReplyPane(editor)->font())
                    .horizontalAdvance(reply->findBlockByNumber(2).text()) >
                ReplyPane(editor)->viewport()->width());
        // A block is one line of the text; more than one line in its layout would mean that it was
        // wrapped on the screen.
        for (QTextBlock block = reply->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.layout()->lineCount(), 1);
        }
        Click(editor, EditorControl::Cancel);
        // Not stored for the panes: a later message font reaches them too.
        QVERIFY(!QueryFontOption(Key::WindowFont, "MsgEditOriginal").has_value());
        // The same is checked for the reply pane: closing the editor must not turn the font taken
        // over from the display into a stored one.
        QVERIFY(!QueryFontOption(Key::WindowFont, "MsgEditReply").has_value());

        // A font chosen for the editor is the user's, and the panes follow it.
        WriteFontOption(Key::WindowBaseFont, "MsgEditReply", QFont(QStringLiteral("Helv"), 11));
        // The font is looked up when an editor is created, so a new one is needed to see the
        // change.
        editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        QCOMPARE(ReplyPane(editor)->font(), editor->font());
        QCOMPARE(ReplyPane(editor)->font().pointSize(), 11);
    }

    void SplitBarMovesBothPanesAndItsHeightIsKept() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QPlainTextEdit* message = MessagePane(editor);
        QPlainTextEdit* reply = ReplyPane(editor);
        // Both designed rectangles are kept, because the expectations below are given as offsets
        // from them.
        const QRect designedMessage = message->geometry();
        const QRect designedReply = reply->geometry();
        // bottom() is the last row of the message pane, hence the minus 1. With a bottom of 99 and
        // a top of 104, the rows 100 to 103 are free and the gap is 4.
        const int gap = designedReply.top() - designedMessage.bottom() - 1;
        QVERIFY(gap > 0);

        // A point in the gap between the panes, 2 pixels above the reply pane and half way along
        // it, where the bar can be gripped.
        const QPoint bar(designedReply.center().x(), designedReply.top() - 2);
        Mouse(editor, QEvent::MouseMove, bar, Qt::NoButton);
        QCOMPARE(editor->cursor().shape(), Qt::SizeVerCursor);
        // At the same height but at the window's left edge there is no bar, so the pointer goes
        // back to the arrow.
        Mouse(editor, QEvent::MouseMove, QPoint(1, bar.y()), Qt::NoButton);
        QCOMPARE(editor->cursor().shape(), Qt::ArrowCursor);

        // A complete drag of 40 pixels upwards: press on the bar, move with the button held,
        // release. The release is sent with no button held any more.
        Mouse(editor, QEvent::MouseButtonPress, bar, Qt::LeftButton);
        Mouse(editor, QEvent::MouseMove, bar - QPoint(0, 40), Qt::LeftButton);
        Mouse(editor, QEvent::MouseButtonRelease, bar - QPoint(0, 40), Qt::NoButton);
        // The edge between the panes moves and the outer edges stay. The reply pane's top goes up
        // by 40, and the message pane's bottom by the same amount, so the gap keeps its size.
        QCOMPARE(reply->geometry(), designedReply.adjusted(0, -40, 0, 0));
        QCOMPARE(message->geometry(), designedMessage.adjusted(0, 0, 0, -40));

        // Dragged past its limit the bar stops a scroll bar's height below the message top.
        Mouse(editor, QEvent::MouseButtonPress, bar - QPoint(0, 40), Qt::LeftButton);
        Mouse(editor, QEvent::MouseMove, QPoint(bar.x(), 0), Qt::LeftButton);
        Mouse(editor, QEvent::MouseButtonRelease, QPoint(bar.x(), 0), Qt::NoButton);
        const int scrollBar = editor->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        QCOMPARE(message->geometry().top(), designedMessage.top());
        // The message pane keeps the height of a horizontal scroll bar, however far the bar is
        // dragged up.
        QCOMPARE(message->height(), scrollBar);
        QCOMPARE(reply->geometry().bottom(), designedReply.bottom());

        // Back to 40 above its designed place; a taller window gives the reply pane all of it.
        SendMsg(editor->Handle(), UM_MOVESPLITBAR, designedReply.top() - 40);
        editor->resize(editor->width(), editor->height() + 50);
        // The reply pane is now 90 pixels taller than designed, 40 from the split bar and 50 from
        // the window. The message pane takes no share in the 50.
        QCOMPARE(reply->geometry(), designedReply.adjusted(0, -40, 0, 50));
        QCOMPARE(message->geometry(), designedMessage.adjusted(0, 0, 0, -40));
        const int height = reply->height();
        Click(editor, EditorControl::Cancel);
        // The height is stored when the editor closes, by Cancel too, and includes the part gained
        // from the taller window.
        QCOMPARE(QueryIntOption("MsgEditReply CY", 0), height);

        // The next reply editor takes that height; a new message has no split to keep.
        MessageEditor* next = Compose(*window, Command::NewReply);
        QVERIFY(next != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(next));
        QCOMPARE(ReplyPane(next)->height(), height);
        // The gap formula from above turned round: both panes keep their designed distance under
        // the stored height.
        QCOMPARE(MessagePane(next)->geometry().bottom(),
                 ReplyPane(next)->geometry().top() - gap - 1);
        MessageEditor* fresh = Compose(*window, Command::WriteNew);
        QVERIFY(fresh != nullptr);
        // The stored height is not applied to a new message, whose reply pane starts at the top of
        // the message pane's place.
        QCOMPARE(ReplyPane(fresh)->geometry().top(), designedMessage.top());
    }

    void EditStoresTheNewVersionAndRemovesTheOld() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::WriteNew);
        QVERIFY(editor != nullptr);
        Field<QComboBox>(editor, 450)->setEditText(QStringLiteral("Sam Sysop"));
        Field<QLineEdit>(editor, 452)->setText(QStringLiteral("Thanks"));
        ReplyPane(editor)->setPlainText(QStringLiteral("First version\n"));
        Click(editor, EditorControl::Save);
        QCOMPARE(OpenedPacket(*window).m_replyCount, 1);
        QVERIFY(OpenEditors(*window).empty());

        // Stored replies are a conference of their own within the packet. As in OpenWindow(), the
        // window has to be told of the change before a command can act on it.
        QCOMPARE(SelectConference(OpenedPacket(*window), RepliesConference), 0);
        SendMsg(window->Handle(), UM_CONFERENCECHANGED);
        editor = Compose(*window, Command::ReplyButton); // on a reply: edit
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Reply Message"));
        QVERIFY(MessagePane(editor)->isHidden());
        QCOMPARE(Field<QComboBox>(editor, 450)->currentText(), QStringLiteral("Sam Sysop"));
        // Compared at its beginning only, as the blanks filling the stored reply's last block may
        // follow the text.
        QVERIFY(ReplyPane(editor)->toPlainText().startsWith(QStringLiteral("First version\n")));
        QCOMPARE(editor->focusWidget(), ReplyPane(editor));
        ReplyPane(editor)->setPlainText(QStringLiteral("Second version\n"));
        Click(editor, EditorControl::Save);
        // The count stays at 1: the new version takes the place of the old one and is not added to
        // it.
        QCOMPARE(OpenedPacket(*window).m_replyCount, 1);
        QVERIFY(StoredBody(OpenedPacket(*window), 0).starts_with("Second version"));

        // An emptied pane stores nothing, and the reply stays as it was.
        editor = Compose(*window, Command::ReplyButton);
        QVERIFY(editor != nullptr);
        // Blanks and line ends alone count as an empty pane.
        ReplyPane(editor)->setPlainText(QStringLiteral(" \n\n"));
        Click(editor, EditorControl::Save);
        QVERIFY(OpenEditors(*window).empty());
        QCOMPARE(OpenedPacket(*window).m_replyCount, 1);
        QVERIFY(StoredBody(OpenedPacket(*window), 0).starts_with("Second version"));
        // Covers the whole test: neither the two versions nor the save of the blank pane showed a
        // message.
        QVERIFY(m_home->shown.empty());
    }

    void ClosingThePacketAsksForAChangedEditor() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        // One editor without changes and one with changes are open when the packet is closed, and
        // only the second may cause a question.
        MessageEditor* untouched = Compose(*window, Command::WriteNew);
        MessageEditor* changed = Compose(*window, Command::NewReply);
        QVERIFY(untouched != nullptr && changed != nullptr);
        QTest::keyClicks(ReplyPane(changed), QStringLiteral("unsaved"));
        m_home->answer = MBID_NO;
        SendMsg(window->Handle(), WM_COMMAND, Command::Close);
        QCOMPARE(m_home->shown, std::vector<Text>{Text::AbandonEdits});
        QVERIFY(window->CurrentPacket() != nullptr);
        // The answer No keeps the changed editor and the packet. The untouched one is closed all
        // the same, because it had nothing to lose.
        QCOMPARE(OpenEditors(*window), std::vector<MessageEditor*>{changed});
        m_home->answer = MBID_YES;
        SendMsg(window->Handle(), WM_COMMAND, Command::Close);
        QVERIFY(window->CurrentPacket() == nullptr);
        QVERIFY(OpenEditors(*window).empty());
    }

    void OpeningABbsConfigurationClosesTheEditorsFirst() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        // Writes the configuration file that is opened further down, so the test does not depend
        // on a ready-made one.
        SendMsg(window->Handle(), WM_COMMAND, Command::SavePacketConfiguration);
        const QString configuration = QString::fromStdString(GetProgramDir() + "ZORDEMO.BBS");
        QVERIFY(QFile::exists(configuration));
        MessageEditor* editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        QTest::keyClicks(ReplyPane(editor), QStringLiteral("unsaved"));
        // Kept to compare the address later: the same pointer shows that the packet was not
        // replaced.
        const Packet* demo = window->CurrentPacket();
        // Sends the command with the dialog's input prepared: the file name goes into field 258
        // and button 1 confirms it. The result tells whether such a dialog came up and was dealt
        // with; the test uses it once for each answer.
        const auto openConfiguration = [&] {
            const test::OnModalDialog<> choose([&](QDialog* dialog) {
                dialog->findChild<QLineEdit*>(QStringLiteral("id258"))->setText(configuration);
                dialog->findChild<QPushButton*>(QStringLiteral("id1"))->click();
            });
            SendMsg(window->Handle(), WM_COMMAND, Command::OpenPacketConfiguration);
            return choose.Done();
        };

        // Kept: the packet stays open under the editor.
        m_home->answer = MBID_NO;
        QVERIFY(openConfiguration());
        QCOMPARE(m_home->shown, std::vector<Text>{Text::AbandonEdits});
        QCOMPARE(window->CurrentPacket(), demo);
        QCOMPARE(OpenEditors(*window), std::vector<MessageEditor*>{editor});

        // Given up: the editor closes as Cancel closes it; the configuration opens without it.
        m_home->answer = MBID_YES;
        QVERIFY(openConfiguration());
        // The list now holds the question of both attempts, one for each.
        QCOMPARE(m_home->shown, (std::vector<Text>{Text::AbandonEdits, Text::AbandonEdits}));
        QVERIFY(OpenEditors(*window).empty());
        QCOMPARE(OpenMessageEditorCount(), 0);
        const Packet* configured = window->CurrentPacket();
        QVERIFY(configured != nullptr);
        // A configuration brings no messages and no replies, so the packet opened from it is
        // empty.
        QCOMPARE(configured->m_messageCount, 0);
        QCOMPARE(configured->m_replyCount, 0);
    }

    void QuotedReplyWithTaglineLandsInTheReplyPacket() {
        // Writes the whole set of toggles over the one from init(), with taglines and the
        // formatting of replies added.
        WriteIntOption("Toggles", Toggle::SaveWindowSettings | Toggle::InternalEditor |
                                      Toggle::TaglinesEnabled | Toggle::AutoFormatReplies);
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        SelectFromTo(MessagePane(editor), QStringLiteral("This board"), QStringLiteral(" Every"));
        Click(editor, EditorControl::Quote);
        // A character code page 437 has no room for shows as "?" at once, and is stored so.
        for (const QChar typed : QStringLiteral("Thanks, Sam! \u20AC5 \u00E9")) {
            QTest::sendKeyEvent(QTest::Click, ReplyPane(editor), Qt::Key_unknown, QString(typed),
                                Qt::NoModifier);
        }
        QVERIFY(
            ReplyPane(editor)->toPlainText().endsWith(QStringLiteral("Thanks, Sam! ?5 \u00E9\n")));
        // What is typed as a tagline is converted in the same way as the text, already in the
        // field and not only on saving.
        Field<QComboBox>(editor, 453)->setEditText(QStringLiteral("Demo tagline \u263A"));
        QCOMPARE(Field<QComboBox>(editor, 453)->currentText(), QStringLiteral("Demo tagline ?"));
        Click(editor, EditorControl::Save);
        QCOMPARE(OpenedPacket(*window).m_replyCount, 1);
        // Closing the packet writes the stored reply into the REP file that is unpacked below.
        SendMsg(window->Handle(), WM_COMMAND, Command::Close);
        QVERIFY(window->CurrentPacket() == nullptr);

        QTemporaryDir unpacked;
        QProcess unzip;
        unzip.setWorkingDirectory(unpacked.path());
        unzip.start(
            QStringLiteral("unzip"),
            {QStringLiteral("-o"), QString::fromStdString(GetProgramDir() + "ZORDEMO.REP")});
        // Also false when the unzip program cannot be started, so the test needs it on the search
        // path.
        QVERIFY(unzip.waitForFinished(60000));
        QCOMPARE(unzip.exitCode(), 0);
        QFile replies(unpacked.filePath(QStringLiteral("ZORDEMO.MSG")));
        QVERIFY(replies.open(QIODevice::ReadOnly));
        const QByteArray all = replies.readAll();

        // The expected text as it is stored: E3 ends a line and 82 is the accented letter. The
        // separator line and the tagline are added by Save, as neither was in the pane.
        const QByteArray body =
            "SS> This board exists only inside ZOR Mail's demo packet.\xE3"
            "Thanks, Sam! ?5 \x82\xE3\xE3"
            "---\xE3 \xFE ZOR/2 " ZOR_PROJECT_VERSION " \xFE Demo tagline ?\xE3";
        // One block for the header and enough blocks of 128 bytes for the text. A text of 130
        // bytes gives 386 / 128 = 3, the header and two blocks of text.
        const int blocks = int(128 + body.size() + 128) / 128;
        // The file starts with one block that belongs to no message, which explains the extra 1.
        QCOMPARE(all.size(), (1 + blocks) * 128);
        QVERIFY(all.startsWith("ZORDEMO "));
        // The header of the reply is the second block. The offsets below count from its first
        // byte, starting at 0.
        const QByteArray header = all.mid(128, 128);
        const auto field = [&](int offset, int size) { return header.mid(offset, size); };
        QCOMPARE(field(0, 1), QByteArray(" "));       // public
        // MainBoard is 2 as a place in the packet's list of conferences, but the number the board
        // itself uses is 0, and that one is stored.
        QCOMPARE(field(1, 7), QByteArray("0      ")); // conference number
        QCOMPARE(field(8, 8), QDate::currentDate().toString(QStringLiteral("MM-dd-yy")).toLatin1());
        QCOMPARE(field(21, 25), QByteArray("SAM SYSOP").leftJustified(25));
        QCOMPARE(field(46, 25), QByteArray("John Q Public").leftJustified(25));
        QCOMPARE(field(71, 25), QByteArray("Welcome to the demo board"));
        QCOMPARE(field(108, 8), QByteArray("101     ")); // the answered number
        // The stored count includes the header block, which is why `blocks` is compared as it is.
        QCOMPARE(field(116, 6), QByteArray::number(blocks).leftJustified(6));
        // The size is given because a QByteArray made from the characters alone would stop at the
        // first zero byte.
        QCOMPARE(field(123, 2), QByteArray("\0\0", 2)); // conference 0
        // The text begins behind two blocks of 128 bytes and is filled with blanks to the end of
        // its last block.
        QCOMPARE(all.mid(256), body.leftJustified(int(blocks - 1) * 128, ' '));
    }

    // A word typed wrong gets its wavy line and is mended from its menu; the same word in the
    // quoted line above is never marked, and the reply is stored as mended.
    void MisspeltWordIsMarkedAndMendedFromItsMenu() {
        // Must be set before the editor opens, and the system needs an en_US dictionary for the
        // marks and suggestions below.
        QVERIFY(Write(Key::Spelling, "en_US"));
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::WriteNew);
        QVERIFY(editor != nullptr);
        Field<QComboBox>(editor, 450)->setEditText(QStringLiteral("Sam Sysop"));
        Field<QLineEdit>(editor, 452)->setText(QStringLiteral("Spelling"));
        QPlainTextEdit* pane = ReplyPane(editor);
        QVERIFY(Spelling(editor) != nullptr);
        pane->setPlainText(QStringLiteral("SS> the wrold is quoted\n"));
        // The cursor goes behind the quoted line's line end, so the typing starts a second line
        // and leaves the quote untouched.
        MoveCursor(pane, int(pane->toPlainText().size()));
        pane->setFocus();
        // More words follow the misspelt one, so the cursor has moved on from it when the marks
        // are looked at.
        QTest::keyClicks(pane, QStringLiteral("Hello wrold and all"));
        QTRY_VERIFY(IsMarked(pane, 1, QStringLiteral("wrold")));
        // A missing mark means something only when the check is over; before that it could simply
        // still be to come.
        QTRY_VERIFY(!Spelling(editor)->IsChecking());
        QVERIFY(!IsMarked(pane, 0, QStringLiteral("wrold")));
        QVERIFY(!IsMarked(pane, 1, QStringLiteral("Hello")));

        QMenu* menu = OpenMenuOver(pane, 0, QStringLiteral("wrold"));
        QVERIFY(menu != nullptr);
        // Over a quoted word the menu opens but offers no correction, in line with the missing
        // mark.
        QVERIFY(!ActionTexts(menu).contains(QStringLiteral("world")));
        menu->close();
        // OpenMenuOver() takes whichever popup is active, so this menu has to be gone before the
        // next one is opened.
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);

        menu = OpenMenuOver(pane, 1, QStringLiteral("wrold"));
        QVERIFY(menu != nullptr);
        const QStringList texts = ActionTexts(menu);
        QCOMPARE(texts.first(), QStringLiteral("world"));
        QVERIFY(texts.contains(QStringLiteral("&Add to Dictionary")));
        QVERIFY(texts.contains(QStringLiteral("&Ignore")));
        // trigger() runs the correction but does not close the menu as a real click would, so the
        // menu is closed by hand.
        menu->actions().first()->trigger();
        menu->close();
        QCOMPARE(pane->document()->findBlockByNumber(1).text(),
                 QStringLiteral("Hello world and all"));
        QVERIFY(!IsMarked(pane, 1, QStringLiteral("world")));

        Click(editor, EditorControl::Save);
        QCOMPARE(OpenedPacket(*window).m_replyCount, 1);
        // The misspelling in the quoted line is stored as it was, and only the typed line is
        // mended. E3 is the stored line end between them.
        QVERIFY(StoredBody(OpenedPacket(*window), 0)
                    .starts_with("SS> the wrold is quoted\xE3Hello world and all"));
        QVERIFY(m_home->shown.empty());
    }

    // F7 offers the misspelt words one by one, never those of the quote or the tagline.
    void F7WalksTheMisspeltWordsOneByOne() {
        QVERIFY(Write(Key::Spelling, "en_US"));
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::WriteNew);
        QVERIFY(editor != nullptr);
        QPlainTextEdit* pane = ReplyPane(editor);
        // Three lines with one or more misspelt words: a quote, the user's own text and a tagline.
        // Only "speling" and "teh" in the middle line may be offered. The two special characters
        // are the screen forms of the bytes E3 and FE in code page 437.
        pane->setPlainText(QStringLiteral("SS> quoted speling\nMy speling of teh words\n"
                                          "---\u03C0 \u25A0 ZOR/2 \u25A0 A taglien\n"));
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_F7);
        QDialog* dialog = editor->findChild<QDialog*>(QStringLiteral("spellingDialog"));
        QVERIFY(dialog != nullptr);
        QTRY_VERIFY(dialog->isVisible());
        auto* word = dialog->findChild<QLineEdit*>(QStringLiteral("misspeltWord"));
        // Finds a button of the dialog by its label, mnemonic included, and gives nullptr when
        // there is none. The cast at the end gives both returns the same type, which the lambda
        // needs.
        const auto button = [dialog](const QString& text) {
            for (QPushButton* push : dialog->findChildren<QPushButton*>()) {
                if (push->text() == text) {
                    return push;
                }
            }
            return static_cast<QPushButton*>(nullptr);
        };
        QCOMPARE(word->text(), QStringLiteral("speling"));
        QCOMPARE(pane->textCursor().selectedText(), QStringLiteral("speling"));
        QCOMPARE(pane->textCursor().blockNumber(), 1);
        // Ignore leaves the word as it is and goes on to the next one, "teh".
        button(QStringLiteral("&Ignore"))->click();
        QCOMPARE(word->text(), QStringLiteral("teh"));
        QCOMPARE(dialog->findChild<QListWidget*>(QStringLiteral("suggestions"))->item(0)->text(),
                 QStringLiteral("the"));
        button(QStringLiteral("&Change"))->click();
        // After "teh" nothing is left to offer, since "taglien" belongs to the tagline. The dialog
        // stays open with an empty word and Change disabled.
        QVERIFY(word->text().isEmpty());
        QVERIFY(!button(QStringLiteral("&Change"))->isEnabled());
        QCOMPARE(pane->document()->findBlockByNumber(1).text(),
                 QStringLiteral("My speling of the words"));
        // The line was altered by Change and is checked again. Only after that does the missing
        // mark show that Ignore also holds for the marks in the pane.
        QTRY_VERIFY(!Spelling(editor)->IsChecking());
        QVERIFY(!IsMarked(pane, 1, QStringLiteral("speling")));
        dialog->close();
    }

    void FitsItsFontAndIsPictured_data() {
        QTest::addColumn<int>("points");
        // Zero stands for leaving the default font as it is.
        QTest::newRow("default font") << 0;
        QTest::newRow("16 points") << 16;
    }

    void FitsItsFontAndIsPictured() {
        QFETCH(int, points);
        // Set up before the main window, so that the window and its editors are laid out in this
        // size from the start.
        const test::FontPoints font(points);
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // Fills the reply pane, so the picture shows both panes with text.
        Click(editor, EditorControl::Quote);
        test::CheckFitsScreen(editor);
        test::CheckControlsFit(editor);
        test::SavePicture(*editor, QStringLiteral("MessageEditor"), points);
        // The controls are checked at three sizes, as opened, larger and at the minimum, since
        // they are placed anew whenever the size changes.
        editor->resize(editor->width() + 80, editor->height() + 60);
        test::CheckControlsFit(editor);
        editor->resize(editor->minimumSize());
        test::CheckControlsFit(editor);

        // Write New to a board that takes polls adds the choice of a poll.
        window = OpenPollPacket();
        QVERIFY(window != nullptr);
        // Assigning the new window destroyed the first one and its editors with it, so the old
        // pointer must not be used before it is set here.
        editor = Compose(*window, Command::WriteNew);
        QVERIFY(editor != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QVERIFY(editor->findChild<QRadioButton*>(QStringLiteral("poll")) != nullptr);
        test::CheckControlsFit(editor);
        test::SavePicture(*editor, QStringLiteral("MessageEditorMessageOrPoll"), points);
        // Checked again at the minimum size, because the choice of a poll needs room the first
        // editor did not have to give.
        editor->resize(editor->minimumSize());
        test::CheckControlsFit(editor);
    }

    // Only a new message may be a poll, and only where the board reads polls back.
    void PollIsOfferedOnlyForANewMessageToABoardThatTakesPolls() {
        auto window = OpenDemo();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::WriteNew);
        QVERIFY(editor != nullptr);
        QVERIFY(editor->findChild<QRadioButton*>(QStringLiteral("poll")) == nullptr);
        window = OpenPollPacket();
        QVERIFY(window != nullptr);
        // A reply on the very board that takes polls, so it is the kind of message and not the
        // board that rules the poll out.
        editor = Compose(*window, Command::NewReply);
        QVERIFY(editor != nullptr);
        QVERIFY(editor->findChild<QRadioButton*>(QStringLiteral("poll")) == nullptr);
    }

    // Alt+L chooses Poll; Enter goes on to the poll dialog with the subject as its question,
    // the typed lines as its answers and the conference chosen in the editor. Cancelled, it
    // returns to the editor with everything kept; posted, the editor closes, the poll is in
    // Replies and is packed into the REP's VOTING.DAT.
    void WriteNewPostsAPollChosenByKeyboard() {
        auto window = OpenPollPacket();
        QVERIFY(window != nullptr);
        MessageEditor* editor = Compose(*window, Command::WriteNew);
        QVERIFY(editor != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // The mnemonic and the focus changes below need the active window.
        QTRY_VERIFY(editor->isActiveWindow());
        QPlainTextEdit* pane = ReplyPane(editor);
        pane->setFocus();
        // Selecting everything first makes the typed text replace whatever the editor was filled
        // with.
        pane->selectAll();
        QTest::keyClicks(pane, QStringLiteral("tabs"));
        QTest::keyClick(pane, Qt::Key_Return);
        // The second Return leaves an empty line between the answers, which the poll dialog has to
        // drop.
        QTest::keyClick(pane, Qt::Key_Return);
        QTest::keyClicks(pane, QStringLiteral("spaces"));
        auto* poll = editor->findChild<QRadioButton*>(QStringLiteral("poll"));
        QVERIFY(poll != nullptr);
        QTest::keyClick(editor, Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(poll->isChecked()); // a mnemonic clicks its button a moment later
        QVERIFY(!Field<QComboBox>(editor, 450)->isEnabled()); // a poll goes to All
        // With a poll chosen the same button leads on to the poll dialog, so its label changes
        // from saving to going on.
        QCOMPARE(Field<QPushButton>(editor, EditorControl::Save)->text(),
                 QStringLiteral("&Next..."));
        auto* conference = Field<QComboBox>(editor, 454);
        conference->setFocus();
        // Up selects the entry before the current conference, which shows below that the poll
        // dialog takes the editor's choice and not the window's conference.
        QTest::keyClick(conference, Qt::Key_Up);
        QCOMPARE(conference->currentText(), QStringLiteral("Mail"));
        auto* subject = Field<QLineEdit>(editor, 452);
        subject->setFocus();
        QTest::keyClicks(subject, QStringLiteral("Tabs or spaces?"));

        // Declared outside the block so that the values read from the dialog are still there after
        // it has closed.
        QString question, answers, pollConference;
        {
            const test::OnModalDialog<PollDialog> cancel([&](PollDialog* dialog) {
                question = dialog->findChild<QLineEdit*>(QStringLiteral("question"))->text();
                answers =
                    dialog->findChild<QPlainTextEdit*>(QStringLiteral("answers"))->toPlainText();
                pollConference =
                    dialog->findChild<QComboBox*>(QStringLiteral("conference"))->currentText();
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
            // Enter in the subject presses the Next button. The call returns only when the poll
            // dialog has been cancelled by the function above.
            QTest::keyClick(subject, Qt::Key_Return);
            QVERIFY(cancel.Done());
        }
        QCOMPARE(question, QStringLiteral("Tabs or spaces?"));
        // The empty line is gone and each answer ends with a line end.
        QCOMPARE(answers, QStringLiteral("tabs\nspaces\n"));
        QCOMPARE(pollConference, QStringLiteral("Mail"));
        QVERIFY(editor->isVisible());
        QCOMPARE(OpenedPacket(*window).m_replyCount, 0);
        QVERIFY(poll->isChecked());
        QCOMPARE(subject->text(), QStringLiteral("Tabs or spaces?"));
        QCOMPARE(conference->currentText(), QStringLiteral("Mail"));
        // The editor keeps the text as typed, empty line included; the dialog worked on its own
        // version of it.
        QCOMPARE(pane->toPlainText(), QStringLiteral("tabs\n\nspaces"));

        // The second watcher is made after the block above has ended the first, so just one of
        // them waits for a poll dialog at a time. Enter in the question posts the poll.
        const test::OnModalDialog<PollDialog> post([](PollDialog* dialog) {
            QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("question")),
                            Qt::Key_Return);
        });
        QTest::keyClick(subject, Qt::Key_Return);
        QVERIFY(post.Done());
        QCOMPARE(OpenedPacket(*window).m_replyCount, 1);
        QTRY_VERIFY(OpenEditors(*window).empty());
        test::VerifyStoredTabsPoll(OpenedPacket(*window));
        // A failed check inside the helper leaves only the helper, so the test has to ask for it
        // and stop here itself.
        if (QTest::currentTestFailed()) {
            return;
        }

        SendMsg(window->Handle(), WM_COMMAND, Command::Close); // packs the poll
        QVERIFY(window->CurrentPacket() == nullptr);
        test::VerifyPackedTabsPoll(GetProgramDir() + "TESTBBS.REP");
    }
};

QTEST_MAIN(MessageEditorTest)
#include "MessageEditorTest.moc"
