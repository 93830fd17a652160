/*
 * Drives a MessageListDialog with window messages, clicks and key presses, and checks its rows,
 * its selection and what it reports to its owner. Apart from the test of stored appearance
 * options, a test gives the fixture's m_owner a packet, selects a conference, creates the dialog
 * and sends UM_REFILLMESSAGES, which lists whichever conference is current. The packet and the
 * dialog thus share the current conference and position, so these must be set before the refill.
 * Results come back through the list, the packet's current position and the messages, commands and
 * status texts m_owner records.
 */
#include "reading/MessageListDialog.h"

#include "core/RawSettings.h"
#include "core/Settings.h"
#include "reading/MessageOrder.h"
#include "support/ListDialogFixture.h"
#include "support/PacketBuilder.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>
#include <cmath>
#include <span>

using namespace zor;
using namespace zor::test;

// QObject has to stay the first base, because moc requires it under multiple inheritance.
class MessageListDialogTest : public QObject, public ListDialogFixture {
    Q_OBJECT

private:
    // The message list of the packet's first ordinary conference, filled and shown; null when
    // it does not show.
    std::unique_ptr<MessageListDialog> ShownMessageList(Packet& packet) {
        // The owner gets a plain pointer, so the caller must keep the packet alive. The tests
        // declare the packet before the dialog, so the dialog is destroyed first.
        m_owner->packet = &packet;
        if (SelectConference(packet, Ordinary) != 0) {
            return nullptr;
        }
        auto dialog = Create<MessageListDialog>();
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) {
            return nullptr;
        }
        Drain();
        return dialog;
    }

