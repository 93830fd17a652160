// Saving messages as a user does: Ctrl+S and the bookmark list's Save To File through the save
// dialog and its history, the append-or-replace question, and Ctrl+Insert to the clipboard.
#include "output/SaveMessages.h"

#include "core/RawSettings.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "output/MessageText.h"
#include "output/SaveText.h"
#include "platform/QtCp437.h"
#include "platform/QtWindowMessage.h"
#include "reading/ConferenceListDialog.h"
#include "reading/MainWindow.h"
#include "support/LayoutChecks.h"
#include "support/ModalDialog.h"
#include "support/ReaderHome.h"
#include "support/TestFifo.h"
#include "ui/DialogUtil.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>
#include <fstream>

using namespace zor;

namespace {

// Positions for SelectConference in the demo packet; the bookmark test checks their names in the
// saved text.
constexpr int MainBoard = 2, QwkReaders = 3;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The pointer is used unchecked, so the window must have loaded its packet; OpenDemo returns a
// window only when it has.
Packet& OpenedPacket(const MainWindow& window) {
    return *window.QueryPacket();
}

// Needs a current message, since the header pointer starts as null and is used without a check.
const MessageHeader& CurrentHeader(const MainWindow& window) {
    const MessageHeader* header = nullptr;
    GetCurrentHeader(OpenedPacket(window), header);
    return *header;
}

// The current message as a UTF-8 file gets it after its two empty lines, lines ending in LF.
std::string SavedText(const MainWindow& window) {
    std::string text = "\n\n" + OutputMessageText(OpenedPacket(window), CurrentHeader(window));
    // Erasing the CR leaves `at` on the LF, and the search goes on from there: "a\r\nb" is found
    // at 1 and becomes "a\nb".
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
        text.erase(at, 1);
    }
    return text;
}

// Selecting changes only the packet, so the window is told to follow. A failed QCOMPARE leaves
// this helper but not the test that called it.
void GoToConference(const MainWindow& window, int conference) {
    QCOMPARE(SelectConference(OpenedPacket(window), conference), 0);
    SendMsg(window.Handle(), UM_CONFERENCECHANGED);
}

// The list is a top-level window that the tests have no pointer to, so it is looked up by its
// type.
void HideConferenceList() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ConferenceListDialog*>(widget)) {
            widget->hide();
        }
    }
}

// Shortcuts reach only the active window, so the key waits for the activation. Handlers for
// dialogs the key opens must be registered before the call.
void PressKeys(MainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    QTest::keyClick(&window, key, modifiers);
}

// What the save dialog showed when it opened.
struct SaveDialogSeen {
    QString proposed;
    QStringList history;
};

// Types `path` into the save dialog's name field and presses Enter once the dialog opens.
test::OnModalDialog<QFileDialog> SaveInto(const std::string& path, SaveDialogSeen& seen) {
    // The path is copied because the handler runs after this function has returned. `seen` is held
    // by reference and has to outlive the returned object.
    return test::OnModalDialog<QFileDialog>([path, &seen](QFileDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save QWK Mail Message"));
        auto* history = dialog->findChild<QComboBox*>(QStringLiteral("saveHistory"));
        QVERIFY(history != nullptr && history->isVisible());
        // Made absolute against the dialog's directory, so a proposal shown as a bare file name
        // can be compared with a full path.
        seen.proposed = dialog->directory().absoluteFilePath(history->lineEdit()->text());
        for (int i = 0; i < history->count(); ++i) {
            seen.history.push_back(history->itemText(i));
        }
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        history->lineEdit()->setFocus();
        // The typed path replaces the proposed name only because all of that is selected first.
        history->lineEdit()->selectAll();
        QTest::keyClicks(history->lineEdit(), QString::fromStdString(path));
        QTest::keyClick(history->lineEdit(), Qt::Key_Return);
    });
}

// Presses a button of the append-or-replace question once it opens.
test::OnModalDialog<SaveQuestionDialog> Answer(int buttonId) {
    return test::OnModalDialog<SaveQuestionDialog>([buttonId](SaveQuestionDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save Message"));
        QTest::mouseClick(FindControl(dialog, buttonId), Qt::LeftButton);
    });
}

} // namespace

