// ZOR Mail: start-up and shutdown of the program.
#include "compose/Taglines.h"
#include "core/Paths.h"
#include "core/Startup.h"
#include "output/Printing.h"
#include "packet/Packet.h"
#include "packet/TwitList.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"
#include "platform/QtMessageBox.h"
#include "platform/QtWindowMessage.h"
#include "reading/MainWindow.h"
#include "reading/MessageOrder.h"
#include "reading/PacketListing.h"
#include "resources/StringTable.h"
#include "ui/PackerStatusDialog.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <cstdlib>
#include <iostream>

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
    const std::vector<std::string> args(argv + 1, argv + argc);
    zor::InitPaths();
    if (zor::IsListCommand(args)) {
        std::ios::sync_with_stdio(false);
        const int result = zor::RunListCommand(args, std::cout, std::cerr);
        std::cout.flush();
        // What is left (the packet) goes with the process.
        std::_Exit(result);
    }

    QApplication app(argc, argv);
    if (!zor::LockWorkDir()) {
        RefuseSecondInstance();
        return 1;
    }
    zor::WriteStartupLog(argv[0]);
    zor::InstallQtMessageBackend();
    zor::InstallQtMessageBoxHook();
    zor::InstallPackerStatusDialog();
    zor::SetPrintSpooler(zor::SystemPrintSpooler());
    zor::SetToneHook([](int, int) { QApplication::beep(); });

    // Qt has taken its own options (-platform, -style ...) out of the arguments by now.
    std::vector<std::string> programArgs;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        programArgs.push_back(QFile::encodeName(arg).toStdString());
    }
    const zor::CommandLine commandLine = zor::ParseCommandLine(programArgs);
    zor::OpenSettingsFile(zor::SettingsFilePath(commandLine));
    // The archiver works while Qt builds the window; the window's load takes the unpack over.
    zor::PrestartPacket(commandLine.packet);
    zor::CreateReplyQueue();
    zor::LoadTaglines(nullptr);
    zor::LoadTwitList();

    int result = 0;
    bool quickExit = false;
    {
        // It shows itself when its object window has started.
        zor::MainWindow window(commandLine.packet);
        result = app.exec();
        quickExit = window.QuickExitChosen();
    }
    // Should the window have gone before its load, the unpack ends here.
    zor::DiscardPrestartedPacket();

    zor::FreeTaglines();
    zor::FreeTwitList();
    zor::ShutDown(quickExit);
    return result;
}
