// The viewer on a new-files list of 50,000 lines: how long until every line is in, the
// longest time the window waits between two of its events meanwhile (it must stay under a
// frame or two), and one page down with its repaint.
#include "viewer/TerminalView.h"
#include "viewer/ViewerDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <fstream>

namespace {

using namespace zor;

std::string WriteFilesList(const QTemporaryDir& dir) {
    const std::string path = dir.filePath(QStringLiteral("NEWFILES.DAT")).toStdString();
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 50000; ++i) {
        out << "\x1B[1;33mFILE" << i << ".ZIP \x1B[0;36m" << i * 37
            << " \x1B[37m01-02-26 \x1B[32mA description of the file, \xB3 with a bar\r\n";
    }
    return path;
}

void BM_ViewerOpensFilesList50000(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = WriteFilesList(dir);
    qint64 longestGap = 0;
    for (auto _ : state) {
        ViewerDialog dialog(nullptr, QStringLiteral("New Files"), path);
        dialog.show();
        // A timer of the window's own: the gaps between its ticks are the waits a user feels.
        QElapsedTimer gap;
        gap.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, gap.restart()); });
        tick.start(1);
        while (dialog.View()->IsParsing()) {
            QApplication::processEvents();
        }
    }
    state.counters["longest_wait_ms"] = static_cast<double>(longestGap);
}
BENCHMARK(BM_ViewerOpensFilesList50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ViewerPageDown(benchmark::State& state) {
    QTemporaryDir dir;
    ViewerDialog dialog(nullptr, QStringLiteral("New Files"), WriteFilesList(dir));
    dialog.show();
    while (dialog.View()->IsParsing()) {
        QApplication::processEvents();
    }
    for (auto _ : state) {
        dialog.Command(463); // Page Down
        dialog.View()->viewport()->repaint();
        if (dialog.View()->TopLine() == dialog.View()->verticalScrollBar()->maximum()) {
            dialog.Command(465); // Home
        }
    }
}
BENCHMARK(BM_ViewerPageDown)->Unit(benchmark::kMillisecond);

} // namespace
