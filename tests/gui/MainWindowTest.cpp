// The main window driven as a user drives it: packets named on the command line, loads on the
// object window's thread and in the foreground, close, quick exit and resume, the title and
// the menu states.
#include "reading/MainWindow.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace zor;

namespace {

const std::string kVision3 = ZOR_TEST_DATA "/packets/VISION3.QWK";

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

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    std::vector<int> m_shown;
    int m_answer = MBID_NO;

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<test::TempHome>();
        OpenSettings(GetProgramDir() + "ZORMAIL.INI");
        // The help pages, where the program looks for them last.
        QFile::copy(QStringLiteral(ZOR_SOURCE_DIR "/src/resources/help/ZORMAIL.html"),
                    QString::fromStdString(GetProgramDir() + "ZORMAIL.html"));
        m_shown.clear();
        m_answer = MBID_NO;
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_shown.push_back(request.number);
            return m_answer;
        });
    }

    void cleanup() {
        SetMessageBoxHook(nullptr);
        CleanWorkDir(nullptr);
        CloseSettings();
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
        MainWindow window(kVision3);
        QVERIFY(!window.isVisible()); // until the object window has started
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QVERIFY(window.isVisible());
        QTRY_COMPARE(window.windowTitle(), QString::fromStdString("ZOR Mail/2 - " + kVision3));
        QVERIFY(StatusField(window, 209).startsWith(QStringLiteral("ViSiON/3 BBS")));
        QVERIFY(ActionOf(window, 402)->isEnabled());
        QVERIFY(ActionOf(window, 401)->isEnabled());
        QVERIFY2(ActionOf(window, 419)->isChecked(), "the default order");
        QVERIFY(m_shown.empty());
    }

    void CloseReturnsToTheNoPacketState() {
        MainWindow window(kVision3);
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
            MainWindow window(kVision3);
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
            MainWindow window(kVision3);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            SendCommand(window, 406);
            QVERIFY(window.QuickExitChosen());
        }
        QVERIFY(QDir(QString::fromStdString(GetWorkDir())).exists(QStringLiteral("CONTROL.DAT")));
        m_answer = MBID_YES;
        MainWindow resumed("");
        QTRY_VERIFY(resumed.CurrentPacket() != nullptr);
        QCOMPARE(m_shown, std::vector<int>{12});
        QCOMPARE(resumed.CurrentPacket()->m_bbs.m_bbsId, std::string("VISION3"));
    }

    void ExitWithAPacketAsksFirst() {
        MainWindow window(kVision3);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        m_answer = MBID_CANCEL;
        QVERIFY(!window.close());
        QVERIFY(window.CurrentPacket() != nullptr);
        m_answer = MBID_OK;
        QVERIFY(window.close());
        QVERIFY(window.CurrentPacket() == nullptr);
        QCOMPARE(m_shown, (std::vector<int>{36, 36}));
    }

    void HelpOpensAtThePanelAndMissingPagesAreReported() {
        {
            MainWindow window(kVision3);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            SendMsg(window.Handle(), WM_HELP, 4100);
            auto* help = qobject_cast<QTextBrowser*>(HelpWindow());
            QVERIFY(help != nullptr);
            QCOMPARE(help->source().fragment(), QStringLiteral("panel400"));
            SendCommand(window, 503);
            QCOMPARE(help->source().fragment(), QStringLiteral("panel200"));
            QVERIFY(m_shown.empty());
        }
        CleanWorkDir(nullptr); // as the shutdown does
        QFile::remove(QString::fromStdString(GetProgramDir() + "ZORMAIL.html"));
        CancelModalDialogs cancel; // without a packet the open-packet dialog comes up
        MainWindow window("");
        QTRY_VERIFY(window.isVisible());
        QTRY_COMPARE(m_shown, std::vector<int>{37});
        SendMsg(window.Handle(), WM_HELP, 400);
        QVERIFY(HelpWindow() == nullptr);
    }

    void ToolBarShowsEveryButtonWithItsHint() {
        MainWindow window(kVision3);
        QTRY_VERIFY(window.isVisible());
        const auto buttons = window.findChildren<QToolButton*>(QRegularExpression("^id1[56]\\d$"));
        QCOMPARE(buttons.size(), 16);
        const auto* next = window.findChild<QToolButton*>(QStringLiteral("id150"));
        QCOMPARE(next->toolTip(), QStringLiteral("Next Message"));
        QVERIFY(!next->icon().isNull());
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
