// ZOR Mail: start-up and shutdown of the program.
#include "compose/Taglines.h"
#include "connect/GetMailCommand.h"
#include "core/Paths.h"
#include "core/Startup.h"
#include "find/ArchiveCommand.h"
#include "output/Printing.h"
#include "packet/Packet.h"
#include "packet/TwitList.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"
#include "platform/QtMessageBox.h"
#include "platform/QtWindowMessage.h"
#include "platform/SingleInstance.h"
#include "reading/MainWindow.h"
#include "reading/MessageDisplayAccessible.h"
#include "reading/MessageOrder.h"
#include "reading/PacketHandOver.h"
#include "reading/PacketListing.h"
#include "ui/AccessibleNames.h"
#include "ui/PackerStatusDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

// A second start says what it shows on standard error too: it may run from a script.
void EchoMessages() {
    zor::SetMessageBoxHook([](const zor::MessageBoxRequest& request) {
        QString text = QString::fromStdString(zor::Utf8TextOf(request));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        std::cerr << "zormail: " << text.simplified().toStdString() << std::endl;
        return zor::ShowQtMessageBox(request);
    });
}

// The reader has the packet on its socket but is busy: says so, and the notice goes by
// itself once the reader takes it. 1 when the reader ended without taking it.
int ReportBusyReader(zor::SingleInstance& instance, const std::string& packet) {
    std::optional<bool> taken;
    QObject::connect(&instance, &zor::SingleInstance::HandOverAnswered, [&taken](bool answer) {
        taken = answer;
        if (QWidget* notice = QApplication::activeModalWidget()) {
            notice->close();
        }
    });
    if (packet.empty()) {
        zor::ShowMessage(nullptr, zor::Text::ReaderBusy, zor::NoticeStyle);
    } else {
        zor::ShowPathMessage(nullptr, zor::Text::ReaderBusyPacketHandedOver, zor::NoticeStyle,
                             {packet});
    }
    if (taken == false) {
        if (!packet.empty()) {
            zor::ShowPathMessage(nullptr, zor::Text::ReaderEndedBeforePacket, zor::WarningStyle,
                                 {packet});
        }
        return 1;
    }
    return 0;
}

// What a second start ends with: the exit code, after telling the user what became of the
// packet where the running reader did not take it at once.
int EndSecondStart(zor::SingleInstance& instance, zor::HandOverResult handOver,
                   const QString& handed) {
    const std::string packet = handed.toStdString();
    EchoMessages();
    switch (handOver) {
    case zor::HandOverResult::Taken:
        return 0;
    case zor::HandOverResult::Delivered:
        return ReportBusyReader(instance, packet);
    case zor::HandOverResult::NotDelivered:
        break;
    }
    const std::string workDir = zor::GetWorkDir();
    if (packet.empty()) {
        zor::ShowPathMessage(nullptr, zor::Text::ReaderSilent, zor::WarningStyle, {workDir});
    } else {
        zor::ShowPathMessage(nullptr, zor::Text::ReaderSilentPacketKept, zor::WarningStyle,
                             {workDir, packet});
    }
    return 1;
}

// A running reader may still be on its way up when a second start finds its lock.
constexpr int kHandOverWaitMs = 5000;

// The packet as the running reader must see it: it was started in another directory.
QString AbsolutePacket(const std::string& packet) {
    return packet.empty() ? QString()
                          : QDir::current().absoluteFilePath(QFile::decodeName(packet.c_str()));
}

// Runs what needs no window; -1 when the window is to be started.
int RunWithoutWindow(const std::vector<std::string>& args) {
    std::string refused;
    switch (zor::DecideStart(args, zor::DisplayEnvironment::FromProcess(), &refused)) {
    case zor::StartMode::Help:
        std::cout << zor::HelpText();
        return 0;
    case zor::StartMode::Version:
        std::cout << zor::VersionText();
        return 0;
    case zor::StartMode::BadOption:
        std::cerr << zor::UsageText(refused);
        return 2;
    case zor::StartMode::NoDisplay:
        std::cerr << zor::NoDisplayText();
        return 1;
    case zor::StartMode::List: {
        std::ios::sync_with_stdio(false);
        const int result = zor::RunListCommand(args, std::cout, std::cerr);
        std::cout.flush();
        // What is left (the packet) goes with the process.
        std::_Exit(result);
    }
    case zor::StartMode::Get:
        return zor::RunGetCommand(args);
    case zor::StartMode::Search:
        return zor::RunSearchCommand(args, std::cout, std::cerr);
    case zor::StartMode::Window:
        break;
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    zor::InitPaths();
    if (const int result = RunWithoutWindow(args); result >= 0) {
        return result;
    }

    QApplication app(argc, argv);
    // Wayland names the window's program by this; it is the .desktop file's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zormail.ZORMail"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zormail")));
    // Qt has taken its own options (-platform, -style ...) out of the arguments by now.
    std::vector<std::string> programArgs;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        programArgs.push_back(QFile::encodeName(arg).toStdString());
    }
    const zor::CommandLine commandLine = zor::ParseCommandLine(programArgs);

    // A reader that runs already gets the packet; this start leaves its work directory be.
    zor::SingleInstance instance(zor::GetProgramDir());
    const QString handed = AbsolutePacket(commandLine.packet);
    zor::HandOverResult handOver = instance.HandOver(handed, 0);
    if (handOver != zor::HandOverResult::NotDelivered || !zor::LockWorkDir()) {
        if (handOver == zor::HandOverResult::NotDelivered) {
            handOver = instance.HandOver(handed, kHandOverWaitMs);
        }
        return EndSecondStart(instance, handOver, handed);
    }
    zor::WriteStartupLog(argv[0]);
    zor::InstallQtMessageBackend();
    zor::InstallQtMessageBoxHook();
    zor::InstallPackerStatusDialog();
    zor::InstallAccessibleNames();
    zor::InstallMessageDisplayAccessible();
    zor::SetPrintSpooler(zor::SystemPrintSpooler());
    zor::SetToneHook([](int, int) { QApplication::beep(); });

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
        zor::PacketHandOver handOver(window);
        QObject::connect(&instance, &zor::SingleInstance::PacketHanded, &handOver,
                         &zor::PacketHandOver::Receive);
        instance.Listen();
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
