// The message list of a 100,000-message conference: listing it, and one step of scrolling
// through it (the scroll and the repaint of both panes). A step must stay within a frame
// (16 ms).
#include "core/ReadingHost.h"
#include "core/UserMessages.h"
#include "reading/MessageListDialog.h"
#include "reading/MessageOrder.h"
#include "support/PacketBuilder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace zor;

constexpr int Messages = 100000;

// Answers the list's questions as the main window does.
class Owner : public QWidget, public ReadingHost {
public:
    Owner() : m_handle(RegisterPlainWindow(this)) { SetReadingHost(this); }
    ~Owner() override { SetReadingHost(nullptr); }
    Packet* QueryPacket() const override { return m_packet.get(); }
    int QuerySortOrder() const override { return OrderSubjectNumber; }

    WindowHandle m_handle;
    std::unique_ptr<Packet> m_packet =
        test::BuildPacket({{7, "Largest", test::NumberedMessages(Messages)}});
};

struct ShownList {
    Owner owner;
    MessageListDialog dialog{owner.m_handle};

    ShownList() {
        SelectConference(*owner.m_packet, FirstPacketConference);
        dialog.resize(900, 600);
        dialog.show();
        SendMsg(dialog.Handle(), UM_REFILLMESSAGES);
        QApplication::processEvents();
    }
    void Repaint() {
        for (QTreeView* pane : dialog.findChildren<QTreeView*>()) {
            pane->viewport()->repaint();
        }
    }
};

void BM_ListLargestConference(benchmark::State& state) {
    ShownList shown;
    for (auto _ : state) {
        SendMsg(shown.dialog.Handle(), UM_CLEARMESSAGES);
        SendMsg(shown.dialog.Handle(), UM_REFILLMESSAGES);
        shown.Repaint();
    }
}
BENCHMARK(BM_ListLargestConference)->Unit(benchmark::kMillisecond);

// A page down by the scroll bar, wrapping at the end.
void BM_ScrollPage(benchmark::State& state) {
    ShownList shown;
    QScrollBar* bar = shown.dialog.List()->LeadingPane()->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        shown.Repaint();
    }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond);

// The cursor one row down, as the Down key moves it, from the middle of the list.
void BM_CursorDown(benchmark::State& state) {
    ShownList shown;
    QTreeView* pane = shown.dialog.List()->LeadingPane();
    shown.dialog.List()->SelectRow(Messages / 2);
    for (auto _ : state) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(pane, &down);
        shown.Repaint();
    }
}
BENCHMARK(BM_CursorDown)->Unit(benchmark::kMillisecond);

} // namespace