private slots:
    // Qt Test runs this once before the tests, and init() and cleanup() around each of them.
    // Private slots are run as tests, which is why the helper above is declared outside this
    // section.
    void initTestCase() { InstallQtMessageBackend(); }
    void init() { StartTest(); }
    void cleanup() { EndTest(); }

    void RefillListsTheCurrentConference() {
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/VISION3");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        m_owner->packet = packet.get();
        // Sorting comes before the selection, so position 1 below counts in the sorted order.
        SortMessages(*packet, OrderSubjectNumber, nullptr);
        int conference = Ordinary;
        // Position 1 is selected below, so the conference needs at least two messages; the sample
        // packet must contain such a conference.
        while (packet->m_conferences[std::size_t(conference)].m_index.size() < 2) {
            ++conference;
        }
        QCOMPARE(SelectConference(*packet, conference), 0);
        QCOMPARE(SelectMessage(*packet, 1), 0);
        auto dialog = Create<MessageListDialog>();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Messages"));

        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        const ListView& list = *dialog->List();
        const std::size_t count = packet->m_conferences[std::size_t(conference)].m_index.size();
        QCOMPARE(list.CountRows(), int(count));
        for (int row = 0; row < list.CountRows(); ++row) {
            const MessageHeader* header = nullptr;
            QCOMPARE(GetHeader(*packet, conference, row, header), 0);
            // This compares pointers, not contents: the list has to hand out the packet's own
            // headers, in the packet's order.
            QCOMPARE(list.Messages()->HeaderAt(row), header);
        }
        QCOMPARE(m_owner->statusTexts,
                 (std::vector<std::string>{"Adding...", "Merging...", "Done!"}));
        QCOMPARE(m_owner->Count(UM_SHOWMESSAGE), 1);
        // Row 1 is the position selected before the dialog existed, so a refill takes over the
        // current message instead of starting at the top.
        QCOMPARE(list.SelectedRowIndex(), 1);
        QCOMPARE(dialog->ShownConference(), conference);
    }

    void SameConferenceIsNotListedAgain() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(4)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        auto dialog = Create<MessageListDialog>();
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        Drain();
        // Without a current message the first one becomes current and selected.
        QCOMPARE(packet->m_currentPosition, 0);
        QCOMPARE(dialog->List()->SelectedRowIndex(), 0);

        m_owner->statusTexts.clear();
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        // A listing run leaves three status texts, so none at all shows that the refill skipped
        // the work, while the four rows stay.
        QVERIFY(m_owner->statusTexts.empty());
        QCOMPARE(dialog->List()->CountRows(), 4);

        // A new sort order clears the list first; then it is listed again.
        SendMsg(dialog->Handle(), UM_CLEARMESSAGES);
        QCOMPARE(dialog->List()->CountRows(), 0);
        // -1 stands for no conference shown. Without the clear, the refill below would be skipped
        // as a repeat.
        QCOMPARE(dialog->ShownConference(), -1);
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        QCOMPARE(dialog->List()->CountRows(), 4);
        // The texts were last cleared before the skipped refill, so the three counted here come
        // from this second listing alone.
        QCOMPARE(m_owner->statusTexts.size(), std::size_t{3});
    }

    void GotoSelectsTheMessageAndHides() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(6)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        auto dialog = Create<MessageListDialog>();
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        dialog->show();
        Drain();
        // The refill itself reports a shown message; dropping it here lets the count below cover
        // only the click.
        m_owner->received.clear();

        QCOMPARE(dialog->List()->SelectRow(3), 1);
        Click(dialog.get(), 230);
        Drain();
        QCOMPARE(packet->m_currentPosition, 3);
        QCOMPARE(m_owner->Count(UM_SHOWMESSAGE), 1);
        QVERIFY(dialog->isHidden());
    }

    void KeepDialogOpenFollowsTheReadingPosition() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(6)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        auto dialog = Create<MessageListDialog>();
        // With this box checked, choosing a message leaves the dialog visible, whereas the test
        // above expects it to hide.
        Control<QCheckBox>(dialog.get(), 231)->setChecked(true);
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

        dialog->List()->SelectRow(2);
        dialog->List()->LeadingPane()->setFocus();
        QTest::keyClick(dialog->List()->LeadingPane(), Qt::Key_Return);
        Drain();
        QCOMPARE(packet->m_currentPosition, 2);
        QVERIFY(dialog->isVisible());

        // The reader moves on; the list follows.
        QCOMPARE(SelectMessage(*packet, 5), 0);
        // SelectMessage() changes only the packet's position. The dialog learns of it through this
        // message, so it has to be sent afterwards.
        SendMsg(dialog->Handle(), UM_SELECTCURRENTMESSAGE);
        QCOMPARE(dialog->List()->SelectedRowIndex(), 5);

        // Both options are read after the dialog is gone, so they must be stored by its
        // destruction at the latest. The fallback of 0 makes a missing split bar value fail the
        // check.
        dialog.reset();
        QVERIFY(IsToggleSet(Toggle::KeepMessageListOpen));
        QVERIFY(QueryIntOption("MsgDlg VBar", 0) > 0);
    }

    // Maximized, the names and the subject get the room; made small again, the right pane
    // keeps its share, so Msg# and Date stay in sight.
    void MessageListGivesFromAndSubjectTheRoomAndTheSplitBarKeepsItsShare() {
        const auto packet = BuildPacket({{7, "General", NumberedMessages(3)}});
        const auto dialog = ShownMessageList(*packet);
        QVERIFY(dialog);
        const ListView& list = *dialog->List();
        const QTreeView* right = PaneShowing(list, int(MessageColumn::Date));
        // The columns are spread over two panes, so the pane showing the column is looked up
        // first. Within its header, the section index is the column's own number.
        const auto column = [&](MessageColumn c) {
            return PaneShowing(list, int(c))->header()->sectionSize(int(c));
        };
        const int from = column(MessageColumn::From);
        const int to = column(MessageColumn::To);
        const int subject = column(MessageColumn::Subject);
        const int conference = column(MessageColumn::Conference);

        const QSize size = dialog->size();
        dialog->resize(size + QSize(600, 0));
        Drain();
        // Of the 600 added pixels, From and Subject must each gain more than 100, To gains none,
        // and Conference gains less than Subject.
        QVERIFY(column(MessageColumn::From) > from + 100);
        QVERIFY(column(MessageColumn::Subject) > subject + 100);
        QCOMPARE(column(MessageColumn::To), to);
        QVERIFY(column(MessageColumn::Conference) - conference <
                column(MessageColumn::Subject) - subject);

        // The user drags the bar; the dialog shrinks back: the share, not the pixels, stays.
        QSplitter* splitter = dialog->findChild<QSplitter*>();
        QVERIFY(splitter);
        // The target is worked out before the drag, 80 pixels left of the present bar. The press
        // lands in the middle of the handle but the move is measured from its left edge, so the
        // bar can end up half a handle's width off, which the tolerance of 2 pixels has to cover.
        const int bar = list.SplitBarPosition() - 80;
        QTest::mousePress(splitter->handle(1), Qt::LeftButton);
        QTest::mouseMove(splitter->handle(1), QPoint(-80, splitter->handle(1)->height() / 2));
        QTest::mouseRelease(splitter->handle(1), Qt::LeftButton, Qt::NoModifier,
                            QPoint(-80, splitter->handle(1)->height() / 2));
        Drain();
        QVERIFY(std::abs(list.SplitBarPosition() - bar) <= 2);
        // For example, a bar at 400 in a splitter 1000 wide has a share of 0.4; shrunk to 500, the
        // bar must stand within 10 pixels of 200.
        const double share = double(bar) / double(splitter->width());
        dialog->resize(size);
        Drain();
        QVERIFY(std::abs(double(list.SplitBarPosition()) / splitter->width() - share) < 0.02);
        int shown = 0;
        for (const MessageColumn c :
             {MessageColumn::Conference, MessageColumn::Number, MessageColumn::Date}) {
            shown += column(c);
        }
        // The three widths together must fit the viewport of the pane holding Date, so nothing is
        // scrolled out of view.
        QVERIFY2(shown <= right->viewport()->width(), "Msg# and Date in sight");
    }

    // Clicking a title sorts as the matching Sort Options item, and the title shows the mark.
    void ClickedColumnTitleSortsByItAndIsMarked() {
        const auto packet = BuildPacket({{7, "General", NumberedMessages(3)}});
        const auto dialog = ShownMessageList(*packet);
        QVERIFY(dialog);
        const ListView& list = *dialog->List();
        // Each order value serves twice: as the command expected from the click and as the sort
        // order then set on the owner.
        const struct {
            MessageColumn column;
            int order;
        } titles[] = {{MessageColumn::From, OrderFrom},
                      {MessageColumn::Date, OrderDate},
                      {MessageColumn::Subject, OrderSubject},
                      {MessageColumn::Number, OrderNumber}};
        for (const auto& [column, order] : titles) {
            QHeaderView* header = PaneShowing(list, int(column))->header();
            const int x =
                header->sectionViewportPosition(int(column)) + header->sectionSize(int(column)) / 2;
            // Forgets the previous title's command, so the check below can only see this click.
            m_owner->Clear();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(x, header->height() / 2));
            Drain();
            QCOMPARE(m_owner->LastCommand(), order);
            // The owner re-sorts and has the list filled again in the new order.
            m_owner->sortOrder = order;
            // The conference is unchanged, so without this clear the refill would do nothing.
            SendMsg(dialog->Handle(), UM_CLEARMESSAGES);
            SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
            QVERIFY(header->isSortIndicatorShown());
            QCOMPARE(header->sortIndicatorSection(), int(column));
        }
        // A title without a Sort Options item sorts nothing.
        QHeaderView* header = PaneShowing(list, int(MessageColumn::Time))->header();
        m_owner->Clear();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(int(MessageColumn::Time)) + 4,
                                 header->height() / 2));
        Drain();
        QCOMPARE(m_owner->LastCommand(), 0);
    }

    void ListAppearanceAndSplitBarAreRestored() {
        // The options are written before the dialog is created, so that it can pick them up. The
        // leading 14 of the font text is expected back as the point size.
        WriteIntOption("MsgDlg BkGnd", 0x123456);
        const std::string font = "14.Helv Bold";
        WriteDataOption("MsgDlg Font",
                        std::span(reinterpret_cast<const std::uint8_t*>(font.data()), font.size()));
        WriteIntOption("MsgDlg VBar", 250);
        auto dialog = Create<MessageListDialog>();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QWidget* viewport = dialog->List()->LeadingPane()->viewport();
        // rgb() carries alpha in its top byte, which the mask removes. The stored number reads as
        // 0xRRGGBB: red 0x12, green 0x34, blue 0x56.
        QCOMPARE(viewport->palette().color(QPalette::Base).rgb() & 0xFFFFFFu, 0x123456u);
        QCOMPARE(viewport->font().pointSize(), 14);
        QCOMPARE(dialog->List()->SplitBarPosition(), 250);
    }

    void HundredThousandMessagesListAtOnce() {
        auto packet = BuildPacket({{7, "Huge", NumberedMessages(100000)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        // Positions count from 0, so this is the last but one of 100000 messages.
        QCOMPARE(SelectMessage(*packet, 99998), 0);
        auto dialog = Create<MessageListDialog>();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        Drain();
        QCOMPARE(dialog->List()->CountRows(), 100000);
        QCOMPARE(dialog->List()->SelectedRowIndex(), 99998);
        QTreeView* pane = dialog->List()->LeadingPane();
        const QModelIndex selected = pane->model()->index(99998, 0);
        // A selected row may still lie outside the view; the overlap with the viewport proves that
        // the list scrolled to it.
        QVERIFY(pane->visualRect(selected).intersects(pane->viewport()->rect()));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so moc's output has to be included here,
// after the class.
QTEST_MAIN(MessageListDialogTest)
#include "MessageListDialogTest.moc"
