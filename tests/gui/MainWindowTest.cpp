// The main window driven as a user drives it: packets named on the command line, loads on the
// object window's thread and in the foreground, close, quick exit and resume, the title and
// the menu states.
#include "reading/MainWindow.h"

#include "compose/MessageEditor.h"
#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/RecoveryFiles.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "logic/BlueWaveTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "reading/BookmarkDialog.h"
#include "reading/ConferenceListDialog.h"
#include "reading/HeaderBox.h"
#include "reading/MessageDisplay.h"
#include "reading/MessageListDialog.h"
#include "setup/FontsPage.h"
#include "setup/SetupNotebook.h"
#include "support/LayoutChecks.h"
#include "support/ModalDialog.h"
#include "support/ReaderHome.h"
#include "ui/DialogUtil.h"
#include "ui/PackerStatusDialog.h"
#include "ui/WindowPlacement.h"
#include "viewer/BulletinDialog.h"
#include "viewer/ViewerDialog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace zor;

namespace {

// The packets are opened from copies: closing one saves its reading state on the file.
const std::string kVision3Source = ZOR_TEST_DATA "/packets/VISION3.QWK";
const std::string kDemoSource = ZOR_DEMO_PACKET;

// The demo packet's conferences: Main Board (2 messages), QWK Readers (3, one thread),
// Programming (2), Quiet Corner (none).
constexpr int MainBoard = 2, QwkReaders = 3, Programming = 4;

// Hands out the packet by mutable reference, as selecting a conference or message in it needs. The
// pointer is dereferenced without a check, so call this after CurrentPacket() has turned non-null.
Packet& OpenedPacket(const MainWindow& window) {
    return *window.QueryPacket();
}

// Reads what the header box shows, not what the packet holds. The box follows a change of message
// with a delay, so callers compare it with QTRY_COMPARE and thereby also wait until the display
// has caught up.
std::string Subject(const MainWindow& window) {
    return window.findChild<HeaderBox*>()->FieldText(FieldSubject);
}

// Changes the packet first and then tells the window, in the two steps that selecting alone would
// leave undone. A failed QCOMPARE leaves just this helper: the message is not sent, the failure is
// recorded and the calling test goes on.
void GoToConference(const MainWindow& window, int conference) {
    QCOMPARE(SelectConference(OpenedPacket(window), conference), 0);
    SendMsg(window.Handle(), UM_CONFERENCECHANGED);
}

// Finds the first top-level widget of the type, hidden or shown, so it also reaches dialogs that
// wait hidden for their command. The result is nullptr when there is none; callers that use it
// unchecked rely on a main window having made its dialogs.
template <class Dialog> Dialog* TopLevel() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget)) {
            return dialog;
        }
    }
    return nullptr;
}

// Unlike TopLevel(), this looks past a hidden list and goes on searching, so true means that one
// is really on the screen.
bool ConferenceListShown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ConferenceListDialog*>(widget) && widget->isVisible()) {
            return true;
        }
    }
    return false;
}

// Hides the dialog and does not close it, so that it stays in place for the next command. Tests
// call this to take away the list that comes up after a load, so that a later
// ConferenceListShown() proves that it came up anew.
void HideConferenceList() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ConferenceListDialog*>(widget)) {
            widget->hide();
        }
    }
}

// The window's own controls fit its client area; the frame 201 lies under the display.
void CheckControlsFit(const MainWindow& window) {
    test::CheckControlsFit(window.centralWidget(), {QStringLiteral("id201")});
}

// The header box's labels, over its two sunken frames; the values may be cut, with a tip.
void CheckHeaderLabelsFit(const MainWindow& window) {
    // The value fields are added to the exceptions by counting from FieldFrom to FieldConference,
    // which relies on their ids being consecutive. A value field with an id outside that range
    // would be checked as a label is, and a long value in it could then fail the check.
    QStringList notChecked{QStringLiteral("id202"), QStringLiteral("id203")};
    for (int id = FieldFrom; id <= FieldConference; ++id) {
        notChecked << QStringLiteral("id%1").arg(id);
    }
    test::CheckControlsFit(window.findChild<HeaderBox*>(), notChecked);
}

// Gives the main window and the conference list `font` as the Fonts page's Save does.
void ApplyFontAsTheFontsPage(const MainWindow& window, const FontParts& font) {
    // One row for each entry of kFontComponentTable, at the same index. The table is read at i for
    // 0 to 10, so the 11 here and the table's length must change together.
    std::array<FontRow, 11> rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FontComponent& component = kFontComponentTable[i];
        // The table names the window of a component by a pointer to a member function of
        // MainWindow, called here on this window.
        rows[i].window = (window.*component.windowQuery)();
        const std::string_view label = component.label;
        if (label == "Main Window" || label == "Conferences Dialog") {
            rows[i].font = font;
            // Two rows are marked as changed. The others name their window but leave the font at
            // its default value, so the mark is what tells a chosen font from an empty one.
            rows[i].changed = true;
        }
    }
    ApplyComponentFonts(rows);
    // Lets the events that the new font posts, such as layout requests, be handled before the
    // caller measures anything.
    QCoreApplication::processEvents();
}

// Actions carry the object name "id" and their command number, so one constant serves both to send
// a command and to look at its menu item. An id without an action gives nullptr, which callers do
// not check.
QAction* ActionOf(const MainWindow& window, int id) {
    return window.findChild<QAction*>(QStringLiteral("id%1").arg(id));
}

// Reads a label of the status line by its number. As the tests use them, 209 names the board or
// says that no packet is loaded, and 210 takes passing texts such as "Reading..." or the hint of a
// tool button. The label must exist.
QString StatusField(const MainWindow& window, int id) {
    return window.findChild<QLabel*>(QStringLiteral("id%1").arg(id))->text();
}

// Looks for the help window by its object name and accepts it just while it is visible, so nullptr
// means that no help is on the screen, whether or not a hidden window exists.
QWidget* HelpWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("helpWindow") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Cancels every modal dialog that opens while it lives, and notes its title.
class CancelModalDialogs {
public:
    // A modal dialog runs its own event loop inside the call that opens it, so the test cannot act
    // until the dialog is closed. The timer started here ticks in that inner loop too, every 20
    // ms. The object must therefore exist before the command that opens the dialog.
    CancelModalDialogs() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives nullptr both when nothing is modal and when the modal widget is no
            // QDialog; such a tick does nothing. The title is taken before reject(), since the
            // dialog may be gone afterwards.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                m_titles.push_back(dialog->windowTitle());
                dialog->reject();
            }
        });
        m_timer.start(20);
    }
    const QStringList& Titles() const { return m_titles; }

private:
    QTimer m_timer;
    QStringList m_titles;
};

// The command has run when this returns, so its direct effects can be checked at once: after Close
// the packet is gone on the next line. What the command posts for later, such as the new window
// title, has to be awaited with QTRY_COMPARE.
void SendCommand(const MainWindow& window, int id) {
    SendMsg(window.Handle(), WM_COMMAND, id);
}

// Tool buttons are named in the same way as actions, and the type given to findChild keeps the two
// apart. The result is nullptr for an id without a button, as with the gaps in ToolBarOrder().
QToolButton* ToolButton(const MainWindow& window, int id) {
    return window.findChild<QToolButton*>(QStringLiteral("id%1").arg(id));
}

