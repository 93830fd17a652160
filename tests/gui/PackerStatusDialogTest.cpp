/*
 * Tests the Packer Status dialog with real shell scripts in the part of the archiver, and on its
 * own for messages and layout. RunArchiver() and FinishArchiver() return only when a run is over,
 * so a test first arranges with WhenDialog() what to read or press; that timer fires in the event
 * loop which runs meanwhile. Questions go to a hook that notes them in m_questions and returns
 * m_answer, and init() resets both. The hooks and the work directory last for the whole run, so a
 * test that changes them puts them back or clears its files.
 */
#include "ui/PackerStatusDialog.h"

#include "core/RawSettings.h"
#include "core/Settings.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace zor;

namespace {

// The dialog is created inside the run under test, so it is looked up among the top-level windows.
// One that exists but is hidden counts as none, which the session test relies on.
PackerStatusDialog* OpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<PackerStatusDialog*>(widget);
            dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Gives an empty list when the control is missing, so it can be polled at any time.
QStringList Items(const QWidget* dialog) {
    QStringList items;
    const auto* list = dialog->findChild<QListWidget*>("id430");
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
        items << list->item(i)->text();
    }
    return items;
}

// Calls `check` with the open dialog as soon as `ready` holds for it.
void WhenDialog(std::function<bool(PackerStatusDialog*)> ready,
                std::function<void(PackerStatusDialog*)> check) {
    // Has no parent and outlives this function, and the lambda holds copies of both callbacks. It
    // goes on polling until the condition holds once.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        PackerStatusDialog* dialog = OpenDialog();
        if (dialog != nullptr && ready(dialog)) {
            // Stopped before the check runs, because a check may process events and the timer
            // would then start it a second time.
            timer->stop();
            // The lambda belongs to the timer's connection and is still running, so the deletion
            // has to wait for the event loop.
            timer->deleteLater();
            check(dialog);
        }
    });
    timer->start(10);
}

void PressClose(PackerStatusDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("id431"), Qt::LeftButton);
}

// The application font at a point size for the life of the guard (0 leaves it as it is), so
// that the dialogs created meanwhile take it as their font.
class ApplicationFont {
public:
    // The old font is saved before any change, so the destructor can restore it even when the size
    // is 0. Declare the guard before the dialog, so that the dialog is destroyed while the font
    // still applies.
    explicit ApplicationFont(int pointSize) : m_saved(QApplication::font()) {
        if (pointSize > 0) {
            QFont font = m_saved;
            font.setPointSize(pointSize);
            QApplication::setFont(font);
        }
    }
    ~ApplicationFont() { QApplication::setFont(m_saved); }
    // A copy would restore the font a second time, at the end of its own life.
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    QFont m_saved;
};

// A Packer Status dialog with no program behind it, shown by Show().
struct StatusDialog {
    // Comes before the dialog because members are initialised in order and the dialog's
    // constructor writes into the job. The two pointers below are looked up in the finished
    // dialog.
    ArchiverJob job;
    PackerStatusDialog dialog{job, nullptr};
    QListWidget* list = dialog.findChild<QListWidget*>("id430");
    QPushButton* close = dialog.findChild<QPushButton*>("id431");

    bool Show() {
        dialog.show();
        return QTest::qWaitForWindowExposed(&dialog);
    }
};

// Position, then size: the rectangle at 6,201 of 90 by 30 pixels reads "6,201 90x30".
QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// No control overlaps another or reaches outside the dialog, and Close's text and frame fit
// its button.
void CheckNothingOverlapsOrIsCutOff(const StatusDialog& t) {
    // A failed check leaves just this function, so a caller that should stop has to ask
    // QTest::currentTestFailed().
    const QRect inside = t.dialog.rect();
    const QRect list = t.list->geometry();
    const QRect close = t.close->geometry();
    const QString where = QStringLiteral("dialog %1, list %2, Close %3")
                              .arg(Describe(inside), Describe(list), Describe(close));
    QVERIFY2(inside.contains(list), qPrintable(where));
    QVERIFY2(inside.contains(close), qPrintable(where));
    QVERIFY2(!list.intersects(close), qPrintable(where));
    const QFontMetrics metrics = t.close->fontMetrics();
    // The & marks the shortcut letter and is not drawn, so "&Close" is measured as "Close".
    const QString shown = QString(t.close->text()).remove(u'&');
    QVERIFY2(metrics.horizontalAdvance(shown) < close.width(), qPrintable(where));
    QVERIFY2(metrics.height() < close.height(), qPrintable(where));
    // The style's own idea of the room the button needs: text, margins and frame.
    const QSize needed = t.close->sizeHint();
    QVERIFY2(
        needed.width() <= close.width() && needed.height() <= close.height(),
        qPrintable(where +
                   QStringLiteral(", Close needs %1x%2").arg(needed.width()).arg(needed.height())));
}

} // namespace

class PackerStatusDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;
    std::vector<Text> m_questions;
    // What the hook returns for every question; init() sets it back to No.
    int m_answer = MBID_NO;

    // The script is passed as one argument after -c and runs in m_work, so relative file names in
    // it lie there. The tests see 0 for success and -2 for a script that failed.
    int RunShell(const std::string& script) {
        return RunArchiver(nullptr, "/bin/sh -c", {script}, "Unpacking",
                           m_work.path().toStdString());
    }

    void AnswerQuestions() {
        // Also called by the session test to put this hook back after its own.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_questions.push_back(request.id);
            return m_answer;
        });
    }

private slots:
    void initTestCase() {
        InstallQtMessageBackend();
        InstallPackerStatusDialog();
        AnswerQuestions();
        CreateReplyQueue();
        std::ofstream(m_work.filePath("CONTROL.DAT").toStdString()) << "x";
    }

    void init() {
        m_questions.clear();
        m_answer = MBID_NO;
    }

    void ShowsTheArchiverLinesAndKeepsThemAfterADeclinedError() {
        QStringList shown;
        QString title, button;
        // The question is answered No by the hook without a pause. The dialog is still open
        // afterwards, and it takes Close to let RunShell() return.
        WhenDialog([this](PackerStatusDialog*) { return !m_questions.empty(); },
                   [&](PackerStatusDialog* dialog) {
                       shown = Items(dialog);
                       title = dialog->windowTitle();
                       button = dialog->findChild<QPushButton*>("id431")->text();
                       PressClose(dialog);
                   });
        // Writes to both output streams and then fails. The three bytes on standard error have to
        // reach the list as box characters.
        const int result =
            RunShell("echo 'Extracting CONTROL.DAT done'; printf '\\311\\315\\273\\n' >&2; exit 3");
        QCOMPARE(result, -2);
        QCOMPARE(m_questions, std::vector<Text>{Text::ArchiverFailedSeeOutput});
        QCOMPARE(title, QStringLiteral("Unpacking"));
        QCOMPARE(button, QStringLiteral("&Close"));
        // The command, one more line of the dialog's own, and two lines of output. The streams are
        // separate, so their order is not fixed and the checks only ask whether the lines are
        // there.
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0], QStringLiteral("Command:  /bin/sh"));
        QVERIFY(shown.contains(QStringLiteral("Extracting CONTROL.DAT done")));
        QVERIFY(shown.contains(QStringLiteral("╔═╗")));
    }

    // A run started before any window: taken over while it runs, Packer Status shows what it
    // printed meanwhile and then the rest; one that failed meanwhile shows its output and asks.
    void StartedRunIsShownWhenStillRunningOrFailed_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("endsFirst");
        QTest::addColumn<QStringList>("output");
        // Prints a line, makes the file "printed" and waits until the test makes "go". That pins
        // down what came out before the dialog took over and what came after.
        QTest::newRow("running")
            << "echo early; touch printed; while [ ! -e go ]; do sleep 0.01; done; echo late; "
               "exit 3"
            << false << QStringList{"early", "late"};
        QTest::newRow("failed") << "echo broken >&2; exit 3" << true << QStringList{"broken"};
    }

    void StartedRunIsShownWhenStillRunningOrFailed() {
        QFETCH(QString, script);
        QFETCH(bool, endsFirst);
        QFETCH(QStringList, output);
        // Both rows use the same work directory. A "go" left behind would let the script run
        // through without waiting.
        QFile::remove(m_work.filePath("printed"));
        QFile::remove(m_work.filePath("go"));
        const auto started = StartArchiver("/bin/sh -c", {script.toStdString()}, "Unpacking",
                                           m_work.path().toStdString());
        QVERIFY(started != nullptr);
        if (endsFirst) {
            // The two ways to be sure of the state before the takeover: the run has ended, or it
            // has printed its first line and is waiting.
            QTRY_VERIFY(StartedArchiverEnded(*started));
        } else {
            QTRY_VERIFY(QFile::exists(m_work.filePath("printed")));
        }
        // What the dialog shows first, and what it shows when it asks.
        QStringList first, asking;
        // Output starts at item 2, so more than two items means that at least one line of it is
        // shown.
        WhenDialog([](PackerStatusDialog* dialog) { return Items(dialog).size() > 2; },
                   [&](PackerStatusDialog* dialog) {
                       first = Items(dialog);
                       // Released only after the first lines were copied, so "early" was on show
                       // while the script still ran. The failed row has ended already and takes no
                       // notice of the file.
                       std::ofstream(m_work.filePath("go").toStdString()) << "";
                   });
        WhenDialog([this](PackerStatusDialog*) { return !m_questions.empty(); },
                   [&](PackerStatusDialog* dialog) {
                       asking = Items(dialog);
                       PressClose(dialog);
                   });
        QCOMPARE(FinishArchiver(nullptr, *started), -2);
        QCOMPARE(m_questions, std::vector<Text>{Text::ArchiverFailedSeeOutput});
        // For the running row this compares "early" with "early"; "late" may not be there yet and
        // is checked with the full list below.
        QCOMPARE(first.mid(2, 1), output.mid(0, 1));
        QCOMPARE(asking.mid(2), output);
        QCOMPARE(asking[0], QStringLiteral("Command:  /bin/sh"));
    }

    void SuccessfulRunDismissesItself() {
        QCOMPARE(RunShell("echo fine"), 0);
        // A run that ends with 0 asks nothing and needs no press of Close.
        QVERIFY(m_questions.empty());
        QVERIFY(OpenDialog() == nullptr);
    }

    void CloseWhileRunningEndsTheProgram() {
        // Waits for the script's line, so that Close is pressed while the program is known to be
        // running.
        WhenDialog([](PackerStatusDialog* d) { return Items(d).contains("started"); }, PressClose);
        // exec replaces the shell by sleep, so there is one process to end and no child left
        // behind. Ending it this way counts as 0 and asks nothing.
        QCOMPARE(RunShell("echo started; exec sleep 300"), 0);
        QVERIFY(m_questions.empty());
        QVERIFY(RegisteredChildProcesses().empty());
    }

    // No archiver takes the session way now; it stays for program sessions.
    void SessionWayStaysHidden() {
        // Changes the job before the dialog runs, since the archivers no longer ask for this way
        // themselves.
        SetArchiverDialogHook([](ArchiverJob& job) {
            job.sessionWay = true;
            job.programKind = ProgramKind::Text;
            RunPackerStatusDialog(job);
        });
        QTemporaryDir settings;
        OpenSettings(settings.filePath("ZORMAIL.INI").toStdString());
        // env simply runs the command it is given, so the session needs no terminal window.
        WriteStringOption("Terminal", "env");
        const std::string script = m_work.filePath("pack.sh").toStdString();
        // The file is closed again at the end of this statement, before it is made executable and
        // started.
        std::ofstream(script) << "#!/bin/sh\nexit 4\n";
        ::chmod(script.c_str(), 0755);
        bool seen = false;
        SetMessageBoxHook([&](const MessageBoxRequest& request) {
            // Taken at the moment of the question, when a dialog shown for this run would still be
            // visible.
            seen = OpenDialog() != nullptr;
            m_questions.push_back(request.id);
            return MBID_NO;
        });
        QCOMPARE(RunArchiver(nullptr, script, {}, "Packing", m_work.path().toStdString()), -2);
        // Without a list on show the question is the one that does not point to the output.
        QCOMPARE(m_questions, std::vector<Text>{Text::ArchiverFailed});
        QVERIFY(!seen);
        CloseSettings();
        AnswerQuestions(); // the hook above refers to this function's locals
        // Puts the usual dialog back in place of the hook set at the top of this test.
        InstallPackerStatusDialog();
    }

    void LinesArriveAsWindowMessagesAndTheListFollowsTheSize() {
        ArchiverJob job;
        job.title = "Packer Status";
        PackerStatusDialog dialog(job, nullptr);
        // The constructor enters its window in the job; that is where the lines are sent.
        QVERIFY(job.dialog != nullptr);
        dialog.show();
        // The last argument tells the streams apart, 1 for standard output and 2 for standard
        // error.
        QVERIFY(SendOwned(job.dialog, UM_ADDLINE, std::string("first"), 1) == 0);
        SendOwned(job.dialog, UM_ADDLINE, std::string("Packing A.MSG "), 1);
        // A standard error line between the two parts of the line does not get replaced.
        SendOwned(job.dialog, UM_ADDLINE, std::string("warning"), 2);
        // Replaces the latest line of stream 1, which is item 1, although "warning" has been added
        // below it.
        SendOwned(job.dialog, UM_REPLACELINE, std::string("Packing A.MSG done"), 1);
        QCOMPARE(Items(&dialog), (QStringList{"first", "Packing A.MSG done", "warning"}));

        auto* list = dialog.findChild<QListWidget*>("id430");
        const QSize before = list->size();
        dialog.resize(dialog.width() + 100, dialog.height() + 60);
        // The list takes up the whole growth of the dialog, 100 by 60 pixels.
        QTRY_COMPARE(list->size(), before + QSize(100, 60));
    }

    void Layout_data() {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("default font") << 0;
        QTest::newRow("16-point font") << 16;
    }

    // Grows and shrinks the dialog in width and height, both directions: the list follows the
    // size, Close keeps its distance from the lower-left corner, and the dialog goes no smaller
    // than designed. At a device pixel ratio of 2 this runs again (QT_SCALE_FACTOR=2, see
    // tests/CMakeLists.txt).
    void Layout() {
        QFETCH(int, pointSize);
        const ApplicationFont font(pointSize);
        StatusDialog t;
        QVERIFY(t.Show());
        // Makes sure that the scale asked for is really in effect; without the variable there is
        // nothing to compare.
        if (const QByteArray scale = qgetenv("QT_SCALE_FACTOR"); !scale.isEmpty()) {
            QCOMPARE(t.dialog.devicePixelRatioF(), scale.toDouble());
        }
        if (pointSize > 0) {
            QCOMPARE(t.dialog.font().pointSize(), pointSize);
        }

        const QSize designed = t.dialog.size();
        QCOMPARE(t.dialog.minimumSize(), designed);
        // QWIDGETSIZE_MAX is Qt's value for no upper limit.
        QCOMPARE(t.dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        const QRect list = t.list->geometry();
        const QRect close = t.close->geometry();
        // Close's left edge and the distance of its top from the lower edge. With a height of 240
        // and y = 201 that is (6, 39).
        const QPoint closeFromLowerLeft(close.x(), designed.height() - close.y());
        CheckNothingOverlapsOrIsCutOff(t);
        if (QTest::currentTestFailed()) {
            return;
        }

        // Wider, higher, both, back, and attempts below the designed size in either direction.
        const QSize steps[] = {{120, 0},   {120, 90},  {0, 90},  {0, 0},   {37, 0},
                               {37, 53},   {0, 0},     {-40, 0}, {0, -30}, {-40, -30},
                               {150, -30}, {-40, 110}, {15, 7},  {0, 0}};
        for (const QSize& step : steps) {
            const QSize asked = designed + step;
            // Takes the larger value for width and height separately. From 480x240, the step {-40,
            // 110} asks for 440x350 and gets 480x350, so the list grows by 0x110 and Close moves
            // down by 110.
            const QSize expected = asked.expandedTo(designed);
            t.dialog.resize(asked);
            QTRY_COMPARE(t.dialog.size(), expected);
            const QSize grown = expected - designed;
            const QString where =
                QStringLiteral("resized to %1x%2").arg(asked.width()).arg(asked.height());
            QVERIFY2(t.list->geometry() == QRect(list.topLeft(), list.size() + grown),
                     qPrintable(where + ": list " + Describe(t.list->geometry())));
            QVERIFY2(t.close->size() == close.size(),
                     qPrintable(where + ": Close " + Describe(t.close->geometry())));
            QVERIFY2(QPoint(t.close->x(), expected.height() - t.close->y()) == closeFromLowerLeft,
                     qPrintable(where + ": Close " + Describe(t.close->geometry())));
            CheckNothingOverlapsOrIsCutOff(t);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }

    // The designed geometry is in dialog units of the dialog's font: a larger font gives a
    // larger dialog with larger controls.
    void GeometryFollowsTheDialogFont() {
        QSize small, large;
        QRect smallClose, largeClose;
        {
            StatusDialog t;
            // The dialog is never shown here: its geometry is set once it is constructed.
            small = t.dialog.size();
            smallClose = t.close->geometry();
        }
        {
            // QFontInfo reports the size really in use, whereas QFont::pointSize() is -1 for a
            // font set in pixels.
            const ApplicationFont font(QFontInfo(QApplication::font()).pointSize() * 2);
            StatusDialog t;
            large = t.dialog.size();
            largeClose = t.close->geometry();
        }
        QVERIFY(large.width() > small.width() && large.height() > small.height());
        QVERIFY(largeClose.width() > smallClose.width());
        QVERIFY(largeClose.height() > smallClose.height());
        QVERIFY(largeClose.y() > smallClose.y());
    }

    // Where the default font is the test machines' DejaVu Sans 9 (6 pixels average width, 14
    // line height), the dialog keeps the size it had in fixed pixels.
    void DefaultFontKeepsTheOldSize() {
        StatusDialog t;
        const QFontMetrics metrics(t.dialog.font());
        // Pixel sizes follow from these two metrics, so with others the numbers below would not
        // apply and the test is skipped.
        if (metrics.averageCharWidth() != 6 || metrics.height() != 14) {
            QSKIP("the default font has other metrics than DejaVu Sans 9");
        }
        QCOMPARE(t.dialog.size(), QSize(480, 240));
        // The list ends at 6 + 468 = 474, which leaves 6 pixels on the right as on the left, and
        // at 5 + 189 = 194, which is 7 above Close.
        QCOMPARE(t.list->geometry(), QRect(6, 5, 468, 189));
        QCOMPARE(t.close->geometry(), QRect(6, 201, 90, 30));
    }
};

QTEST_MAIN(PackerStatusDialogTest)
#include "PackerStatusDialogTest.moc"
