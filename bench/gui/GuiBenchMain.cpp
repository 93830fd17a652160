// The window benchmarks' program; started with --first-screen it is the child that
// FirstScreenBenchmark times.
#include "FirstScreen.h"
#include "core/Paths.h"
#include "core/Startup.h"
#include "packet/Packet.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "reading/ConferenceListDialog.h"
#include "reading/MainWindow.h"
#include "ui/ListView.h"
#include "ui/PackerStatusDialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace zor::bench {

std::string SelfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

namespace {

// The conference list is up and filled: the first screen of a packet opened afresh. The
// list is looked for once; walking the top-level windows on every pass would be timed too.
bool FirstScreenShown() {
    static const ConferenceListDialog* list = nullptr;
    for (QWidget* widget : list ? QWidgetList() : QApplication::topLevelWidgets()) {
        list = qobject_cast<ConferenceListDialog*>(widget)
                   ? qobject_cast<ConferenceListDialog*>(widget)
                   : list;
    }
    return list != nullptr && list->isVisible() && list->List()->CountRows() > 0;
}

double MessagesFileMB() {
    std::error_code error;
    const auto size = std::filesystem::file_size(GetWorkDir() + "/MESSAGES.DAT", error);
    return error ? 0.0 : double(size) / (1024.0 * 1024.0);
}

} // namespace

int RunFirstScreenChild(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    InitPaths();
    QApplication app(argc, argv);
    if (!LockWorkDir()) {
        return 1;
    }
    InstallQtMessageBackend();
    // A message box would wait for a user: it is logged and answered as the default does.
    // A packet that fails to open never shows its first screen, and the child gives up.
    SetMessageBoxHook([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "message %d: %s\n", int(request.id), request.text.c_str());
        return DefaultAnswer(request.style);
    });
    // The unpacker's output goes through the Packer Status dialog, as in zormail.
    InstallPackerStatusDialog();
    OpenSettingsFile(SettingsFilePath(ParseCommandLine({})));
    const Clock::time_point start = Clock::now();
    PrestartPacket(argv[2]);
    MainWindow window(argv[2]);
    // Looked at every 2 ms from the event loop, so that waiting takes no processor from
    // the loading thread and the unpacker.
    // (QApplication::quit would close the windows and ask before closing the packet.)
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (FirstScreenShown() || Clock::now() - start > std::chrono::minutes(1)) {
            wait.quit();
        }
    });
    poll.start(2);
    wait.exec();
    if (!FirstScreenShown()) {
        return 3;
    }
    QApplication::processEvents(); // the paint of what was just filled
    const double openMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%.*s %.1f %.1f %.1f\n", int(FirstScreenTag.size()), FirstScreenTag.data(), openMs,
                double(usage.ru_maxrss) / 1024.0, MessagesFileMB());
    std::fflush(stdout);
    // Closing the packet and the windows is not part of the first screen.
    std::_Exit(0);
}

} // namespace zor::bench

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (argc == 3 && std::strcmp(argv[1], zor::bench::FirstScreenOption) == 0) {
        return zor::bench::RunFirstScreenChild(argc, argv);
    }
    QApplication app(argc, argv);
    zor::InstallQtMessageBackend();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