// Clicks the tool button as a user does and lets the commands it posts run.
void ClickTool(const MainWindow& window, int id) {
    QTest::mouseClick(ToolButton(window, id), Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Takes just the editors that are visible, and sorts their titles so that a comparison does not
// depend on the order in which the window holds its children.
QStringList EditorTitles(const MainWindow& window) {
    QStringList titles;
    for (const MessageEditor* editor : window.findChildren<MessageEditor*>()) {
        if (editor->isVisible()) {
            titles.push_back(editor->windowTitle());
        }
    }
    titles.sort();
    return titles;
}

// Whether the display and both lists are empty, after painting them as a repaint would.
bool NothingOfThePacketShown(const MainWindow& window) {
    auto* display = window.findChild<MessageDisplay*>();
    auto* conferences = TopLevel<ConferenceListDialog>();
    auto* messages = TopLevel<MessageListDialog>();
    // grab() runs the paint code of the widget at once, without waiting for the event loop. A view
    // that still drew from the packet would do it here and show up in the counts below. The
    // display's text belongs to its viewport, so that is what is painted.
    display->viewport()->grab();
    conferences->grab();
    messages->grab();
    return display->Layout().m_lines.empty() && conferences->List()->CountRows() == 0 &&
           messages->List()->CountRows() == 0;
}

// The read mark of every message of the image in file order.
std::vector<bool> ReadMarks(const Packet& packet) {
    // m_headerBlocks has a flag for each block of the message image, set where a message header
    // starts. Block 0 is passed over, as a QWK message file starts with a block that is no
    // message. The marks come in file order, which a new sort order does not change, so the lists
    // of two sessions can be compared directly.
    std::vector<bool> marks;
    for (std::size_t block = 1; block < packet.m_headerBlocks.size(); ++block) {
        if (packet.m_headerBlocks[block]) {
            marks.push_back(
                reinterpret_cast<const MessageHeader*>(packet.m_messages.data() + block * BlockSize)
                    ->IsMarkedRead());
        }
    }
    return marks;
}

// The bookmarks of the window's list as they travel: conference << 16 | position.
// The message number of the header at a position, or "" when there is none.
std::string NumberAt(const Packet& packet, int conference, std::int32_t position) {
    // A new sort order changes a message's position but not its number, so tests use the number to
    // tell whether they still stand on the same message. GetHeader returns 0 when it has found a
    // header; other results become the empty string.
    const MessageHeader* header = nullptr;
    return GetHeader(packet, conference, position, header) == 0 ? std::string(header->m_number)
                                                                : std::string();
}

// A value holds the conference in its upper 16 bits and the position in its lower 16. Position 1
// in QwkReaders is 3 << 16 | 1, which is 196609; position 0 in MainBoard is 2 << 16, which is
// 131072. The bookmark dialog must exist, though it need not be shown.
std::vector<std::uint32_t> Bookmarks() {
    return TopLevel<BookmarkDialog>()->Bookmarks();
}

// Chooses `path` in the open-packet dialog as soon as it opens.
test::OnModalDialog<> ChooseInOpenDialog(const std::string& path) {
    // The returned object does the work while it lives, so keep it in a named variable that is set
    // before the command is sent. The path is captured by copy and does not depend on the caller's
    // string. Done() tells afterwards whether the dialog came up at all.
    return test::OnModalDialog<>([path](QDialog* dialog) {
        // The title ties this helper to the dialog for packet configurations; the one for mail
        // packets is titled "Open QWK Mail Packet" and would fail here.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Open BBS Configuration"));
        dialog->findChild<QLineEdit*>(QStringLiteral("id258"))
            ->setText(QString::fromStdString(path));
        dialog->findChild<QPushButton*>(QStringLiteral("id1"))->click();
    });
}

} // namespace

// Qt Test calls init() before and cleanup() after each test method and each data row, so every run
// starts with a fresh home and fresh packet copies. Windows are locals of the test methods and are
// thus destroyed before cleanup() takes the home away. Through m_home the tests set the answer
// that message boxes get, and read in `shown` which ones came up.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;
    // The full paths of the two copies inside m_home; an empty one means that the copy failed.
    std::string m_vision3;
    std::string m_demo;

private slots:
    // Runs once, before the first init(). The helpers above talk to the window through SendMsg, so
    // the message backend has to be in place before a window is built.
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        // The home comes first because the packets are copied into it.
        m_home = std::make_unique<test::ReaderHome>();
        m_vision3 = m_home->CopyIn(kVision3Source, "VISION3.QWK");
        m_demo = m_home->CopyIn(kDemoSource, "DEMO.QWK");
        // A failure here makes Qt Test leave out the test method, so no test runs against a packet
        // that is not there.
        QVERIFY(!m_vision3.empty() && !m_demo.empty());
    }

    // Runs after a failed test as well, where the body was left early, so it undoes what such a
    // test may have set up. Without the unsetenv the foreground loading chosen by one test would
    // carry over to those after it.
    void cleanup() {
        SetArchiverDialogHook(nullptr);
        // A prestarted packet that no window took over is given up while the home still exists,
        // since its files belong to that home.
        DiscardPrestartedPacket();
        m_home.reset();
        ::unsetenv("ZORLOADFORE");
    }

    void LoadsTheNamedPacketOnEitherThread_data() {
        QTest::addColumn<bool>("foreground");
        QTest::newRow("object window") << false;
        QTest::newRow("ZORLOADFORE") << true;
    }

    // Both rows have to end in the same state, with the title, the menu and the status line set
    // and no message box shown. The variable is set before the window is built, because the load
    // begins with the window.
    void LoadsTheNamedPacketOnEitherThread() {
        QFETCH(bool, foreground);
        if (foreground) {
            ::setenv("ZORLOADFORE", "1", 1);
        }
        MainWindow window(m_vision3);
        QVERIFY(!window.isVisible()); // until the object window has started
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QVERIFY(window.isVisible());
        // The packet can be there before the title has been changed, so the title is awaited
        // although the window is already visible.
        QTRY_COMPARE(window.windowTitle(), QString::fromStdString("ZOR Mail/2 - " + m_vision3));
        QVERIFY(StatusField(window, 209).startsWith(QStringLiteral("ViSiON/3 BBS")));
        QVERIFY(ActionOf(window, Command::Close)->isEnabled());
        QVERIFY(ActionOf(window, Command::Open)->isEnabled());
        QVERIFY2(ActionOf(window, OrderSubjectNumber)->isChecked(), "the default order");
        QVERIFY(m_home->shown.empty());
    }

    // The order set at start-up meets no packet yet: the message list that the load and the
    // user fill afterwards stays as it is (no emptying and refilling behind the user's back,
    // which also put "Done!" over a tool button's hint). Loaded on the window's thread, the
    // packet is there before anything that order posts is handled.
    void StartupOrderLeavesTheFilledMessageListAlone() {
        ::setenv("ZORLOADFORE", "1", 1);
        MainWindow window(m_demo);
        // One batch of posted events at a time: whatever the start-up posts last stays queued.
        QDeadlineTimer deadline(60000); // only against a hang
        // sendPostedEvents() delivers what is queued when it is called and leaves what is posted
        // meanwhile for the next call. QTRY_VERIFY would run the whole event loop instead and
        // could handle the very event that this test wants to find still waiting.
        while (window.CurrentPacket() == nullptr && !deadline.hasExpired()) {
            QCoreApplication::sendPostedEvents();
        }
        QVERIFY(window.CurrentPacket() != nullptr);
        GoToConference(window, QwkReaders);
        const MessageRowModel* rows = TopLevel<MessageListDialog>()->List()->Messages();
        // Without rows in the list, the missing reset below would prove nothing.
        QVERIFY(rows->rowCount() > 0);
        // The spy is set up after the list has been filled, so it counts just the resets that come
        // from the events still queued.
        QSignalSpy emptied(rows, &QAbstractItemModel::modelReset);
        QCoreApplication::sendPostedEvents();
        // The second call delivers what the first batch has posted in its turn.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(emptied.count(), 0);
    }

    // As at start: the named packet unpacks while the window is built. A load that finds the
    // unpacker still at work shows its output in Packer Status, and the unpacker runs once.
    void TakesOverTheUnpackBegunBeforeTheWindow() {
        InstallPackerStatusDialog();
        const std::string runs = GetProgramDir() + "RUNS";
        const std::string go = GetProgramDir() + "GO";
        const std::string unzipper = GetProgramDir() + "waiting-unzip";
        {
            // It waits (two minutes at most) until the test has seen Packer Status.
            QFile script(QString::fromStdString(unzipper));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script adds a line to RUNS at each start, so a second start would show in the
            // log. It prints "waiting" for Packer Status to display, then looks for GO every 0.01
            // s, at most 12000 times, which makes 120 s. At last exec puts unzip in its place, so
            // the exit code is that of unzip; -o overwrites without asking and -j drops folder
            // names.
            script.write(("#!/bin/sh\necho run >> '" + runs + "'\necho waiting\ni=0\n" +
                          "while [ ! -e '" + go + "' ] && [ $i -lt 12000 ]; do sleep 0.01; " +
                          "i=$((i+1)); done\nexec unzip -o -j \"$@\"\n")
                             .c_str());
        }
        // The block above has ended, so the script is written out and closed. This matters on
        // Linux, which refuses to execute a file that is still open for writing. Reading must be
        // allowed besides executing, because the shell reads the script.
        QFile::setPermissions(QString::fromStdString(unzipper), QFile::ReadOwner | QFile::ExeOwner);
        // Stored before PrestartPacket() is called, since that is where the unpacker is started.
        WriteStringOption("UnZipper", unzipper);
        // Packer Status is modal: it is looked at from a timer, which runs in its loop too.
        bool seen = false;
        QTimer look;
        connect(&look, &QTimer::timeout, [&] {
            const auto* dialog = TopLevel<PackerStatusDialog>();
            const auto* list = dialog ? dialog->findChild<QListWidget*>("id430") : nullptr;
            // Being visible is not enough: the line "waiting" must be in the list, which shows
            // that output written before the window existed has reached the dialog.
            if (list && dialog->isVisible() &&
                !list->findItems(QStringLiteral("waiting"), Qt::MatchExactly).isEmpty()) {
                seen = true;
                look.stop();
                // Opening the file for writing creates it, and the temporary QFile closes it again
                // at once. The script asks just whether GO exists, so an empty file releases it.
                QFile(QString::fromStdString(go)).open(QIODevice::WriteOnly);
            }
        });
        look.start(10);

        // The window below gets the same path, so its load can take over this unpacking. The
        // script has been held since this call, which is why the load is sure to find the unpacker
        // at work.
        PrestartPacket(m_demo);
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QVERIFY(seen);
        QCOMPARE(window.CurrentPacket()->m_bbs.m_bbsId, std::string("ZORDEMO"));
        QTRY_VERIFY(ConferenceListShown());
        QFile log(QString::fromStdString(runs));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // A single "run" proves that the load waited for the unpacker already started and did not
        // start another.
        QCOMPARE(log.readAll(), QByteArray("run\n"));
        QVERIFY(m_home->shown.empty());
    }

    // Product Information names the project's version and this build's word size.
    void ProductInformationNamesTheOneVersion() {
        MainWindow window(m_vision3);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QString text;
        // Set up before the action is triggered, because trigger() returns when the modal box has
        // been closed. The text is copied first, then Esc ends the box.
        const test::OnModalDialog<QMessageBox> shown([&text](QMessageBox* about) {
            text = about->text();
            QTest::keyClick(about, Qt::Key_Escape);
        });
        ActionOf(window, Command::ProductInformation)->trigger();
        QVERIFY(shown.Done());
        // The word size follows from the size of a pointer: 8 bytes give 8 * 8 = 64 and so
        // "(64-bit)".
        QVERIFY2(text.contains(QStringLiteral("Version " ZOR_PROJECT_VERSION " (%1-bit)")
                                   .arg(QT_POINTER_SIZE * 8)),
                 qPrintable(text));
        // The fixed wording with a blank and a capital letter is sought, so the "(32-bit)" of a
        // 32-bit build does not fail here.
        QVERIFY2(!text.contains(QStringLiteral("32 Bit")), qPrintable(text));
    }

    void CloseReturnsToTheNoPacketState() {
        MainWindow window(m_vision3);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        SendCommand(window, Command::Close);
        // The packet is gone as soon as the command returns, while the title follows later and is
        // awaited on the next line.
        QVERIFY(window.CurrentPacket() == nullptr);
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("ZOR Mail/2"));
        QCOMPARE(StatusField(window, 209), QStringLiteral("No packet loaded."));
        for (const int id : {Command::Close, Command::ChooseConference, Command::ChooseMessage,
                             Command::NextSubject, Command::ReadReply}) {
            QVERIFY2(!ActionOf(window, id)->isEnabled(), qPrintable(QString::number(id)));
        }
        QVERIFY(ActionOf(window, Command::Open)->isEnabled());
        // Close also clears the unpacked files out of the work folder. Quick exit leaves them
        // there for the next start.
        QVERIFY(!QDir(QString::fromStdString(GetWorkDir())).exists(QStringLiteral("MESSAGES.DAT")));
    }

    void SortOrderIsCheckedAndSavedAtTheEnd() {
        {
            MainWindow window(m_vision3);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            SendCommand(window, OrderNumber);
            QVERIFY(ActionOf(window, OrderNumber)->isChecked());
            QVERIFY(!ActionOf(window, OrderSubjectNumber)->isChecked());
            QVERIFY2(!ActionOf(window, Command::NextSubject)->isEnabled(), "no subject order");
        }
        // Read after the block has ended, since the order is written when the window is destroyed.
        // A setting that was not stored would come back as 0 and fail the comparison.
        QCOMPARE(QueryIntOption("Sort Order", 0), OrderNumber);
    }

    // The saved order starts the window; a number that names no order must not run the
    // command of that number (423 is Edit Tagline File).
    void SavedSortOrderStartsTheWindow_data() {
        // `saved` is the number found in the settings and `checked` the menu item that has to be
        // marked after start-up. The last two rows hold a number that is no order, and both fall
        // back to 419.
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("checked");
        QTest::newRow("the thread order") << 425 << 425;
        QTest::newRow("an order of the menu") << 421 << 421;
        QTest::newRow("a command, not an order") << 423 << 419;
        QTest::newRow("no command") << 9999 << 419;
    }
    void SavedSortOrderStartsTheWindow() {
        QFETCH(int, saved);
        QFETCH(int, checked);
        WriteIntOption("Sort Order", saved);
        {
            MainWindow window(m_vision3);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            QTRY_VERIFY(ActionOf(window, checked)->isChecked());
            QVERIFY2(ActionOf(window, Command::NextSubject)->isEnabled(), "a subject order");
        }
        // The order in use is stored again at the end, so an unusable number does not survive the
        // session: 423 and 9999 are both replaced by 419.
        QCOMPARE(QueryIntOption("Sort Order", 0), checked);
    }

    void QuickExitKeepsThePacketForTheNextStart() {
        {
            MainWindow window(m_vision3);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            SendCommand(window, Command::QuickExit);
            QVERIFY(window.QuickExitChosen());
        }
        // An unpacked file left in the work folder is what the next start can go on with.
        QVERIFY(QDir(QString::fromStdString(GetWorkDir())).exists(QStringLiteral("CONTROL.DAT")));
        // Set before the window is built, because the question about the old packet comes up while
        // it starts.
        m_home->answer = MBID_YES;
        {
            MainWindow resumed("");
            QTRY_VERIFY(resumed.CurrentPacket() != nullptr);
            QCOMPARE(m_home->shown, std::vector<Text>{Text::ContinueWithOldPacket});
            QCOMPARE(resumed.CurrentPacket()->m_bbs.m_bbsId, std::string("VISION3"));
            QTRY_COMPARE(resumed.windowTitle(),
                         QString::fromStdString("ZOR Mail/2 - " + m_vision3));
            // Leaves the packet in the work folder once more. Without this the third window below
            // would find nothing to ask about, and its empty `shown` would say nothing.
            SendCommand(resumed, Command::QuickExit);
        }
        // A packet named on the command line is opened without asking about the one left.
        m_home->shown.clear();
        MainWindow named(m_demo);
        QTRY_VERIFY(named.CurrentPacket() != nullptr);
        QVERIFY(m_home->shown.empty());
        QCOMPARE(named.CurrentPacket()->m_path, m_demo);
    }

    void ExitWaitsForALoadToEnd() {
        // An unzipper that waits until the test has tried to close the window while it runs.
        const std::string slow = GetProgramDir() + "slow-unzip";
        // The script polls for this file just as the one in the test of Packer Status polls for
        // GO. If the test fails before creating it, the script goes on by itself after 12000
        // rounds of 0.01 s, so two minutes is the longest it holds the load up.
        const std::string tried = GetProgramDir() + "CLOSE-TRIED";
        {
            QFile script(QString::fromStdString(slow));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(("#!/bin/sh\ni=0\nwhile [ ! -e '" + tried +
                          "' ] && [ $i -lt 12000 ]; do sleep 0.01; i=$((i+1)); done\n" +
                          "exec unzip -o -j \"$@\"\n")
                             .c_str());
        }
        QFile::setPermissions(QString::fromStdString(slow), QFile::ReadOwner | QFile::ExeOwner);
        WriteStringOption("UnZipper", slow);
        MainWindow window(m_demo);
        // The status text shows that the load has begun. The unzipper cannot finish before
        // CLOSE-TRIED exists, so the two attempts below are sure to fall within the load.
        QTRY_COMPARE(StatusField(window, 210), QStringLiteral("Reading..."));
        QVERIFY(!window.close());
        SendCommand(window, Command::QuickExit);
        // Quick exit is turned down as well and not merely put off, so the window does not leave
        // by itself once the load has ended.
        QVERIFY(!window.QuickExitChosen());
        QVERIFY(QFile(QString::fromStdString(tried)).open(QIODevice::WriteOnly));
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        // With a packet loaded, closing asks first, and OK lets it go through.
        m_home->answer = MBID_OK;
        QVERIFY(window.close());
    }

    void ExitWithAPacketAsksFirst() {
        MainWindow window(m_vision3);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        m_home->answer = MBID_CANCEL;
        QVERIFY(!window.close());
        // Cancel refuses the close event and leaves the packet open, so the user can go on
        // reading.
        QVERIFY(window.CurrentPacket() != nullptr);
        m_home->answer = MBID_OK;
        QVERIFY(window.close());
        QVERIFY(window.CurrentPacket() == nullptr);
        // The question is asked again at the second attempt; an earlier Cancel is not remembered.
        QCOMPARE(m_home->shown,
                 (std::vector<Text>{Text::ClosePacketAndExit, Text::ClosePacketAndExit}));
    }

    void PacketTextsShowAtLoadFromTheMenuAndAtExit() {
        // The toggles are bits of one setting, so three of them can be set together with |.
        SetToggle(Toggle::AutoWelcome | Toggle::AutoNews | Toggle::AutoGoodbye, true);
        // Each viewer that comes up is noted and closed by Esc; the bulletin list views the
        // first bulletin.
        QStringList titles;
        QTimer answer;
        // The viewers are modal, and some come up while the test waits inside a macro or a call.
        // The timer ticks in their event loops too and handles whatever is modal at that moment.
        connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* viewer = qobject_cast<ViewerDialog*>(modal)) {
                titles << viewer->windowTitle();
                QTest::keyClick(viewer, Qt::Key_Escape);
            } else if (auto* bulletins = qobject_cast<BulletinDialog*>(modal)) {
                auto* list = bulletins->findChild<QListWidget*>(QStringLiteral("id370"));
                // The name in the first row is noted before Return is pressed on it. The viewer
                // that comes up then is closed by the branch above at a later tick, so a bulletin
                // adds two entries: "BLT-1" and "View Bulletin".
                titles << list->item(0)->text();
                list->setCurrentRow(0);
                QTest::keyClick(list, Qt::Key_Return);
            }
        });
        answer.start(10);
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QTRY_COMPARE(titles, (QStringList{"Welcome", "News"}));
        for (const auto& [id, there] : {std::pair{432, true},
                                        {433, true},
                                        {434, true},
                                        {435, false},
                                        {436, false},
                                        {437, true}}) {
            // A menu item is enabled if the packet has something for it: the demo packet leaves
            // 435 and 436 disabled and the other four enabled. The number is given as the failure
            // text, since the loop alone would not tell which item failed.
            QVERIFY2(ActionOf(window, id)->isEnabled() == there, std::to_string(id).c_str());
        }
        ActionOf(window, Command::ShowBulletins)->trigger();
        HideConferenceList();
        GoToConference(window, MainBoard);
        // Viewing a message needs a current one, so the first of Main Board is selected in the
        // packet.
        QCOMPARE(SelectMessage(OpenedPacket(window), 0), 0);
        window.activateWindow();
        // Qt runs a shortcut just in the active window, and activation comes from the window
        // system with a delay; a key sent earlier would be lost.
        QTRY_VERIFY(window.isActiveWindow());
        QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
        m_home->answer = MBID_OK;
        QVERIFY(window.close());
        // Compared as a whole, so a viewer that comes up twice, is missing or comes out of turn
        // fails the test. "Goodbye" is last because it is shown after the question at closing has
        // been answered.
        QCOMPARE(titles.join(u','),
                 QStringLiteral("Welcome,News,BLT-1,View Bulletin,View Message,Goodbye"));
    }

    void HelpOpensAtThePanelAndMissingPagesAreReported() {
        {
            MainWindow window(m_vision3);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            SendMsg(window.Handle(), WM_HELP, 4100);
            auto* help = qobject_cast<QTextBrowser*>(HelpWindow());
            QVERIFY(help != nullptr);
            QCOMPARE(help->source().fragment(), QStringLiteral("panel400"));
            // The window that is already open moves to the other panel; the pointer taken above
            // still serves.
            SendCommand(window, Command::HelpKeys);
            QCOMPARE(help->source().fragment(), QStringLiteral("panel200"));
            QVERIFY(m_home->shown.empty());
        }
        // A packet left in the work folder would make the next start ask whether to continue with
        // it. That text would join `shown`, which is compared as a whole below.
        CleanWorkDir(nullptr); // as the shutdown does
        // The page goes before the second window is built, because the missing file is reported at
        // start-up and not at the first call for help.
        QFile::remove(QString::fromStdString(GetProgramDir() + "ZORMAIL.html"));
        CancelModalDialogs cancel; // without a packet the open-packet dialog comes up
        MainWindow window("");
        QTRY_VERIFY(window.isVisible());
        QTRY_COMPARE(m_home->shown, std::vector<Text>{Text::HelpLoadFailed});
        SendMsg(window.Handle(), WM_HELP, 400);
        QVERIFY(HelpWindow() == nullptr);
    }

    void NextAndPreviousWalkTheConferenceAndJumpWhenAsked() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QTRY_VERIFY(ConferenceListShown()); // no reading position yet
        // Out of the way, so that the list's coming up at the end of the conference can be told
        // from its being there since the load.
        HideConferenceList();
        // The refilled message list makes the first message current.
        GoToConference(window, MainBoard);
        QTRY_COMPARE(Subject(window), std::string("Welcome to the demo board"));
        SendCommand(window, Command::NextMessage);
        QTRY_COMPARE(Subject(window), std::string("Your new reader"));
        // The end of the conference without jumping: the conference list comes up.
        SendCommand(window, Command::NextMessage);
        QVERIFY(ConferenceListShown());
        // The list is merely offered: the current conference stays as it is until the user picks
        // another.
        QCOMPARE(int(window.CurrentPacket()->m_currentConference), MainBoard);

        // The setting is written while the window is open, and the next command already goes by
        // it; no restart is needed.
        WriteIntOption("Toggles", Toggle::ConferenceJumping);
        SendCommand(window, Command::NextMessage);
        QCOMPARE(int(window.CurrentPacket()->m_currentConference), QwkReaders);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("id210"))->text(),
                 QStringLiteral("Conference Changed."));
        QTRY_COMPARE(Subject(window), std::string("Offline readers"));
        // Going back from the first message of a conference leads to the last message of the one
        // before, not to its first.
        SendCommand(window, Command::PreviousMessage);
        QCOMPARE(int(window.CurrentPacket()->m_currentConference), MainBoard);
        QTRY_COMPARE(Subject(window), std::string("Your new reader")); // its last message
    }

    // A Blue Wave packet opens as a QWK packet does: its areas in the conference list, its
    // messages with their long fields in the header box.
    void OpensABlueWavePacketWithItsAreasAndLongFields() {
        const test::BwTestFiles files = test::BuildBlueWave(test::SampleAreas());
        const std::string dir = m_home->Dir();
        for (const auto& [name, bytes] :
             {std::pair{"WAVETEST.INF", &files.inf}, std::pair{"WAVETEST.MIX", &files.mix},
              std::pair{"WAVETEST.FTI", &files.fti}, std::pair{"WAVETEST.DAT", &files.dat}}) {
            // The stream is a temporary, closed at the end of the statement, so the file is
            // complete when zip reads it.
            std::ofstream(dir + name, std::ios::binary) << *bytes;
        }
        const std::string packet = dir + "WAVETEST.SU0";
        // The cd keeps folder names out of the archive. With -m zip moves the four files into it,
        // so the packet alone is left in the folder, and 0 from std::system means that zip
        // succeeded.
        QCOMPARE(std::system(("cd '" + dir +
                              "' && zip -q -m WAVETEST.SU0 WAVETEST.INF "
                              "WAVETEST.MIX WAVETEST.FTI WAVETEST.DAT")
                                 .c_str()),
                 0);
        MainWindow window(packet);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QTRY_VERIFY(ConferenceListShown());
        const auto* list = TopLevel<ConferenceListDialog>();
        QCOMPARE(list->List()->Conferences()->rowCount(), 3); // Personal and the two with mail
        HideConferenceList();
        constexpr int General = 2;
        GoToConference(window, General);
        QTRY_VERIFY(!Subject(window).empty());
        const auto* header = window.findChild<HeaderBox*>();
        // The order in use puts message 102 first; the sample's own first message, the one with
        // the long fields, comes after it.
        QTRY_COMPARE(header->FieldText(FieldNumber), std::string("102"));
        SendCommand(window, Command::NextMessage);
        // This name has 35 characters, more than the 25 of a QWK header field, so it shows whole
        // only if it was not squeezed through such a field.
        QTRY_COMPARE(header->FieldText(FieldFrom),
                     std::string("Christopher Alexander Longname-Smit"));
        // The header box shows at most the first 71 characters of the sample's subject; substr
        // gives a shorter one unchanged.
        QCOMPARE(Subject(window), test::SampleAreas()[0].messages[0].subject.substr(0, 71));
        QVERIFY(m_home->shown.empty());
    }

    void AfterALoadEnterOpensTheSelectedConference() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QTRY_VERIFY(ConferenceListShown()); // no reading position yet
        const auto* list = TopLevel<ConferenceListDialog>();
        // The row's conference number is asked of the model, since the first row need not be
        // conference 0.
        const int first = list->List()->Conferences()->ConferenceRowAt(0);
        QCOMPARE(list->List()->SelectedConference(), first);
        // The key goes to the pane of the list that takes the keyboard, as it would for a user who
        // presses Enter right after the load.
        QTest::keyClick(list->List()->LeadingPane(), Qt::Key_Return);
        QTRY_COMPARE(int(window.CurrentPacket()->m_currentConference), first);
        QTRY_VERIFY(!ConferenceListShown());
        QTRY_VERIFY(!Subject(window).empty());
    }

    void HeaderFollowsNextAfterAResizeAndAMaximize() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        HideConferenceList();
        GoToConference(window, QwkReaders);
        QTRY_COMPARE(Subject(window), std::string("Offline readers"));
        // Presses the real key instead of sending the command, so the way through the window's
        // shortcut is tested too. That needs the window to be active, which is awaited anew at
        // each press because resizing and maximizing may disturb it.
        const auto pressNext = [&window] {
            window.activateWindow();
            QTRY_VERIFY(window.isActiveWindow());
            QTest::keyClick(&window, Qt::Key_N);
        };
        const QSize resized = window.size() + QSize(160, 90);
        window.resize(resized);
        QTRY_COMPARE(window.size(), resized);
        pressNext();
        window.showMaximized();
        // Being maximized is not enough: the size must differ from the earlier one, or no new
        // layout would have taken place before the second key.
        QTRY_VERIFY(window.isMaximized() && window.size() != resized);
        pressNext();

        const auto* header = window.findChild<HeaderBox*>();
        const MessageHeader* shown = nullptr;
        QCOMPARE(GetCurrentHeader(OpenedPacket(window), shown), 0);
        // Positions count from 0: starting at 0, the two presses lead to 2, which the counter
        // below shows as "Message 3 of 3".
        QCOMPARE(window.CurrentPacket()->m_currentPosition, 2);
        // The expected values come from the packet's current header, so the box is compared with
        // its source and not with fixed texts.
        QTRY_COMPARE(header->FieldText(FieldNumber), std::string(shown->m_number));
        QCOMPARE(header->FieldText(FieldSubject), std::string(shown->m_subject));
        QCOMPARE(header->FieldText(FieldFrom), std::string(shown->m_from));
        // What the labels hold reaches the screen: none of them has stopped redrawing.
        for (const QLabel* label : header->findChildren<QLabel*>()) {
            QVERIFY2(label->updatesEnabled(), qPrintable(label->objectName()));
        }
        // The type is named because the list mixes plain numbers with enumerators, from which no
        // common type could be deduced.
        for (const int id :
             std::initializer_list<int>{601, 604, FieldSubject, FieldConference, MessageCounter}) {
            QVERIFY2(FindControl(header, id)->isVisible(), qPrintable(QString::number(id)));
        }
        QCOMPARE(qobject_cast<const QLabel*>(FindControl(header, MessageCounter))->text(),
                 QStringLiteral("Message 3 of 3"));
    }

    void SubjectAndReplyStepsAndASortOrder() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        GoToConference(window, QwkReaders);
        QTRY_COMPARE(Subject(window), std::string("Offline readers"));
        SendCommand(window, Command::ReadReply); // from the first message on: 202 answers 201
        QCOMPARE(window.CurrentPacket()->m_currentPosition, 1);
        QVERIFY(m_home->shown.empty());
        SendCommand(window, Command::ReadReply); // message 203 answers 202
        QCOMPARE(window.CurrentPacket()->m_currentPosition, 2);
        // Next Subject goes to the end of the thread, then on, here into the next conference.
        WriteIntOption("Toggles", Toggle::ConferenceJumping);
        // Position 2 is the last of the conference's single thread, so with jumping switched on
        // the next subject is found in Programming.
        SendCommand(window, Command::NextSubject);
        QTRY_COMPARE(int(window.CurrentPacket()->m_currentConference), Programming);

        SendCommand(window, OrderNumber);
        // Conference 0 holds the personal mail. The order by number was chosen just before, so its
        // lowest number has to come up first.
        GoToConference(window, 0);
        // The personal mail by number.
        QTRY_COMPARE(window.findChild<HeaderBox*>()->FieldText(FieldNumber), std::string("102"));
    }

    // Tab and Shift+Tab stand beside Next and Previous Subject, and either key leaves the
    // subject, also from a thread that starts or ends its conference.
    void TabAndShiftTabLeaveTheSubjectEitherWay() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        HideConferenceList();
        WriteIntOption("Toggles", Toggle::ConferenceJumping);
        // The subject commands are disabled in orders that do not go by subject, and their keys
        // with them, so such an order is chosen first.
        SendCommand(window, OrderSubject);
        QCOMPARE(ActionOf(window, Command::NextSubject)->shortcut(), QKeySequence(Qt::Key_Tab));
        QCOMPARE(ActionOf(window, Command::PreviousSubject)->shortcut(),
                 QKeySequence(Qt::SHIFT | Qt::Key_Tab));
        GoToConference(window, QwkReaders);
        QTRY_COMPARE(Subject(window), std::string("Offline readers"));
        const Packet& packet = *window.CurrentPacket();
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        // The thread's first message: Tab goes past its last one into the next conference.
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_COMPARE(int(packet.m_currentConference), Programming);
        QCOMPARE(packet.m_currentPosition, 0);
        // Programming is one thread: Shift+Tab goes before it, to the last message before.
        QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(int(packet.m_currentConference), QwkReaders);
        QCOMPARE(packet.m_currentPosition, 2);
        // From the thread's last message back over all of it.
        QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(int(packet.m_currentConference), MainBoard);
        QTRY_COMPARE(Subject(window), std::string("Your new reader"));
    }

    void LongSubjectShowsInTheHeaderBoxAndTheListButSortsByTheStoredField() {
        const std::string testbbs =
            m_home->CopyIn(ZOR_TEST_DATA "/packets/TESTBBS.QWK", "TESTBBS.QWK");
        MainWindow window(testbbs);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        HideConferenceList();
        GoToConference(window, FirstPacketConference);
        QTRY_COMPARE(Subject(window), std::string("This is a very long subject!!!"));
        SendCommand(window, Command::ChooseMessage);
        auto* list = TopLevel<MessageListDialog>();
        QVERIFY(list != nullptr && list->isVisible());
        const MessageRowModel* model = list->List()->Messages();
        QTRY_COMPARE(model->rowCount(), 1);
        const QModelIndex subject = model->index(0, int(MessageColumn::Subject));
        QCOMPARE(model->data(subject).toString(), QStringLiteral("This is a very long subject!!!"));
        // The subject shown has 30 characters, while the QWK header field holds 25 and ends at
        // "subje". Sorting uses the short form, so two long subjects that differ only after
        // character 25 count as equal there.
        QCOMPARE(model->data(subject, SortRole).toString(),
                 QStringLiteral("This is a very long subje"));
    }

    void PickingFromTheMessageListShowsThatMessage() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        GoToConference(window, QwkReaders);
        SendCommand(window, Command::ChooseMessage);
        auto* list = TopLevel<MessageListDialog>();
        QVERIFY(list != nullptr && list->isVisible());
        // Row 2 is the third message, and a result other than 0 means that the row was found and
        // selected. The choice takes effect with the button below, not with the selection.
        QVERIFY(list->List()->SelectRow(2) != 0);
        QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("id230")), Qt::LeftButton);
        QTRY_COMPARE(window.CurrentPacket()->m_currentPosition, 2);
        QTRY_COMPARE(window.findChild<HeaderBox*>()->FieldText(FieldNumber), std::string("203"));
        QVERIFY(!list->isVisible());
        // The bookmark list waits hidden for its commands.
        QVERIFY(TopLevel<BookmarkDialog>() != nullptr && !TopLevel<BookmarkDialog>()->isVisible());
    }

    void ReopenedPacketRestoresReadMarksPositionAndBookmarks() {
        std::vector<bool> marks;
        {
            MainWindow window(m_demo);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            GoToConference(window, QwkReaders);
            QTRY_COMPARE(Subject(window), std::string("Offline readers"));
            SendCommand(window, Command::NextMessage);
            QTRY_VERIFY(Subject(window) != "Offline readers");
            SendCommand(window, Command::AddBookmark);
            SendCommand(window,
                        Command::BookmarkButton); // the tool button on the same message: still one
            GoToConference(window, MainBoard);
            QTRY_COMPARE(Subject(window), std::string("Welcome to the demo board"));
            SendCommand(window, Command::AddBookmark);
            // The bookmarks stand in the order in which they were dropped and not by conference: 3
            // << 16 | 1 comes before 2 << 16. The second command for the same message has added
            // nothing.
            QTRY_COMPARE(Bookmarks(),
                         (std::vector<std::uint32_t>{QwkReaders << 16 | 1, MainBoard << 16}));
            QCOMPARE(StatusField(window, 210), QStringLiteral("Bookmark Dropped."));
            QVERIFY(ActionOf(window, Command::SaveBookmarks)->isEnabled());
            marks = ReadMarks(*window.CurrentPacket());
            // Showing a message marks it as read: the first two of QWK Readers and the first of
            // Main Board make three.
            QCOMPARE(std::count(marks.begin(), marks.end(), true), 3); // two in QWK Readers
            SendCommand(window, Command::Close);
            // Close saves the bookmarks with the packet and then empties the list, so what the
            // second window shows must have come from the file.
            QVERIFY(Bookmarks().empty());
        }
        // Set before the window is built, because the question about the reading position comes up
        // during the load.
        m_home->answer = MBID_YES;
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QCOMPARE(m_home->shown, std::vector<Text>{Text::RestoreReadingPosition});
        QCOMPARE(int(window.CurrentPacket()->m_currentConference), MainBoard);
        QCOMPARE(window.CurrentPacket()->m_currentPosition, 0);
        // Conferences keep a position of their own: QWK Readers is still at its second message
        // although Main Board is the current one.
        QCOMPARE(window.CurrentPacket()->m_conferences[QwkReaders].m_currentPosition, 1);
        QCOMPARE(ReadMarks(*window.CurrentPacket()), marks);
        QTRY_COMPARE(Bookmarks(),
                     (std::vector<std::uint32_t>{QwkReaders << 16 | 1, MainBoard << 16}));
        QTRY_COMPARE(Subject(window), std::string("Welcome to the demo board"));
    }

    void QuickExitKeepsBookmarksAndTheResumeDoesNotAsk() {
        {
            MainWindow window(m_demo);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            GoToConference(window, Programming);
            QTRY_VERIFY(window.CurrentPacket()->m_currentPosition == 0);
            SendCommand(window, Command::AddBookmark);
            QTRY_COMPARE(Bookmarks().size(), std::size_t{1});
            SendCommand(window, Command::QuickExit);
        }
        m_home->answer = MBID_YES;
        MainWindow resumed("");
        QTRY_VERIFY(resumed.CurrentPacket() != nullptr);
        QTRY_COMPARE(Bookmarks(), std::vector<std::uint32_t>{Programming << 16});
        // The Yes given to the first question covers the position and the bookmarks too. The list
        // is compared as a whole, so a second question would fail here.
        QCOMPARE(
            m_home->shown,
            std::vector<Text>{Text::ContinueWithOldPacket}); // not Text::RestoreReadingPosition
        QCOMPARE(int(resumed.CurrentPacket()->m_currentConference), Programming);
    }

    void ANewOrderKeepsTheCurrentMessageAndTheBookmarksOnTheirMessages() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        GoToConference(window, QwkReaders);
        QTRY_COMPARE(Subject(window), std::string("Offline readers"));
        SendCommand(window, Command::NextMessage);
        QTRY_VERIFY(Subject(window) != "Offline readers");
        const Packet& packet = *window.CurrentPacket();
        const std::string number = NumberAt(packet, QwkReaders, packet.m_currentPosition);
        SendCommand(window, Command::AddBookmark);
        QTRY_COMPARE(Bookmarks().size(), std::size_t{1});
        bool moved = false;
        // The list ends with the default order, after eight others, so the message has to be found
        // again from very different places.
        for (const int order :
             {OrderFrom, OrderTo, OrderSubject, OrderDate, OrderNumber, OrderSubjectDate,
              OrderSubjectReference, OrderSubjectChain, OrderSubjectNumber}) {
            const std::int32_t before = packet.m_currentPosition;
            SendCommand(window, order);
            // Notes whether the position changed at least once. If it stayed the same in every
            // order, the comparisons by number would hold without anything having been carried
            // over.
            moved = moved || packet.m_currentPosition != before;
            QCOMPARE(NumberAt(packet, QwkReaders, packet.m_currentPosition), number);
            const std::uint32_t bookmark = Bookmarks().front();
            // Takes the bookmark apart again: 196609 >> 16 gives conference 3, and 196609 & 0xFFFF
            // gives position 1.
            QCOMPARE(NumberAt(packet, int(bookmark >> 16), std::int32_t(bookmark & 0xFFFF)),
                     number);
        }
        QVERIFY2(moved, "some order puts the message elsewhere");
    }

    void ClearAsksFirst() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        GoToConference(window, MainBoard);
        QTRY_VERIFY(window.CurrentPacket()->m_currentPosition == 0);
        SendCommand(window, Command::AddBookmark);
        QTRY_COMPARE(Bookmarks().size(), std::size_t{1});
        SendCommand(window, Command::ClearBookmarks);
        // Gives a clearing that was merely posted the chance to run, so that the unchanged count
        // really means a refusal. Waiting with QTRY_COMPARE would succeed at once and show
        // nothing.
        QCoreApplication::processEvents();
        QCOMPARE(Bookmarks().size(), std::size_t{1});
        m_home->answer = MBID_YES;
        SendCommand(window, Command::ClearBookmarks);
        QTRY_VERIFY(Bookmarks().empty());
        QCOMPARE(m_home->shown, (std::vector<Text>{Text::ClearBookmarks, Text::ClearBookmarks}));
    }

    void PacketConfigurationIsSavedAndOpenedFromTheMenu() {
        MainWindow window(m_vision3);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        SendCommand(window, Command::SavePacketConfiguration);
        QCOMPARE(StatusField(window, 210), QStringLiteral("Config Saved..."));
        const std::string configuration = GetProgramDir() + "VISION3.BBS";
        QVERIFY(QFile::exists(QString::fromStdString(configuration)));
        // Kept as a number, because the packet it is taken from is replaced by the one opened
        // below.
        const auto conferences = window.CurrentPacket()->m_conferences.size();

        // Must be in place before the command, which does not return until the dialog has been
        // closed.
        const auto choose = ChooseInOpenDialog(configuration);
        SendCommand(window, Command::OpenPacketConfiguration);
        QVERIFY(choose.Done());
        const Packet* opened = window.CurrentPacket();
        QVERIFY(opened != nullptr);
        QCOMPARE(opened->m_bbs.m_bbsId, std::string("VISION3"));
        QCOMPARE(opened->m_conferences.size(), conferences);
        // A configuration holds the board and its conferences but no mail, so the result counts as
        // an open packet, with Close enabled, while it has no messages and no packet path.
        QCOMPARE(opened->m_messageCount, 0);
        QVERIFY(opened->m_path.empty());
        QVERIFY(ConferenceListShown());
        QVERIFY(ActionOf(window, Command::Close)->isEnabled());
        QVERIFY(m_home->shown.empty());
    }

    // A relative reply folder is one beside the open packet, wherever the program started.
    void OptionsOpensTheSetupNotebook() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        WriteStringOption("Editor", "sh");
        QVERIFY(QDir().mkpath(QString::fromStdString(GetProgramDir() + "replies")));
        int tabs = 0;
        // The field is filled by key presses and the notebook is ended with its button 1, all from
        // inside the modal dialog. `tabs` is counted there and checked later, when trigger() has
        // returned.
        const test::OnModalDialog<SetupNotebook> edit([&tabs](SetupNotebook* notebook) {
            auto* pages = notebook->findChild<QTabWidget*>(QStringLiteral("id420"));
            tabs = pages->count();
            auto* field = qobject_cast<QLineEdit*>(FindControl(pages->widget(0), 251));
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("replies"));
            QTest::mouseClick(FindControl(notebook, 1), Qt::LeftButton);
        });
        QVERIFY(ActionOf(window, Command::Options)->isEnabled());
        ActionOf(window, Command::Options)->trigger();
        QVERIFY(edit.Done());
        QCOMPARE(tabs, 8);
        QVERIFY(m_home->shown.empty());
        // The typed "replies" is stored with "./" in front, which marks it as relative.
        QCOMPARE(QueryStringOption("Reply Path", "", 260), std::string("./replies"));
    }

    void ReadingWindowFitsItsFontAndIsPictured_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("baseFont"); // the window's own font as stored, or none
        QTest::newRow("default font") << 0 << QString();
        QTest::newRow("16 points") << 16 << QString();
        QTest::newRow("own font, 16 points bold") << 0 << QStringLiteral("16.Helv Bold");
    }

    void ReadingWindowFitsItsFontAndIsPictured() {
        QFETCH(int, points);
        QFETCH(QString, baseFont);
        // Both ways of setting a font come before the window is built, which takes its size from
        // the font. `points` works on the font at large, `baseFont` on the stored setting of this
        // window alone.
        test::FontPoints font(points);
        if (!baseFont.isEmpty()) {
            WriteFontText(Key::WindowBaseFont, "MainWnd", baseFont.toStdString());
        }
        {
            MainWindow window(m_demo);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            GoToConference(window, QwkReaders);
            SendCommand(window, Command::NextMessage);
            SendCommand(window, Command::NextMessage);
            QTRY_COMPARE(Subject(window), std::string("Re: Offline readers"));
            // Checked at the third message, so that the header box holds real values while
            // everything is measured.
            test::CheckFitsScreen(&window);
            CheckControlsFit(window);
            CheckHeaderLabelsFit(window);
            // As designed at least, unless the screen is too narrow for that.
            QVERIFY(window.centralWidget()->width() >= window.centralWidget()->sizeHint().width() ||
                    window.width() >= window.screen()->availableGeometry().width() * 9 / 10);
            test::SavePicture(window, QStringLiteral("MainWindowTest"), points);
            // The controls must also fit after a change of size, when they have been placed again.
            window.resize(window.size() + QSize(120, 80));
            QTRY_VERIFY(window.centralWidget()->width() > 0);
            CheckControlsFit(window);
        }
    }

    // File names are the file system's UTF-8, never code page 437.
    void TitleShowsAFolderNameOutsideAsciiAsItIsSpelled() {
        // A name with characters of two kinds: code page 437 has the two accented letters at other
        // codes than UTF-8, and it has no euro sign at all. A conversion through it would change
        // the title either way.
        const QString folder = QString::fromUtf8("My Packets \u00F1and\u00FA \u20AC");
        QVERIFY(QDir(QString::fromStdString(m_home->Dir())).mkdir(folder));
        // toStdString() gives UTF-8, the same bytes as in the name of the folder just made, into
        // which the packet is copied.
        const std::string packet = m_home->CopyIn(kDemoSource, folder.toStdString() + "/DEMO.QWK");
        QVERIFY(!packet.empty());
        MainWindow window(packet);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QTRY_VERIFY2(window.windowTitle().contains(folder + QStringLiteral("/DEMO.QWK")),
                     qPrintable(window.windowTitle()));
    }

    // The menu bar and every menu are drawn in the window's font, the stored one and one
    // chosen later on the Fonts page.
    void MenusFollowTheWindowFont() {
        WriteFontText(Key::WindowBaseFont, "MainWnd", "16.Helv");
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        const auto menusAt = [&window](int points) {
            QCOMPARE(window.menuBar()->font().pointSize(), points);
            const QList<QMenu*> menus = window.menuBar()->findChildren<QMenu*>();
            // Without menus the loop below would check nothing and pass.
            QVERIFY(!menus.isEmpty());
            for (const QMenu* menu : menus) {
                QVERIFY2(menu->font().pointSize() == points, qPrintable(menu->title()));
            }
        };
        menusAt(16);
        ApplyFontAsTheFontsPage(window, {"20", "Helv", "Normal"});
        // Waits until the window itself has the new font before the menus are compared with it.
        QTRY_COMPARE(window.font().pointSize(), 20);
        menusAt(20);
    }

    // The values are drawn in the window's font as their labels are, and long ones get the
    // width a wider window gains, both columns their half.
    void HeaderValuesFollowTheFontAndTakeTheFreeWidth() {
        WriteFontText(Key::WindowBaseFont, "MainWnd", "16.Helv");
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        window.show();
        // Widths are final once the window is on the screen; measured earlier, they could still
        // change without any resize.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto* box = window.findChild<HeaderBox*>();
        const QWidget* label = FindControl(box, 604);
        const QWidget* subject = FindControl(box, FieldSubject);
        const QWidget* to = FindControl(box, FieldTo);
        const QWidget* number = FindControl(box, FieldNumber);
        QCOMPARE(subject->font().pointSize(), 16);
        QCOMPARE(subject->fontMetrics().height(), label->fontMetrics().height());
        const int subjectWidth = subject->width();
        const int toWidth = to->width();
        const int numberWidth = number->width();
        window.resize(window.width() + 600, window.height());
        // The 600 pixels gained are shared by two columns, about 300 each. A value must take more
        // than 250 of them, which leaves some room for margins and stretched labels, but not for a
        // value that keeps its width.
        QTRY_VERIFY(subject->width() > subjectWidth + 250);
        QVERIFY(to->width() > toWidth + 250);
        QVERIFY(number->width() > numberWidth + 250);
        QVERIFY(subject->geometry().right() < number->geometry().left());
    }

    // Open windows take a font from the Fonts page at once: their controls are placed again in
    // it. A window at its designed size takes the new one, and the first again with the
    // default font; one of another size (the reading window's is chosen for its text, or the
    // user's) keeps it within the new limits.
    void OpenWindowsFollowAFontFromTheFontsPage() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QTRY_VERIFY(ConferenceListShown());
        auto* conferences = TopLevel<ConferenceListDialog>();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize listSize = conferences->size();
        // The application's own font, split as the Fonts page handles it, so the second round of
        // the loop leads back to where the windows started.
        const FontParts screen = PartsOfFont(QApplication::font());
        for (const FontParts& font :
             {FontParts{"16", "Helv", "Bold"}, FontParts{screen.size, screen.face, "Normal"}}) {
            const QSize kept = window.size();
            ApplyFontAsTheFontsPage(window, font);
            // expandedTo() takes the larger of the two widths and of the two heights: a kept size
            // of 800 x 600 with a minimum of 900 x 500 gives 900 x 600. The window thus grows
            // where the font demands it and otherwise stays.
            QTRY_COMPARE(window.size(), kept.expandedTo(window.minimumSize()));
            // The list, still at its designed size, must be wider than at first in the 16-point
            // round and no wider in the other.
            QCOMPARE(conferences->size().width() > listSize.width(), font.size == "16");
            test::CheckFitsScreen(&window);
            test::CheckFitsScreen(conferences);
            CheckControlsFit(window);
            CheckHeaderLabelsFit(window);
            test::CheckControlsFit(conferences);
        }
        QCOMPARE(conferences->size(), listSize);

        const QSize userSize = listSize + QSize(60, 40);
        conferences->resize(userSize);
        ApplyFontAsTheFontsPage(window, {"16", "Helv", "Bold"});
        // After a resize by hand the list no longer follows the design of the font; the user's
        // size stays, raised just where the new minimum is larger.
        QCOMPARE(conferences->size(), userSize.expandedTo(conferences->minimumSize()));
        test::CheckControlsFit(conferences);
    }

    // The tool buttons grow with a larger font from the Fonts page, and their pictures with
    // them: drawn as a window opened in that font draws them.
    void ToolPicturesFollowAFontFromTheFontsPage() {
        // Gathers the icon size and the drawn picture of each button by its id. The pictures are
        // copies, so they can still be compared when the window they came from is gone.
        const auto faces = [](const MainWindow& window) {
            std::map<int, std::pair<QSize, QImage>> faces;
            for (const int id : ToolBarOrder()) {
                QToolButton* button = ToolButton(window, id);
                if (button == nullptr) {
                    continue; // a gap
                }
                faces[id] = {button->iconSize(), button->grab().toImage()};
            }
            return faces;
        };
        std::map<int, std::pair<QSize, QImage>> followed;
        QSize designed;
        {
            MainWindow window(m_demo);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            designed = ToolButton(window, Command::NextMessage)->iconSize();
            ApplyFontAsTheFontsPage(window, {"16", "Helv", "Bold"});
            followed = faces(window);
        }
        WriteFontText(Key::WindowBaseFont, "MainWnd", "16.Helv Bold");
        MainWindow fresh(m_demo);
        QTRY_VERIFY(fresh.CurrentPacket() != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        // Makes sure that the larger font does enlarge the pictures. If it did not, both windows
        // would agree at the old size and the comparison would prove nothing.
        QVERIFY(ToolButton(fresh, 150)->iconSize().width() > designed.width());
        const auto expected = faces(fresh);
        for (const auto& [id, face] : expected) {
            // The operator [] adds an empty entry for an id that is missing in `followed`, so a
            // lost button shows up as a failed comparison.
            QCOMPARE(followed[id].first, face.first);
            QCOMPARE(followed[id].second, face.second);
        }
    }

    void EveryToolButtonRunsItsCommand() {
        WriteStringOption("Tagline File", "");
        const std::string longText = [] {
            std::string text;
            for (int line = 1; line <= 200; ++line) {
                // The character E3 (hexadecimal) ends a line in QWK message text, so this makes
                // 200 lines, more than the window can show at once.
                text += "Line " + std::to_string(line) + '\xE3';
            }
            return text;
        }();
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        GoToConference(window, QwkReaders); // a thread of three
        QTRY_COMPARE(Subject(window), std::string("Offline readers"));
        HideConferenceList();
        const Packet& packet = *window.CurrentPacket();
        // From here to the end of the test, dialogs are cancelled as they open, so the clicks on
        // Open, Save and Find return.
        CancelModalDialogs modal;

        ClickTool(window, Command::NextMessage);
        QTRY_COMPARE(packet.m_currentPosition, 1);
        ClickTool(window, Command::PreviousMessage);
        QTRY_COMPARE(packet.m_currentPosition, 0);
        ClickTool(
            window,
            Command::NextSubjectButton); // from the first message past the thread's last: its end
        QTRY_VERIFY(ConferenceListShown());
        QCOMPARE(packet.m_currentPosition, 2);
        HideConferenceList();
        ClickTool(window, Command::PreviousSubjectButton);
        QTRY_COMPARE(packet.m_currentPosition, 0);
        // Conference jumping is not switched on here, so leaving the thread at either end brings
        // up the conference list, which has to go before the next step.
        HideConferenceList();

        ClickTool(window, Command::MessageListButton);
        QTRY_VERIFY(TopLevel<MessageListDialog>()->isVisible());
        TopLevel<MessageListDialog>()->hide();
        ClickTool(window, Command::ConferenceListButton);
        QTRY_VERIFY(ConferenceListShown());
        HideConferenceList();

        ClickTool(window, Command::OpenButton);
        ClickTool(window, Command::SaveButton);
        ClickTool(window, Command::FindButton);
        // The titles stand in the order of the clicks. That there are three also shows that none
        // of the earlier buttons opened a modal dialog.
        QCOMPARE(modal.Titles(), (QStringList{QStringLiteral("Open QWK Mail Packet"),
                                              QStringLiteral("Save QWK Mail Message"),
                                              QStringLiteral("Find Message")}));
        ClickTool(window, Command::BookmarkButton);
        QTRY_COMPARE(Bookmarks(), std::vector<std::uint32_t>{QwkReaders << 16});
        ClickTool(window, Command::StealTaglineButton);
        QCOMPARE(m_home->shown,
                 std::vector<Text>{Text::NoTaglineFileToSteal}); // no tagline file to steal into
        ClickTool(window, Command::WriteNewButton);
        ClickTool(window, Command::ReplyButton);
        QCOMPARE(EditorTitles(window), (QStringList{QStringLiteral("Enter New Message"),
                                                    QStringLiteral("Reply To Message")}));
        // Set beforehand for the questions that may come up when editors are closed.
        m_home->answer = MBID_YES;
        QVERIFY(CloseMessageEditors());

        // A text longer than the window pages down and up again.
        auto* display = window.findChild<MessageDisplay*>();
        // The text is put straight into the display, and the packet is not changed. The buttons
        // below therefore act on a long text while the current message stays the first.
        display->LayoutMessageText(longText.data(), longText.size());
        ClickTool(window, Command::PageDownOrNext);
        QVERIFY(display->View().m_topLine > 0);
        // As long as there is more text below, the button pages and does not go on to the next
        // message.
        QCOMPARE(packet.m_currentPosition, 0);
        ClickTool(window, Command::PageUpButton);
        QCOMPARE(display->View().m_topLine, 0);
    }

    void ButtonTwoOffTheToolBarOpensTheMessageList() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        GoToConference(window, QwkReaders);
        HideConferenceList();
        auto* list = TopLevel<MessageListDialog>();
        QTest::mouseClick(ToolButton(window, Command::ConferenceListButton),
                          Qt::RightButton); // only its hint
        QCoreApplication::processEvents();
        QVERIFY(!list->isVisible() && !ConferenceListShown());
        QCOMPARE(StatusField(window, 210), QStringLiteral("Conference List"));
        QWidget* client = window.centralWidget();
        // Points that lie on no tool button: three fields of the status line and a spot near the
        // right edge of the window's client area.
        const std::pair<QWidget*, QPoint> places[] = {
            {window.findChild<QLabel*>(QStringLiteral("id209")), QPoint(8, 4)},
            {window.findChild<QLabel*>(QStringLiteral("id210")), QPoint(8, 4)},
            {window.findChild<QLabel*>(QStringLiteral("id211")), QPoint(8, 4)},
            {client, QPoint(client->width() - 4, 4)}, // right of the tool bar
        };
        for (const auto& [widget, at] : places) {
            // Puts the button's hint into the status line first, so that its disappearance after
            // the second click can be seen.
            QTest::mouseClick(ToolButton(window, Command::ConferenceListButton), Qt::RightButton);
            QTest::mouseClick(widget, Qt::RightButton, {}, at);
            QTRY_VERIFY2(list->isVisible(), qPrintable(widget->objectName()));
            QCOMPARE(StatusField(window, 210), QString()); // the hint went with the release
            list->hide();
        }
    }

    void FirstWindowHoldsEightyColumnsAndTwentyFiveLines_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("capped");
        QTest::newRow("fits the screen") << 8 << false;
        QTest::newRow("capped by the screen") << 30 << true;
    }

    void FirstWindowHoldsEightyColumnsAndTwentyFiveLines() {
        QFETCH(int, points);
        QFETCH(bool, capped);
        // A fixed-width font makes columns and average character width the same thing, so the text
        // area can be checked in columns.
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(points);
        WriteFontOption(Key::WindowFont, "MainWnd", font);
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        const QRect area = window.screen()->availableGeometry();
        if (area.width() < 800 || area.height() < 600) {
            QSKIP("the screen is smaller than the designed window");
        }
        const QRect placed = window.geometry();
        QVERIFY(area.contains(placed));
        // The window is centred if the gaps on its left and right are equal; an odd remainder
        // allows one pixel of difference. A window of 801 pixels in an area of 1000 has gaps of 99
        // and 100.
        QVERIFY(qAbs((placed.left() - area.left()) - (area.right() - placed.right())) <= 1);
        const auto* display = window.findChild<MessageDisplay*>();
        const QFontMetrics metrics(display->font());
        const QSize text = display->viewport()->size();
        if (capped) {
            QVERIFY(text.height() < 25 * metrics.height());
            QVERIFY(placed.height() > area.height() * 9 / 10);
        } else {
            // The division drops what is left of a partly visible line, so the result is the
            // number of whole lines.
            QCOMPARE(text.height() / metrics.height(), 25);
            // Two columns more than the eighty of the name are asked for, so that text of full
            // width is not squeezed against the edges.
            QVERIFY(text.width() >= 82 * metrics.averageCharWidth());
        }
        CheckControlsFit(window);
    }

    void ClosingEmptiesTheListsAndTheDisplayBeforeThePacketGoes_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("close") << Command::Close;
        QTest::newRow("quick exit") << Command::QuickExit;
    }

    void ClosingEmptiesTheListsAndTheDisplayBeforeThePacketGoes() {
        QFETCH(int, command);
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        GoToConference(window, QwkReaders);
        QTRY_COMPARE(Subject(window), std::string("Offline readers"));
        SendCommand(window, Command::ChooseMessage);
        // Replies of an earlier session in the recovery file: cleaning up keeps them and
        // says so (Text::RepliesKeptUnsent), while the packet is gone.
        const std::string id = window.CurrentPacket()->m_bbs.m_bbsId;
        std::ofstream(RecoveryFilePath(id), std::ios::binary)
            << ReplyFileFirstBlock(id) << std::string(BlockSize, ' ');
        std::vector<Text> shown;
        bool emptyWhenShown = false;
        // Takes the place of the usual answering of message boxes, so that the state of the views
        // can be looked at in the very moment the box appears, when the cleaning up is still under
        // way.
        SetMessageBoxHook([&](const MessageBoxRequest& request) {
            shown.push_back(request.id);
            emptyWhenShown = NothingOfThePacketShown(window);
            return MBID_OK;
        });
        SendCommand(window, command);
        QVERIFY(window.CurrentPacket() == nullptr);
        QVERIFY(NothingOfThePacketShown(window));
        // Quick exit keeps the packet's files for the next start, so the text about kept replies
        // is expected of Close alone. That the views are empty afterwards holds for both.
        if (command == Command::Close) {
            QCOMPARE(shown, std::vector<Text>{Text::RepliesKeptUnsent});
            QVERIFY(emptyWhenShown);
        }
    }

    void ListFileEditsWithoutAFileInform() {
        MainWindow window(m_vision3);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        std::vector<std::pair<Text, unsigned>> shown;
        SetMessageBoxHook([&](const MessageBoxRequest& request) {
            // The mask keeps the bits of the icon and drops those of the buttons, so the
            // comparison says that the box informs, whatever buttons it has.
            shown.emplace_back(request.id, request.style & MB_ICONMASK);
            return MBID_OK;
        });
        SendCommand(window, Command::EditTaglineFile);
        SendCommand(window, Command::EditTwitFile);
        QCOMPARE(shown,
                 (std::vector<std::pair<Text, unsigned>>{{Text::NoTaglineFile, MB_INFORMATION},
                                                         {Text::NoTwitFile, MB_INFORMATION}}));
    }

    void ToolBarShowsEveryButtonWithItsHint() {
        MainWindow window(m_vision3);
        QTRY_VERIFY(window.isVisible());
        // The pattern admits the twenty names id150 to id169; 17 of them belong to a button.
        const auto buttons = window.findChildren<QToolButton*>(QRegularExpression("^id1[56]\\d$"));
        QCOMPARE(buttons.size(), 17);
        const auto* next = window.findChild<QToolButton*>(QStringLiteral("id150"));
        QCOMPARE(next->toolTip(), QStringLiteral("Next Message"));
        const auto* getMail = window.findChild<QToolButton*>(QStringLiteral("id166"));
        QCOMPARE(getMail->toolTip(), QStringLiteral("Get New Mail"));
        QVERIFY(!getMail->icon().isNull());
        // findChild was asked for a const pointer, while mouseClick wants a widget that it may
        // change.
        QTest::mouseClick(const_cast<QToolButton*>(next), Qt::RightButton);
        QCOMPARE(StatusField(window, 210), QStringLiteral("Next Message"));
        QVERIFY(!next->icon().isNull());
        // Lets the load end before the window is destroyed at the end of the test; the checks
        // above needed just the window.
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
    }
};

// Makes the QApplication that widgets need and runs the private slots as tests. The moc file is
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
