// ZOR Mail: start-up and shutdown of the program.
#include "core/Paths.h"
#include "core/Startup.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"
#include "platform/QtMessageBox.h"
#include "platform/QtWindowMessage.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <cstdio>

namespace {

// Tells the user why a second instance stops; the work directory is left alone.
void RefuseSecondInstance() {
    QMessageBox::warning(nullptr, QString::fromStdString(zor::LoadMessageString(9)),
                         QStringLiteral("ZOR Mail is already running with the work directory\n"
                                        "%1\n\nOnly one copy can use it at a time.")
                             .arg(QString::fromStdString(zor::GetWorkDir())));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    zor::InitPaths();
    if (!zor::LockWorkDir()) {
        RefuseSecondInstance();
        return 1;
    }
    zor::WriteStartupLog(argv[0]);
    zor::InstallQtMessageBackend();
    zor::InstallQtMessageBoxHook();

    const zor::CommandLine commandLine =
        zor::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    zor::OpenSettingsFile(zor::SettingsFilePath(commandLine));
    zor::CreateReplyQueue();

    QMainWindow window;
    window.setObjectName(QStringLiteral("MainWnd"));
    window.setWindowTitle(QString::fromStdString(zor::LoadMessageString(9)));
    window.resize(800, 600);
    window.show();
    const int result = app.exec();

    zor::ShutDown(false);
    return result;
}