// Each test gets a fresh home and its own copy of the demo packet from init, and opens its window
// itself through OpenDemo. Options that the window or a save depends on can thus be set
// beforehand.
class SaveMessagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;
    std::string m_demo;

    // The demo packet in a window, in Main Board; nullptr when it did not load.
    std::unique_ptr<MainWindow> OpenDemo() {
        auto window = std::make_unique<MainWindow>(m_demo);
        // Loading goes on after the constructor, so events are processed until the packet is
        // there, for a minute at most. The callers check for nullptr.
        if (!QTest::qWaitFor([&] { return window->CurrentPacket() != nullptr; }, 60000)) {
            return nullptr;
        }
        HideConferenceList();
        GoToConference(*window, MainBoard);
        return window;
    }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<test::ReaderHome>();
        m_demo = m_home->CopyIn(ZOR_DEMO_PACKET, "DEMO.QWK");
        QVERIFY(!m_demo.empty());
        m_home->answer = MBID_OK;
    }

    void cleanup() { m_home.reset(); }

    void CtrlSSavesTwiceIntoOneFileByAppending() {
        const auto window = OpenDemo();
        QVERIFY(window);
        // The %a in the stored name is replaced by the sender of the message, which the proposal
        // is checked for below.
        WriteStringOption("Save To File", m_home->Dir() + "%a.TXT");
        const std::string path = m_home->Dir() + "saved.txt";
        SaveDialogSeen first, second;
        {
            // The handler is in place before the key is pressed and goes out of scope before the
            // second save registers its own.
            const auto save = SaveInto(path, first);
            PressKeys(*window, Qt::Key_S, Qt::ControlModifier);
            QVERIFY(save.Done());
        }
        const std::string from(CurrentHeader(*window).m_from);
        QCOMPARE(first.proposed, QString::fromStdString(m_home->Dir() + from + ".TXT"));
        QVERIFY(first.history.isEmpty());
        QCOMPARE(ReadAll(path), SavedText(*window));
        {
            const auto save = SaveInto(path, second);
            // The file exists by now, so the append-or-replace question follows the save dialog
            // and needs a handler as well.
            const auto append = Answer(1);
            QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("id155")), Qt::LeftButton);
            QTRY_VERIFY(append.Done());
        }
        QCOMPARE(second.history, QStringList{QString::fromStdString(path)});
        // Two full copies, including the two empty lines in front of each.
        QCOMPARE(ReadAll(path), SavedText(*window) + SavedText(*window));
        // In UTF-8 a box character takes three bytes, so this would not be found in a file written
        // in code page 437.
        QVERIFY(ReadAll(path).find("\xE2\x94\x8C\xE2\x94\x80") != std::string::npos); // ┌─
        QVERIFY(m_home->shown.empty());
    }

    void ExistingFileIsAppendedReplacedOrLeftAlone_data() {
        QTest::addColumn<bool>("alwaysAppend");
        QTest::addColumn<int>("button"); // 0: no question expected
        QTest::addColumn<QString>("expected");
        // In the last column "+" marks where the message goes: "old+" is the old content followed
        // by it, "+" alone the message without the old content.
        QTest::newRow("cancel") << false << 2 << "old";
        QTest::newRow("replace") << false << 3 << "+";
        QTest::newRow("append") << false << 1 << "old+";
        QTest::newRow("always append") << true << 0 << "old+";
    }

    void ExistingFileIsAppendedReplacedOrLeftAlone() {
        QFETCH(bool, alwaysAppend);
        QFETCH(int, button);
        QFETCH(QString, expected);
        SetToggle(Toggle::AlwaysAppend, alwaysAppend);
        const auto window = OpenDemo();
        QVERIFY(window);
        const std::string path = m_home->Dir() + "old.txt";
        // The temporary stream closes at the end of the statement, so the content is in the file
        // before the save begins.
        std::ofstream(path, std::ios::binary) << "old";
        SaveDialogSeen seen;
        {
            const auto save = SaveInto(path, seen);
            const auto answer = Answer(button);
            PressKeys(*window, Qt::Key_S, Qt::ControlModifier);
            QVERIFY(save.Done());
            // With button 0 the question must not appear at all, so its handler must not have run.
            QCOMPARE(answer.Done(), button != 0);
        }
        // "+" stands for the saved message.
        std::string wanted = expected.toStdString();
        // For "old+" the mark is cut off and the text added to "old"; plain "old" stays as it is.
        if (wanted.ends_with('+')) {
            wanted.pop_back();
            wanted += SavedText(*window);
        }
        QCOMPARE(ReadAll(path), wanted);
    }

    void UnwritablePlaceSaysSo() {
        const auto window = OpenDemo();
        QVERIFY(window);
        // A FIFO without a reader: the save neither blocks nor writes.
        const test::TestFifo fifo(m_home->Dir() + "fifo");
        // Without the question in between, the save goes straight on to opening the file.
        SetToggle(Toggle::AlwaysAppend, true);
        SaveDialogSeen seen;
        {
            const auto save = SaveInto(fifo.Path(), seen);
            PressKeys(*window, Qt::Key_S, Qt::ControlModifier);
            QVERIFY(save.Done());
        }
        QCOMPARE(m_home->shown, std::vector<Text>{Text::SaveFileOpenFailed});
    }

    void BookmarkListSavesEveryBookmarkInItsOrder() {
        const auto window = OpenDemo();
        QVERIFY(window);
        // SavedText describes the current message, so the expected text is collected step by step,
        // before the window moves to the next conference.
        std::string expected = SavedText(*window);
        SendMsg(window->Handle(), WM_COMMAND, Command::AddBookmark);
        GoToConference(*window, QwkReaders);
        expected += SavedText(*window);
        SendMsg(window->Handle(), WM_COMMAND, Command::AddBookmark);
        const std::string path = m_home->Dir() + "bookmarks.txt";
        SaveDialogSeen seen;
        {
            const auto save = SaveInto(path, seen);
            // The command is sent while the second message is current, yet both must be saved, in
            // the order they were bookmarked.
            SendMsg(window->Handle(), WM_COMMAND, Command::SaveBookmarks);
            QTRY_VERIFY(save.Done());
        }
        QCOMPARE(ReadAll(path), expected);
        // Proves that the expected text comes from two conferences; otherwise the same message
        // twice would pass the comparison.
        QVERIFY(expected.find("Conf: Main Board") != std::string::npos);
        QVERIFY(expected.find("Conf: QWK Readers") != std::string::npos);
    }

    void CtrlInsertPutsTheMessageOnTheClipboard_data() {
        QTest::addColumn<bool>("raw");
        QTest::newRow("UTF-8") << false;
        QTest::newRow("raw code page 437") << true;
    }

    void CtrlInsertPutsTheMessageOnTheClipboard() {
        QFETCH(bool, raw);
        Write(Key::RawCp437Output, raw ? 1 : 0);
        // Removes what an earlier row left there, so the text found later comes from this key
        // press.
        QGuiApplication::clipboard()->clear();
        const auto window = OpenDemo();
        QVERIFY(window);
        PressKeys(*window, Qt::Key_Insert, Qt::ControlModifier);
        const std::string text = FormatMessageText(OpenedPacket(*window), CurrentHeader(*window));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QTRY_VERIFY(data->hasFormat(QStringLiteral("text/plain")));
        if (raw) {
            // Raw output puts the code page 437 bytes on the clipboard unchanged; otherwise they
            // arrive converted to Unicode.
            QCOMPARE(data->data(QStringLiteral("text/plain")).toStdString(), text);
        } else {
            QCOMPARE(QGuiApplication::clipboard()->text(), Cp437ToScreen(text));
        }
    }

    void HelpInTheSaveDialogShowsPanel540() {
        const auto window = OpenDemo();
        QVERIFY(window);
        const auto help = test::OnModalDialog<QFileDialog>([](QFileDialog* dialog) {
            auto* box = dialog->findChild<QDialogButtonBox*>();
            QTest::mouseClick(box->button(QDialogButtonBox::Help), Qt::LeftButton);
            // Help must leave the save dialog open and still the active modal one.
            QTRY_VERIFY(QApplication::activeModalWidget() == dialog);
            QCoreApplication::processEvents();
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::SaveMessage);
        QVERIFY(help.Done());
        QTextBrowser* browser = nullptr;
        // The search is repeated on each try, as the help window may not exist at first.
        QTRY_VERIFY((browser = [] {
                        for (QWidget* widget : QApplication::topLevelWidgets()) {
                            if (widget->objectName() == QStringLiteral("helpWindow")) {
                                return qobject_cast<QTextBrowser*>(widget);
                            }
                        }
                        // The cast gives both returns the same pointer type, which a lambda with a
                        // deduced return type needs.
                        return static_cast<QTextBrowser*>(nullptr);
                    }()) != nullptr);
        // The page shown is identified by the fragment of its address.
        QCOMPARE(browser->source().fragment(), QStringLiteral("panel540"));
    }

    void DialogsFitTheirFontAndArePictured_data() { test::AddFontSizeRows(); }

    void DialogsFitTheirFontAndArePictured() {
        QFETCH(int, points);
        const test::FontPoints font(points);
        SaveQuestionDialog question(nullptr);
        // Shown without running it modally, so the test can examine it directly and needs no
        // handler.
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        test::CheckFitsScreen(&question);
        test::CheckControlsFit(&question);
        auto* text = qobject_cast<QLabel*>(FindControl(&question, 10));
        // The label has to be tall enough for its text as wrapped at its present width.
        QVERIFY(text->heightForWidth(text->width()) <= text->height());
        test::SavePicture(question, QStringLiteral("SaveQuestion"), points);

        for (int i = 0; i < 3; ++i) {
            // The last file remembered comes first in the list, so entry 0 is "history 2".
            RememberSaveFile("/tmp/history " + std::to_string(i) + ".txt");
        }
        // An empty packet and a blank header are enough here, because only the dialog is examined.
        Packet packet;
        const auto look = test::OnModalDialog<QFileDialog>([points](QFileDialog* dialog) {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            auto* history = dialog->findChild<QComboBox*>(QStringLiteral("saveHistory"));
            QCOMPARE(history->count(), 3);
            QCOMPARE(history->itemText(0), QStringLiteral("/tmp/history 2.txt"));
            // A box lower than its size hint would cut off the text in larger fonts.
            QVERIFY(history->height() >= history->sizeHint().height());
            test::SavePicture(*dialog, QStringLiteral("SaveFile"), points);
        });
        const MessageHeader header{};
        const MessageHeader* list[] = {&header};
        SaveMessages(nullptr, packet, list);
        QVERIFY(look.Done());
    }
};

QTEST_MAIN(SaveMessagesTest)
#include "SaveMessagesTest.moc"
