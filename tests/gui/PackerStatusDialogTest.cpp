#include "external/PackerStatusDialog.h"

#include "core/Settings.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"

#include <QApplication>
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

PackerStatusDialog* OpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<PackerStatusDialog*>(widget);
            dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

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
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        PackerStatusDialog* dialog = OpenDialog();
        if (dialog != nullptr && ready(dialog)) {
            timer->stop();
            timer->deleteLater();
            check(dialog);
        }
    });
    timer->start(10);
}

void PressClose(PackerStatusDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("id431"), Qt::LeftButton);
}

} // namespace

class PackerStatusDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;
    std::vector<int> m_questions;
    int m_answer = MBID_NO;

    int RunShell(const std::string& script) {
        return RunArchiver(nullptr, "/bin/sh -c", {script}, "Unpacking",
                           m_work.path().toStdString());
    }

    void AnswerQuestions() {
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_questions.push_back(request.number);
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
        WhenDialog([this](PackerStatusDialog*) { return !m_questions.empty(); },
                   [&](PackerStatusDialog* dialog) {
                       shown = Items(dialog);
                       title = dialog->windowTitle();
                       button = dialog->findChild<QPushButton*>("id431")->text();
                       PressClose(dialog);
                   });
        const int result =
            RunShell("echo 'Extracting CONTROL.DAT done'; printf '\\311\\315\\273\\n' >&2; exit 3");
        QCOMPARE(result, -2);
        QCOMPARE(m_questions, std::vector<int>{79});
        QCOMPARE(title, QStringLiteral("Unpacking"));
        QCOMPARE(button, QStringLiteral("&Close"));
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0], QStringLiteral("Command:  /bin/sh"));
        QVERIFY(shown.contains(QStringLiteral("Extracting CONTROL.DAT done")));
        QVERIFY(shown.contains(QStringLiteral("╔═╗")));
    }

    void SuccessfulRunDismissesItself() {
        QCOMPARE(RunShell("echo fine"), 0);
        QVERIFY(m_questions.empty());
        QVERIFY(OpenDialog() == nullptr);
    }

    void CloseWhileRunningEndsTheProgram() {
        WhenDialog([](PackerStatusDialog* d) { return Items(d).contains("started"); }, PressClose);
        QCOMPARE(RunShell("echo started; exec sleep 300"), 0);
        QVERIFY(m_questions.empty());
        QVERIFY(RegisteredChildProcesses().empty());
    }

    void SessionWayStaysHidden() {
        QTemporaryDir settings;
        OpenSettings(settings.filePath("ZORMAIL.INI").toStdString());
        WriteStringOption("Terminal", "env");
        const std::string script = m_work.filePath("pack.sh").toStdString();
        std::ofstream(script) << "#!/bin/sh\nexit 4\n";
        ::chmod(script.c_str(), 0755);
        bool seen = false;
        SetMessageBoxHook([&](const MessageBoxRequest& request) {
            seen = OpenDialog() != nullptr;
            m_questions.push_back(request.number);
            return MBID_NO;
        });
        QCOMPARE(RunArchiver(nullptr, script, {}, "Packing", m_work.path().toStdString()), -2);
        QCOMPARE(m_questions, std::vector<int>{104});
        QVERIFY(!seen);
        CloseSettings();
        AnswerQuestions(); // the hook above refers to this function's locals
    }

    void LinesArriveAsWindowMessagesAndTheListFollowsTheSize() {
        ArchiverJob job;
        job.title = "Packer Status";
        PackerStatusDialog dialog(job, nullptr);
        QVERIFY(job.dialog != nullptr);
        dialog.show();
        QVERIFY(SendMsg(job.dialog, UM_ADDLINE, reinterpret_cast<MsgParam>("first"), 1) == 0);
        SendMsg(job.dialog, UM_ADDLINE, reinterpret_cast<MsgParam>("Packing A.MSG "), 1);
        // A standard error line between the two parts of the line does not get replaced.
        SendMsg(job.dialog, UM_ADDLINE, reinterpret_cast<MsgParam>("warning"), 2);
        SendMsg(job.dialog, UM_REPLACELINE, reinterpret_cast<MsgParam>("Packing A.MSG done"), 1);
        QCOMPARE(Items(&dialog), (QStringList{"first", "Packing A.MSG done", "warning"}));

        auto* list = dialog.findChild<QListWidget*>("id430");
        const QSize before = list->size();
        dialog.resize(dialog.width() + 100, dialog.height() + 60);
        QTRY_COMPARE(list->size(), before + QSize(100, 60));
    }
};

QTEST_MAIN(PackerStatusDialogTest)
#include "PackerStatusDialogTest.moc"
