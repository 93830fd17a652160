// The main window driven as a user drives it: packets named on the command line, loads on the
// object window's thread and in the foreground, close, quick exit and resume, the title and
// the menu states.
#include "reading/MainWindow.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "reading/BookmarkDialog.h"
#include "reading/ConferenceListDialog.h"
#include "reading/HeaderBox.h"
#include "reading/MessageListDialog.h"
#include "support/LayoutChecks.h"
#include "support/ReaderHome.h"
#include "ui/DialogUtil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace zor;

namespace {

// The packets are opened from copies: closing one saves its reading state on the file.
const std::string kVision3Source = ZOR_TEST_DATA "/packets/VISION3.QWK";
const std::string kDemoSource = ZOR_DEMO_PACKET;

// The demo packet's conferences: Main Board (2 messages), QWK Readers (3, one thread),
// Programming (2), Quiet Corner (none).
constexpr int MainBoard = 2, QwkReaders = 3, Programming = 4;

Packet& OpenedPacket(const MainWindow& window) {
    return *reinterpret_cast<Packet*>(SendMsg(window.Handle(), UM_QUERYPACKET));
}

std::string Subject(const MainWindow& window) {
    return window.findChild<HeaderBox*>()->FieldText(FieldSubject);
}

void GoToConference(const MainWindow& window, int conference) {
    QCOMPARE(SelectConference(OpenedPacket(window), conference), 0);
    SendMsg(window.Handle(), UM_CONFERENCECHANGED);
}

template <class Dialog> Dialog* TopLevel() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget)) {
            return dialog;
        }
    }
    return nullptr;
}

bool ConferenceListShown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ConferenceListDialog*>(widget) && widget->isVisible()) {
            return true;
        }
    }
    return false;
}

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

QAction* ActionOf(const MainWindow& window, int id) {
    return window.findChild<QAction*>(QStringLiteral("id%1").arg(id));
}

QString StatusField(const MainWindow& window, int id) {
    return window.findChild<QLabel*>(QStringLiteral("id%1").arg(id))->text();
}

QWidget* HelpWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("helpWindow") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Cancels every modal dialog that opens while it lives.
class CancelModalDialogs {
public:
    CancelModalDialogs() {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

void SendCommand(const MainWindow& window, int id) {
    SendMsg(window.Handle(), WM_COMMAND, id);
}

// The read mark of every message of the image in file order.
std::vector<bool> ReadMarks(const Packet& packet) {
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
    const MessageHeader* header = nullptr;
    return GetHeader(packet, conference, position, header) == 0 ? std::string(header->m_number)
                                                                : std::string();
}

std::vector<MsgParam> Bookmarks() {
    std::vector<MsgParam> values;
    const WindowHandle list = TopLevel<BookmarkDialog>()->Handle();
    for (MsgParam i = 0; i < SendMsg(list, UM_QUERYBOOKMARKCOUNT); ++i) {
        values.push_back(SendMsg(list, UM_QUERYBOOKMARK, i));
    }
    return values;
}

// Chooses `path` in the open-packet dialog as soon as it opens.
void ChooseInOpenDialog(const std::string& path) {
    QTimer::singleShot(0, [path] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Open BBS Configuration"));
        dialog->findChild<QLineEdit*>(QStringLiteral("id258"))
            ->setText(QString::fromStdString(path));
        dialog->findChild<QPushButton*>(QStringLiteral("id1"))->click();
    });
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;
    std::string m_vision3;
    std::string m_demo;

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<test::ReaderHome>();
        m_vision3 = m_home->CopyIn(kVision3Source, "VISION3.QWK");
        m_demo = m_home->CopyIn(kDemoSource, "DEMO.QWK");
        QVERIFY(!m_vision3.empty() && !m_demo.empty());
    }

    void cleanup() {
        m_home.reset();
        ::unsetenv("ZORLOADFORE");
    }

    void LoadsTheNamedPacketOnEitherThread_data() {
        QTest::addColumn<bool>("foreground");
        QTest::newRow("object window") << false;
        QTest::newRow("ZORLOADFORE") << true;
    }

    void LoadsTheNamedPacketOnEitherThread() {
        QFETCH(bool, foreground);
        if (foreground) {
            ::setenv("ZORLOADFORE", "1", 1);
        }
        MainWindow window(m_vision3);
        QVERIFY(!window.isVisible()); // until the object window has started
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QVERIFY(window.isVisible());
        QTRY_COMPARE(window.windowTitle(), QString::fromStdString("ZOR Mail/2 - " + m_vision3));
        QVERIFY(StatusField(window, 209).startsWith(QStringLiteral("ViSiON/3 BBS")));
        QVERIFY(ActionOf(window, 402)->isEnabled());
        QVERIFY(ActionOf(window, 401)->isEnabled());
        QVERIFY2(ActionOf(window, 419)->isChecked(), "the default order");
        QVERIFY(m_home->shown.empty());
    }

