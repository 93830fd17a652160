// Typing into a reply of 2,000 lines with its spelling checked (en_US), against the same
// keystroke in the same reply with checking off, in the same run. Each iteration types one
// character of a sentence (with misspelt words and line breaks) into each pane, and a
// keystroke counts until the event loop is idle again, so the checking it queued is inside.
// The benchmark's time is the checked keystroke's. Counters: OffUs and CheckedUs (the mean
// keystroke), WorstCheckedMs (goal: under 2), Ratio = checked / off.
#include "compose/SpellHighlighter.h"
#include "compose/Spelling.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 2000;
const QString kTyped = QStringLiteral("Thanks for teh long reply, I recieved it today.\n");

QString LongReply() {
    QString text;
    for (int line = 0; line < kLines; ++line) {
        text += line % 3 == 0 ? QStringLiteral("SS> a quoted line with a mistaek in it %1\n")
                              : QStringLiteral("My own line number %1, with wrods to check.\n");
        text.replace(QStringLiteral("%1"), QString::number(line));
    }
    return text;
}

std::unique_ptr<zor::MarkedReplyPane> ShownPane(const QString& text) {
    auto pane = std::make_unique<zor::MarkedReplyPane>();
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->resize(800, 600);
    pane->setPlainText(text);
    pane->show();
    QTextCursor cursor = pane->textCursor();
    cursor.setPosition(int(text.size()) / 2);
    pane->setTextCursor(cursor);
    return pane;
}

void Idle(const zor::SpellHighlighter* spelling) {
    do {
        QCoreApplication::processEvents();
    } while (spelling != nullptr && spelling->IsChecking());
}

// One character typed, until all it set off is done.
double Type(QPlainTextEdit& pane, QChar c, const zor::SpellHighlighter* spelling) {
    const int key = c == u'\n' ? Qt::Key_Return : Qt::Key_unknown;
    const QString text = c == u'\n' ? QStringLiteral("\r") : QString(c);
    const Clock::time_point start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&pane, &press);
    QApplication::sendEvent(&pane, &release);
    Idle(spelling);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_KeystrokeInLongReply(benchmark::State& state) {
    std::shared_ptr<zor::SpellChecker> checker =
        zor::SpellChecker::Open(zor::SystemDictionaryFolder, "en_US", "/dev/null");
    if (!checker) {
        state.SkipWithError("install hunspell-en-us");
        return;
    }
    const QString text = LongReply();
    const auto off = ShownPane(text);
    const auto checked = ShownPane(text);
    auto* spelling = new zor::SpellHighlighter(checked->document(), checker);
    checked->SetSpelling(spelling);
    Idle(nullptr);
    Idle(spelling); // the first check of the whole reply
    double offTotal = 0, checkedTotal = 0, worst = 0;
    qsizetype next = 0;
    for (auto _ : state) {
        const QChar c = kTyped[next++ % kTyped.size()];
        offTotal += Type(*off, c, nullptr);
        const double took = Type(*checked, c, spelling);
        checkedTotal += took;
        worst = std::max(worst, took);
        state.SetIterationTime(took);
    }
    const double n = double(state.iterations());
    state.counters["OffUs"] = 1e6 * offTotal / n;
    state.counters["CheckedUs"] = 1e6 * checkedTotal / n;
    state.counters["WorstCheckedMs"] = 1e3 * worst;
    state.counters["Ratio"] = checkedTotal / offTotal;
}

BENCHMARK(BM_KeystrokeInLongReply)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
