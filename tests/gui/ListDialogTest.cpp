#include "ui/ListDialog.h"

#include "find/FoundListDialog.h"
#include "reading/BookmarkDialog.h"
#include "reading/ConferenceListDialog.h"
#include "support/LayoutChecks.h"
#include "support/ListDialogFixture.h"
#include "support/PacketBuilder.h"
#include "support/ToolTips.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <tuple>

using namespace zor;
using namespace zor::test;

namespace {

// The list dialog behind a dialog made by ShowFilled.
ListDialog& ListOf(QDialog& dialog) {
    return static_cast<ListDialog&>(dialog);
}

// Input goes in through the window, as the platform delivers it: it reaches the control that
// lies on top at the point.
QPoint InWindow(const QWidget* widget, QPoint at) {
    return widget->mapTo(widget->window(), at);
}

void ClickAt(const QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, keys, InWindow(widget, at));
}

void DoubleClickAt(const QWidget* widget, QPoint at) {
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {}, InWindow(widget, at));
}

// One notch of the wheel towards the user, to the control on top at the point.
void WheelAt(const QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    const QPoint point = InWindow(widget, at);
    QWidget* target = window->childAt(point);
    QVERIFY(target != nullptr);
    QWheelEvent wheel(target->mapFrom(window, point), window->mapToGlobal(point), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// The centre of a row's cell, in the viewport of the pane that shows it.
std::pair<const QWidget*, QPoint> CellCentre(const ListView& list, int row, int column) {
    const QTreeView* pane = PaneShowing(list, column);
    return {pane->viewport(), pane->visualRect(pane->model()->index(row, column)).center()};
}

// A tool-tip request at a row's cell.
void AskTipAt(const ListView& list, int row, int column) {
    const auto [viewport, at] = CellCentre(list, row, column);
    test::AskTipAt(const_cast<QWidget*>(viewport), at);
}

// The shown vertical scroll bar of the list (the panes scroll together).
QScrollBar* ShownScrollBar(const ListView& list) {
    for (const QTreeView* pane : list.findChildren<QTreeView*>()) {
        if (pane->verticalScrollBar()->isVisible()) {
            return pane->verticalScrollBar();
        }
    }
    return nullptr;
}

constexpr const char* LongName = "DOVE-Net Synchronet Programming Discussion";

} // namespace

class ListDialogTest : public QObject, public ListDialogFixture {
    Q_OBJECT

private:
    // A shown dialog of `kind` with its list filled from the packet: the conferences, the
    // messages of the first ordinary conference, or a bookmark or found row for the message
    // at position i of conference Ordinary + i.
    std::unique_ptr<QDialog> ShowFilled(const QString& kind, Packet& packet) {
        m_owner->packet = &packet;
        std::unique_ptr<QDialog> dialog;
        if (kind == QStringLiteral("ConferenceList")) {
            dialog = Create<ConferenceListDialog>();
            SendMsg(ListOf(*dialog).Handle(), UM_FILLCONFERENCES);
        } else if (kind == QStringLiteral("MessageList")) {
            SelectConference(packet, Ordinary);
            dialog = Create<MessageListDialog>();
            SendMsg(ListOf(*dialog).Handle(), UM_REFILLMESSAGES);
        } else {
            if (kind == QStringLiteral("BookmarkList")) {
                dialog = Create<BookmarkDialog>();
            } else {
                dialog = Create<FoundListDialog>();
            }
            const int count = int(packet.m_conferences.size()) - Ordinary;
            auto batch = AllocateRows<MessageRow>(std::size_t(count));
            for (int i = 0; i < count; ++i) {
                FillMessageRow(*batch, Ordinary + i, i, 0);
            }
            ListOf(*dialog).List()->Messages()->InsertRows(packet, *batch);
        }
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) {
            return nullptr;
        }
        Drain();
        return dialog;
    }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }
    void init() { StartTest(); }
    void cleanup() { EndTest(); }

    void RowsAnswerTheMouse_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"ConferenceList", "MessageList", "BookmarkList", "FoundList"}) {
            QTest::newRow(kind) << QString::fromLatin1(kind);
        }
    }

    // A click selects, a double click goes to the row; the wheel, the scroll bar and the
    // column titles work over the list.
    void RowsAnswerTheMouse() {
        QFETCH(QString, kind);
        std::vector<TestConference> conferences;
        for (int i = 0; i < 40; ++i) {
            conferences.push_back(
                {std::uint16_t(10 + i), "Conference " + std::to_string(i), NumberedMessages(40)});
        }
        auto packet = BuildPacket(conferences);
        const auto dialog = ShowFilled(kind, *packet);
        QVERIFY(dialog);
        const ListView& list = *ListOf(*dialog).List();
        QCOMPARE(list.CountRows(), 40);
        const bool messages = list.Messages() != nullptr;
        const int textColumn = messages ? int(MessageColumn::From) : int(ConferenceColumn::Name);

        auto [viewport, at] = CellCentre(list, 2, textColumn);
        ClickAt(viewport, at);
        QCOMPARE(list.SelectedRowIndex(), 2);
        if (messages) { // the pane right of the split bar shares the rows
            std::tie(viewport, at) = CellCentre(list, 3, int(MessageColumn::Date));
            ClickAt(viewport, at);
            QCOMPARE(list.SelectedRowIndex(), 3);
        }

        // The right edge of a column title drags the column wider.
        QHeaderView* titles = list.LeadingPane()->header();
        const int before = titles->sectionSize(textColumn);
        const QPoint edge(titles->sectionViewportPosition(textColumn) + before - 1,
                          titles->height() / 2);
        QWindow* window = dialog->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, InWindow(titles->viewport(), edge));
        QTest::mouseMove(window, InWindow(titles->viewport(), edge + QPoint(30, 0)));
        QTest::mouseRelease(window, Qt::LeftButton, {},
                            InWindow(titles->viewport(), edge + QPoint(30, 0)));
        QCOMPARE(titles->sectionSize(textColumn), before + 30);

        QScrollBar* bar = ShownScrollBar(list);
        QVERIFY(bar != nullptr && bar->maximum() > 0);
        WheelAt(viewport, at);
        QVERIFY(bar->value() > 0);
        bar->setValue(0);
        ClickAt(bar, {bar->width() / 2, bar->height() * 3 / 4}); // below the slider: a page
        QVERIFY(bar->value() > 0);
        bar->setValue(0);

        std::tie(viewport, at) = CellCentre(list, 1, textColumn);
        DoubleClickAt(viewport, at);
        Drain();
        QCOMPARE(list.SelectedRowIndex(), 1);
        if (messages) {
            const MessageRow* row = list.SelectedRow();
            QCOMPARE(int(packet->m_currentConference), row->conference);
            QCOMPARE(packet->m_currentPosition, row->position);
        } else {
            QCOMPARE(int(packet->m_currentConference), list.SelectedConference());
        }
        QVERIFY(dialog->isHidden());
    }

    void NameColumnsTakeTheRoomTheDialogGains_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("characters"); // its designed width
        QTest::newRow("conferences") << "ConferenceList" << int(ConferenceColumn::Name) << 28;
        QTest::newRow("messages") << "MessageList" << int(MessageColumn::Conference) << 18;
        QTest::newRow("bookmarks") << "BookmarkList" << int(MessageColumn::Conference) << 18;
    }

    // Three conferences of one network read alike up to where a narrow column cuts them.
    void NameColumnsTakeTheRoomTheDialogGains() {
        QFETCH(QString, kind);
        QFETCH(int, column);
        QFETCH(int, characters);
        std::vector<TestConference> conferences;
        for (const char* last : {" A", " B", " C"}) {
            conferences.push_back({std::uint16_t(conferences.size() + 1),
                                   LongName + std::string(last), NumberedMessages(3)});
        }
        auto packet = BuildPacket(conferences);
        const auto dialog = ShowFilled(kind, *packet);
        QVERIFY(dialog);
        const ListView& list = *ListOf(*dialog).List();
        const QString name = QString::fromLatin1(LongName) + QStringLiteral(" A");
        const QTreeView* pane = PaneShowing(list, column);
        const auto width = [pane, column] { return pane->header()->sectionSize(column); };
        const int designed = width();
        const int needed = list.fontMetrics().horizontalAdvance(name);
        QVERIFY2(needed > designed, "the test cuts the name");
        AskTipAt(list, 0, column);
        QCOMPARE(ShownTip(), name);

        // Wider: the name column takes the room, and the columns fill the pane (a split list's
        // right pane gets its share of the room).
        const QSize size = dialog->size();
        dialog->resize(size + QSize(3 * needed, 0));
        Drain();
        QVERIFY(width() > needed);
        int shown = 0;
        for (int c = 0; c < pane->header()->count(); ++c) {
            shown += pane->isColumnHidden(c) ? 0 : pane->header()->sectionSize(c);
        }
        QCOMPARE(shown, pane->viewport()->width());
        AskTipAt(list, 0, column); // a name shown whole has no tip
        QTRY_VERIFY(!QToolTip::isVisible());

        // Back, and narrower still: never narrower than designed; the list scrolls sideways.
        dialog->resize(size);
        Drain();
        QCOMPARE(width(), designed);
        dialog->resize(dialog->minimumSize());
        Drain();
        QVERIFY(width() >= characters * list.fontMetrics().averageCharWidth());
    }

    void ListDialogsFitTheirFontAndArePictured_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("kind");
        for (const int points : {0, 16}) {
            for (const char* kind : {"ConferenceList", "MessageList", "BookmarkList"}) {
                QTest::addRow("%s %dpt", kind, points) << points << QString::fromLatin1(kind);
            }
        }
    }

    void ListDialogsFitTheirFontAndArePictured() {
        QFETCH(int, points);
        QFETCH(QString, kind);
        const test::FontPoints font(points);
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/VISION3");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        m_owner->packet = packet.get();
        int conference = Ordinary;
        while (SelectConference(*packet, conference) != 0) {
            QVERIFY(++conference < int(packet->m_conferences.size()));
        }
        std::unique_ptr<QDialog> dialog;
        if (kind == QStringLiteral("ConferenceList")) {
            auto list = Create<ConferenceListDialog>();
            SendMsg(list->Handle(), UM_FILLCONFERENCES);
            dialog = std::move(list);
        } else if (kind == QStringLiteral("MessageList")) {
            auto list = Create<MessageListDialog>();
            SendMsg(list->Handle(), UM_REFILLMESSAGES);
            dialog = std::move(list);
        } else {
            auto list = Create<BookmarkDialog>();
            SendMsg(list->Handle(), UM_ADDBOOKMARK, BookmarkDialog::BookmarkValue(conference, 0));
            dialog = std::move(list);
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        Drain();
        test::CheckFitsScreen(dialog.get());
        test::CheckControlsFit(dialog.get());
        test::SavePicture(*dialog, kind, points);
        dialog->resize(dialog->size() + QSize(120, 80));
        Drain();
        test::CheckControlsFit(dialog.get());
        dialog->resize(dialog->minimumSize());
        Drain();
        test::CheckControlsFit(dialog.get());
    }
};

QTEST_MAIN(ListDialogTest)
#include "ListDialogTest.moc"
