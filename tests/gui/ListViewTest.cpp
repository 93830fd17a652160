/*
 * Checks the list widget over the models: which row is selected, when it scrolls, how message rows
 * are split over two panes and how typing finds a row. SetupListView has to come first, since it
 * decides which model the list has; rows then go in through that model, and the list selects one
 * by itself. Tests that depend on visible rows wait until the window is exposed, because the
 * layout is not final before that. SelectRow answers 1 when it did something and 0 when it
 * refused.
 */
#include "ui/ListView.h"

#include "reading/MessageOrder.h"
#include "support/PacketBuilder.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>
#include <memory>

using namespace zor;
using namespace zor::test;

namespace {

constexpr int Ordinary = FirstPacketConference;
// Far more rows than a window 300 pixels high can show, so reaching a distant one has to scroll.
constexpr int Rows = 200;

// A shown message list of 200 rows.
struct ShownList {
    // Declared before the list and so destroyed after it: the rows are drawn from this packet.
    std::unique_ptr<Packet> packet = BuildPacket({{7, "General", NumberedMessages(Rows)}});
    ListView list;

    explicit ShownList(int splitBar = 0, int selectBeforeShown = -1) {
        list.resize(900, 300);
        list.SetupListView(ListKind::Messages, splitBar);
        auto batch = AllocateRows<MessageRow>(Rows);
        for (std::int32_t position = 0; position < Rows; ++position) {
            FillMessageRow(*batch, Ordinary, position, OrderSubject);
        }
        list.Messages()->InsertRows(*packet, *batch);
        // The default -1 selects nothing new, it only brings the selected row into view. Another
        // value scrolls before the window has its layout.
        list.SelectRow(selectBeforeShown);
        list.show();
    }

    QTreeView* Pane() const { return list.LeadingPane(); }
    // The point lies just inside the viewport, below the column header, so it hits the topmost
    // visible row.
    int TopRow() const { return Pane()->indexAt(QPoint(2, 2)).row(); }
    int ScrollValue() const { return Pane()->verticalScrollBar()->value(); }
};

} // namespace