    void CloseReturnsToTheNoPacketState() {
        MainWindow window(m_vision3);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        SendCommand(window, 402);
        QVERIFY(window.CurrentPacket() == nullptr);
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("ZOR Mail/2"));
        QCOMPARE(StatusField(window, 209), QStringLiteral("No packet loaded."));
        for (const int id : {402, 451, 452, 459, 472}) {
            QVERIFY2(!ActionOf(window, id)->isEnabled(), qPrintable(QString::number(id)));
        }
        QVERIFY(ActionOf(window, 401)->isEnabled());
        QVERIFY(!QDir(QString::fromStdString(GetWorkDir())).exists(QStringLiteral("MESSAGES.DAT")));
    }

    void SortOrderIsCheckedAndSavedAtTheEnd() {
        {
            MainWindow window(m_vision3);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            SendCommand(window, 418);
            QVERIFY(ActionOf(window, 418)->isChecked());
            QVERIFY(!ActionOf(window, 419)->isChecked());
            QVERIFY2(!ActionOf(window, 459)->isEnabled(), "no subject order");
        }
        QCOMPARE(QueryIntOption("Sort Order", 0), 418);
    }

    void QuickExitKeepsThePacketForTheNextStart() {
        {
            MainWindow window(m_vision3);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            SendCommand(window, 406);
            QVERIFY(window.QuickExitChosen());
        }
        QVERIFY(QDir(QString::fromStdString(GetWorkDir())).exists(QStringLiteral("CONTROL.DAT")));
        m_home->answer = MBID_YES;
        MainWindow resumed("");
        QTRY_VERIFY(resumed.CurrentPacket() != nullptr);
        QCOMPARE(m_home->shown, std::vector<int>{12});
        QCOMPARE(resumed.CurrentPacket()->m_bbs.m_bbsId, std::string("VISION3"));
    }

    void ExitWaitsForALoadToEnd() {
        // An unzipper slow enough to close the window while it runs.
        const std::string slow = GetProgramDir() + "slow-unzip";
        {
            QFile script(QString::fromStdString(slow));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nsleep 1\nexec unzip -o -j \"$@\"\n");
        }
        QFile::setPermissions(QString::fromStdString(slow), QFile::ReadOwner | QFile::ExeOwner);
        WriteStringOption("UnZipper", slow);
        MainWindow window(m_demo);
        QTRY_COMPARE(StatusField(window, 210), QStringLiteral("Reading..."));
        QVERIFY(!window.close());
        SendCommand(window, 406);
        QVERIFY(!window.QuickExitChosen());
        QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPacket() != nullptr, 15000);
        m_home->answer = MBID_OK;
        QVERIFY(window.close());
    }

    void ExitWithAPacketAsksFirst() {
        MainWindow window(m_vision3);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        m_home->answer = MBID_CANCEL;
        QVERIFY(!window.close());
        QVERIFY(window.CurrentPacket() != nullptr);
        m_home->answer = MBID_OK;
        QVERIFY(window.close());
        QVERIFY(window.CurrentPacket() == nullptr);
        QCOMPARE(m_home->shown, (std::vector<int>{36, 36}));
    }

    void HelpOpensAtThePanelAndMissingPagesAreReported() {
        {
            MainWindow window(m_vision3);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            SendMsg(window.Handle(), WM_HELP, 4100);
            auto* help = qobject_cast<QTextBrowser*>(HelpWindow());
            QVERIFY(help != nullptr);
            QCOMPARE(help->source().fragment(), QStringLiteral("panel400"));
            SendCommand(window, 503);
            QCOMPARE(help->source().fragment(), QStringLiteral("panel200"));
            QVERIFY(m_home->shown.empty());
        }
        CleanWorkDir(nullptr); // as the shutdown does
        QFile::remove(QString::fromStdString(GetProgramDir() + "ZORMAIL.html"));
        CancelModalDialogs cancel; // without a packet the open-packet dialog comes up
        MainWindow window("");
        QTRY_VERIFY(window.isVisible());
        QTRY_COMPARE(m_home->shown, std::vector<int>{37});
        SendMsg(window.Handle(), WM_HELP, 400);
        QVERIFY(HelpWindow() == nullptr);
    }

    void NextAndPreviousWalkTheConferenceAndJumpWhenAsked() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QTRY_VERIFY(ConferenceListShown()); // no reading position yet
        HideConferenceList();
        // The refilled message list makes the first message current.
        GoToConference(window, MainBoard);
        QTRY_COMPARE(Subject(window), std::string("Welcome to the demo board"));
        SendCommand(window, 150);
        QTRY_COMPARE(Subject(window), std::string("Your new reader"));
        // The end of the conference without jumping: the conference list comes up.
        SendCommand(window, 150);
        QVERIFY(ConferenceListShown());
        QCOMPARE(int(window.CurrentPacket()->m_currentConference), MainBoard);

        WriteIntOption("Toggles", Toggle::ConferenceJumping);
        SendCommand(window, 150);
        QCOMPARE(int(window.CurrentPacket()->m_currentConference), QwkReaders);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("id210"))->text(),
                 QStringLiteral("Conference Changed."));
        QTRY_COMPARE(Subject(window), std::string("Offline readers"));
        SendCommand(window, 151);
        QCOMPARE(int(window.CurrentPacket()->m_currentConference), MainBoard);
        QTRY_COMPARE(Subject(window), std::string("Your new reader")); // its last message
    }

    void AfterALoadEnterOpensTheSelectedConference() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QTRY_VERIFY(ConferenceListShown()); // no reading position yet
        const auto* list = TopLevel<ConferenceListDialog>();
        const int first = list->List()->Conferences()->ConferenceRowAt(0);
        QCOMPARE(list->List()->SelectedConference(), first);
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
        QTRY_VERIFY(window.isMaximized() && window.size() != resized);
        pressNext();

        const auto* header = window.findChild<HeaderBox*>();
        const MessageHeader* shown = nullptr;
        QCOMPARE(GetCurrentHeader(OpenedPacket(window), shown), 0);
        QCOMPARE(window.CurrentPacket()->m_currentPosition, 2);
        QTRY_COMPARE(header->FieldText(FieldNumber), std::string(shown->m_number));
        QCOMPARE(header->FieldText(FieldSubject), std::string(shown->m_subject));
        QCOMPARE(header->FieldText(FieldFrom), std::string(shown->m_from));
        // What the labels hold reaches the screen: none of them has stopped redrawing.
        for (const QLabel* label : header->findChildren<QLabel*>()) {
            QVERIFY2(label->updatesEnabled(), qPrintable(label->objectName()));
        }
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
        SendCommand(window, 472); // never from position 0
        QCOMPARE(m_home->shown, std::vector<int>{117});
        SendCommand(window, 150);
        SendCommand(window, 472); // message 203 answers 202
        QCOMPARE(window.CurrentPacket()->m_currentPosition, 2);
        // Next Subject goes to the end of the thread, then on, here into the next conference.
        WriteIntOption("Toggles", Toggle::ConferenceJumping);
        SendCommand(window, 459);
        QTRY_COMPARE(int(window.CurrentPacket()->m_currentConference), Programming);

        SendCommand(window, 418);
        GoToConference(window, 0);
        // The personal mail by number.
        QTRY_COMPARE(window.findChild<HeaderBox*>()->FieldText(FieldNumber), std::string("102"));
    }

    void PickingFromTheMessageListShowsThatMessage() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        GoToConference(window, QwkReaders);
        SendCommand(window, 452);
        auto* list = TopLevel<MessageListDialog>();
        QVERIFY(list != nullptr && list->isVisible());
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
            SendCommand(window, 150);
            QTRY_VERIFY(Subject(window) != "Offline readers");
            SendCommand(window, 491);
            SendCommand(window, 162); // the tool button on the same message: still one
            GoToConference(window, MainBoard);
            QTRY_COMPARE(Subject(window), std::string("Welcome to the demo board"));
            SendCommand(window, 491);
            QTRY_COMPARE(Bookmarks(),
                         (std::vector<MsgParam>{QwkReaders << 16 | 1, MainBoard << 16}));
            QCOMPARE(StatusField(window, 210), QStringLiteral("Bookmark Dropped."));
            QVERIFY2(!ActionOf(window, 494)->isEnabled(), "saving comes with the save operation");
            marks = ReadMarks(*window.CurrentPacket());
            QCOMPARE(std::count(marks.begin(), marks.end(), true), 3); // two in QWK Readers
            SendCommand(window, 402);
            QVERIFY(Bookmarks().empty());
        }
        m_home->answer = MBID_YES;
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QCOMPARE(m_home->shown, std::vector<int>{30});
        QCOMPARE(int(window.CurrentPacket()->m_currentConference), MainBoard);
        QCOMPARE(window.CurrentPacket()->m_currentPosition, 0);
        QCOMPARE(window.CurrentPacket()->m_conferences[QwkReaders].m_currentPosition, 1);
        QCOMPARE(ReadMarks(*window.CurrentPacket()), marks);
        QTRY_COMPARE(Bookmarks(), (std::vector<MsgParam>{QwkReaders << 16 | 1, MainBoard << 16}));
        QTRY_COMPARE(Subject(window), std::string("Welcome to the demo board"));
    }

    void QuickExitKeepsBookmarksAndTheResumeDoesNotAsk() {
        {
            MainWindow window(m_demo);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            GoToConference(window, Programming);
            QTRY_VERIFY(window.CurrentPacket()->m_currentPosition == 0);
            SendCommand(window, 491);
            QTRY_COMPARE(Bookmarks().size(), std::size_t{1});
            SendCommand(window, 406);
        }
        m_home->answer = MBID_YES;
        MainWindow resumed("");
        QTRY_VERIFY(resumed.CurrentPacket() != nullptr);
        QTRY_COMPARE(Bookmarks(), std::vector<MsgParam>{Programming << 16});
        QCOMPARE(m_home->shown, std::vector<int>{12}); // not message 30
        QCOMPARE(int(resumed.CurrentPacket()->m_currentConference), Programming);
    }

    void ANewOrderKeepsTheCurrentMessageAndTheBookmarksOnTheirMessages() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        GoToConference(window, QwkReaders);
        QTRY_COMPARE(Subject(window), std::string("Offline readers"));
        SendCommand(window, 150);
        QTRY_VERIFY(Subject(window) != "Offline readers");
        const Packet& packet = *window.CurrentPacket();
        const std::string number = NumberAt(packet, QwkReaders, packet.m_currentPosition);
        SendCommand(window, 491);
        QTRY_COMPARE(Bookmarks().size(), std::size_t{1});
        bool moved = false;
        for (const int order : {414, 415, 416, 417, 418, 420, 421, 422, 419}) {
            const std::int32_t before = packet.m_currentPosition;
            SendCommand(window, order);
            moved = moved || packet.m_currentPosition != before;
            QCOMPARE(NumberAt(packet, QwkReaders, packet.m_currentPosition), number);
            const MsgParam bookmark = Bookmarks().front();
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
        SendCommand(window, 491);
        QTRY_COMPARE(Bookmarks().size(), std::size_t{1});
        SendCommand(window, 493);
        QCoreApplication::processEvents();
        QCOMPARE(Bookmarks().size(), std::size_t{1});
        m_home->answer = MBID_YES;
        SendCommand(window, 493);
        QTRY_VERIFY(Bookmarks().empty());
        QCOMPARE(m_home->shown, (std::vector<int>{25, 25}));
    }

    void PacketConfigurationIsSavedAndOpenedFromTheMenu() {
        MainWindow window(m_vision3);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        SendCommand(window, 407);
        QCOMPARE(StatusField(window, 210), QStringLiteral("Config Saved..."));
        const std::string configuration = GetProgramDir() + "VISION3.BBS";
        QVERIFY(QFile::exists(QString::fromStdString(configuration)));
        const auto conferences = window.CurrentPacket()->m_conferences.size();

        ChooseInOpenDialog(configuration);
        SendCommand(window, 408);
        const Packet* opened = window.CurrentPacket();
        QVERIFY(opened != nullptr);
        QCOMPARE(opened->m_bbs.m_bbsId, std::string("VISION3"));
        QCOMPARE(opened->m_conferences.size(), conferences);
        QCOMPARE(opened->m_messageCount, 0);
        QVERIFY(opened->m_path.empty());
        QVERIFY(ConferenceListShown());
        QVERIFY(ActionOf(window, 402)->isEnabled());
        QVERIFY(m_home->shown.empty());
    }

    void ReadingWindowFitsItsFontAndIsPictured_data() { test::AddFontSizeRows(); }

    void ReadingWindowFitsItsFontAndIsPictured() {
        QFETCH(int, points);
        test::FontPoints font(points);
        {
            MainWindow window(m_demo);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            GoToConference(window, QwkReaders);
            SendCommand(window, 150);
            SendCommand(window, 150);
            QTRY_COMPARE(Subject(window), std::string("Re: Offline readers"));
            CheckControlsFit(window);
            QVERIFY(window.centralWidget()->width() >= window.centralWidget()->sizeHint().width());
            test::SavePicture(window, QStringLiteral("MainWindowTest"), points);
            window.resize(window.size() + QSize(120, 80));
            QTRY_VERIFY(window.centralWidget()->width() > 0);
            CheckControlsFit(window);
        }
    }

    void ToolBarShowsEveryButtonWithItsHint() {
        MainWindow window(m_vision3);
        QTRY_VERIFY(window.isVisible());
        const auto buttons = window.findChildren<QToolButton*>(QRegularExpression("^id1[56]\\d$"));
        QCOMPARE(buttons.size(), 16);
        const auto* next = window.findChild<QToolButton*>(QStringLiteral("id150"));
        QCOMPARE(next->toolTip(), QStringLiteral("Next Message"));
        QTest::mouseClick(const_cast<QToolButton*>(next), Qt::RightButton);
        QCOMPARE(StatusField(window, 210), QStringLiteral("Next Message"));
        QVERIFY(!next->icon().isNull());
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