class ListViewTest : public QObject {
    Q_OBJECT

private slots:
    void SelectRowRefusesMissingAndAlreadySelectedRows() {
        ShownList shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.list));
        QCOMPARE(shown.list.SelectedRowIndex(), 0); // a filled list always has one
        QCOMPARE(shown.list.SelectRow(5), 1);
        QCOMPARE(shown.list.SelectedRowIndex(), 5);
        QCOMPARE(shown.list.SelectedRow()->position, 5);
        QCOMPARE(shown.Pane()->currentIndex().row(), 5);

        // Rows is one past the last index. The other bad value is -2, since -1 has a meaning of
        // its own.
        QCOMPARE(shown.list.SelectRow(Rows), 0);
        QCOMPARE(shown.list.SelectRow(-2), 0);
        QCOMPARE(shown.list.SelectedRowIndex(), 5);

        // Selecting the row that is already selected leaves the user's scrolling alone, in
        // contrast to SelectRow(-1).
        shown.Pane()->verticalScrollBar()->setValue(40);
        QCOMPARE(shown.list.SelectRow(5), 0);
        QCOMPARE(shown.ScrollValue(), 40);
    }

    void FilledListAlwaysHasASelectedRow() {
        auto packet =
            BuildPacket({{7, "General", NumberedMessages(3)}, {8, "Other", NumberedMessages(3)}});
        ListView list;
        list.resize(900, 300);
        list.SetupListView(ListKind::Messages, 0);
        QCOMPARE(list.SelectedRowIndex(), -1); // nothing to select
        auto batch = AllocateRows<MessageRow>(6);
        // The two conferences alternate: rows 0, 2 and 4 belong to the first, rows 1, 3 and 5 to
        // the second.
        for (std::int32_t position = 0; position < 3; ++position) {
            FillMessageRow(*batch, Ordinary, position, OrderSubject);
            FillMessageRow(*batch, Ordinary + 1, position, OrderSubject);
        }
        list.Messages()->InsertRows(*packet, *batch);
        QCOMPARE(list.SelectedRowIndex(), 0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        // Ctrl and a click on the selected row would leave none selected.
        QTreeView* pane = list.LeadingPane();
        list.SelectRow(3);
        // The click goes to the native window, so it takes the path of a real one; the point is
        // mapped from the pane's viewport to the list for that.
        const QPoint row = pane->visualRect(pane->model()->index(3, 1)).center();
        QTest::mouseClick(list.windowHandle(), Qt::LeftButton, Qt::ControlModifier,
                          pane->viewport()->mapTo(&list, row));
        QCOMPARE(list.SelectedRowIndex(), 3);

        // Rows of the selected row's conference go: one of those left is selected.
        list.Messages()->RemoveConferenceRows(Ordinary + 1);
        QCOMPARE(list.CountRows(), 3);
        QVERIFY(list.SelectedRow() != nullptr);
        QCOMPARE(list.SelectedRow()->conference, Ordinary);
        list.Messages()->RemoveAllRows();
        QCOMPARE(list.SelectedRowIndex(), -1);
    }

    void RowOutsideTheViewScrollsToTheTop() {
        ShownList shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.list));
        QCOMPARE(shown.list.SelectRow(150), 1);
        QCOMPARE(shown.TopRow(), 150);

        // A visible row is selected without scrolling.
        QCOMPARE(shown.list.SelectRow(152), 1);
        QCOMPARE(shown.TopRow(), 150);

        // -1 brings the selected row back into view.
        shown.Pane()->scrollToTop();
        // The row is still selected but scrolled out of sight; this call counts as done although
        // the selection stays the same.
        QCOMPARE(shown.list.SelectRow(-1), 1);
        QCOMPARE(shown.TopRow(), 152);
        QCOMPARE(shown.list.SelectedRowIndex(), 152);
    }

    void SelectAdjacentRowStopsAtBothEnds() {
        ShownList shown;
        QCOMPARE(shown.list.SelectAdjacentRow(-1), 0);
        QCOMPARE(shown.list.SelectedRowIndex(), 0);
        QCOMPARE(shown.list.SelectAdjacentRow(1), 1);
        QCOMPARE(shown.list.SelectedRowIndex(), 1);

        shown.list.SelectRow(Rows - 1);
        QCOMPARE(shown.list.SelectAdjacentRow(1), 0);
        // Only the sign of the step counts: from row 199, -3 leads to 198 and not to 196.
        QCOMPARE(shown.list.SelectAdjacentRow(-3), 1);
        QCOMPARE(shown.list.SelectedRowIndex(), Rows - 2);
    }

    void RedrawSelectedRowReportsThatRow() {
        ShownList shown;
        shown.list.SelectRow(7);
        QSignalSpy changed(shown.list.Messages(), &QAbstractItemModel::dataChanged);
        shown.list.RedrawSelectedRow();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 7);
        // The change reaches to the last column, so it covers the cells of both panes.
        QCOMPARE(changed[0][1].toModelIndex().column(), MessageColumnCount - 1);
    }

    void MessageRowsSplitAfterTheSubject() {
        ShownList shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.list));
        const QList<QTreeView*> panes = shown.list.findChildren<QTreeView*>();
        QCOMPARE(panes.size(), 2);
        QTreeView* leading = shown.list.LeadingPane();
        // The order in which the children are found is not relied on; the trailing pane is the one
        // that is not the leading one.
        QTreeView* trailing = panes[0] == leading ? panes[1] : panes[0];
        for (int column = 0; column < MessageColumnCount; ++column) {
            // Both panes have all the columns and hide opposite halves, so each column is visible
            // in exactly one of them.
            const bool left = column <= int(MessageColumn::Subject);
            QCOMPARE(leading->isColumnHidden(column), !left);
            QCOMPARE(trailing->isColumnHidden(column), left);
        }
        // One selection and one vertical position for both panes.
        QCOMPARE(trailing->selectionModel(), leading->selectionModel());
        trailing->verticalScrollBar()->setValue(30);
        QCOMPARE(leading->verticalScrollBar()->value(), 30);
        shown.list.SelectRow(120);
        QCOMPARE(trailing->verticalScrollBar()->value(), leading->verticalScrollBar()->value());
        QCOMPARE(trailing->indexAt(QPoint(2, 2)).row(), 120);

        // Without a saved position the bar stands at 75 average characters.
        QCOMPARE(shown.list.SplitBarPosition(), 75 * shown.list.fontMetrics().averageCharWidth());
    }

    void PanesAgreeWhenScrolledBeforeShown() {
        // Row 150 is selected while the list is hidden. Once shown, both panes must start at it,
        // or the two halves of a row would stand at different heights.
        ShownList shown(0, 150);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.list));
        for (const QTreeView* pane : shown.list.findChildren<QTreeView*>()) {
            QCOMPARE(pane->indexAt(QPoint(2, 2)).row(), 150);
        }
    }

    void SavedSplitBarPositionIsUsed() {
        // A position other than 0 is taken as it is, in pixels; 0 means that none was saved.
        ShownList shown(321);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.list));
        QCOMPARE(shown.list.SplitBarPosition(), 321);
    }

    void TypingJumpsToTheRowWhoseKeyStartsSo() {
        auto packet = BuildPacket(
            {{7, "General", {{"Apples", "1"}, {"RE: Bananas", "2"}, {"Cherries", "3"}}}});
        ListView list;
        list.SetupListView(ListKind::Messages, 0);
        auto batch = AllocateRows<MessageRow>(3);
        for (std::int32_t position = 0; position < 3; ++position) {
            FillMessageRow(*batch, Ordinary, position, OrderSubject);
        }
        list.Messages()->InsertRows(*packet, *batch);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.SelectRow(0);
        // The two keys form one search text. "ba" finds "RE: Bananas" because the key leaves out
        // the reply prefix.
        QTest::keyClicks(list.LeadingPane(), QStringLiteral("ba"));
        QCOMPARE(list.SelectedRowIndex(), 1);
    }

    void ConferenceRowsAreNotSplit() {
        ListView list;
        QCOMPARE(list.SetupListView(ListKind::Conferences, 0), 0);
        // Without a second pane there is no bar, hence -1. The list has only the model of its
        // kind, so Messages() is null.
        QCOMPARE(list.SplitBarPosition(), -1);
        QCOMPARE(list.findChildren<QTreeView*>().size(), 1);
        QVERIFY(list.Conferences());
        QVERIFY(!list.Messages());
        QCOMPARE(list.SelectedConference(), -1);
        QCOMPARE(list.LeadingPane()->header()->count(), ConferenceColumnCount);
    }
};

QTEST_MAIN(ListViewTest)
#include "ListViewTest.moc"
