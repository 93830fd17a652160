#include "core/RawSettings.h"
#include "core/ReadingHost.h"
#include "core/Settings.h"
#include "core/StatusText.h"
#include "core/UserMessages.h"
#include "find/FoundListDialog.h"
#include "logic/PacketTestSupport.h"
#include "reading/BookmarkDialog.h"
#include "reading/ConferenceListDialog.h"
#include "reading/MainWindow.h"
#include "reading/MessageListDialog.h"
#include "reading/MessageOrder.h"
#include "support/LayoutChecks.h"
#include "support/PacketBuilder.h"
#include "support/ToolTips.h"
#include "ui/DialogUtil.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace zor;
using namespace zor::test;

namespace {

// Index of the first conference a test passes to BuildPacket. Two conferences stand before it, so
// conferences numbered 7, 8 and 9 get the indices 2, 3 and 4.
constexpr int Ordinary = FirstPacketConference;

// Stands in for the main window: answers the packet and sort order queries, records what
// the dialogs send, and answers UM_SHOWMESSAGE as the main window does (the message list is
// told to select the current message).
class StandInOwner : public QWidget, public MessageWindow, public ReadingHost {
public:
    // Registers the object both as the widget and as the receiver of messages; the resulting
    // handle is what Create passes to the dialogs as their owner.
    StandInOwner() : m_handle(RegisterWindow(this, this)) { SetReadingHost(this); }
    // The reading host is set globally, so it is taken back here; otherwise it would point to a
    // destroyed owner between two tests.
    ~StandInOwner() override { SetReadingHost(nullptr); }

    // Not owned, and null until the test sets it. The packet has to live as long as a dialog may
    // still ask for it.
    Packet* QueryPacket() const override { return packet; }
    int QuerySortOrder() const override { return sortOrder; }

    // Sorts incoming messages into the lists the tests compare. The result is 0 for any message,
    // so a dialog can't learn anything from the return value.
    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam) override {
        switch (msg) {
        case WM_COMMAND:
            // The command number is in the low half of the first parameter; the tests compare it
            // with a sort order value.
            commands.push_back(int(LowWord(mp1)));
            break;
        case UM_STATUSTEXT:
            statusTexts.emplace_back(TakeStatusText(mp1).m_utf8);
            break;
        case UM_SHOWMESSAGE:
            // The target is the message list made last by Create. It stays null in a test that
            // creates another kind of dialog, such as the one that goes to a bookmark.
            PostMsg(messageList, UM_SELECTCURRENTMESSAGE);
            break;
        default:
            break;
        }
        // The cases above break instead of returning, so the messages they handle are recorded
        // here too and Count can find them.
        received.push_back(msg);
        return 0;
    }

    // Gives 0 when no command came since Clear, which is how a test shows that a click on a title
    // sent nothing.
    int LastCommand() const { return commands.empty() ? 0 : commands.back(); }
    // Empties the commands alone; received and statusTexts go on growing until a test clears them
    // itself.
    void Clear() { commands.clear(); }

    // Counts since received was last cleared. Tests clear it after the fill when they want the
    // count for a single action.
    int Count(std::uint32_t msg) const {
        return int(std::count(received.begin(), received.end(), msg));
    }

    WindowHandle m_handle;
    Packet* packet = nullptr;
    // Must agree with the order a test wants shown: the test for column titles sets it before each
    // refill, so that the header marks the matching column.
    int sortOrder = OrderSubjectNumber;
    std::vector<int> commands;
    // Set by Create and not reset when the dialog is destroyed, so it is valid just while that
    // dialog lives.
    WindowHandle messageList = nullptr;
    std::vector<std::uint32_t> received;
    std::vector<std::string> statusTexts;
};

// Runs queued events in three passes, because a handler can queue further work: UM_SHOWMESSAGE,
// for one, makes the owner post another message. It doesn't wait for events still to come, so
// tests that depend on the window system use qWaitForWindowExposed as well.
void Drain() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

// Gives null both when the dialog has no control with this id and when the control is not a T, so
// a wrong type shows up as a missing control.
template <class T = QWidget> T* Control(const QWidget* dialog, int id) {
    return qobject_cast<T*>(FindControl(dialog, id));
}

// Presses the button in code, which works on a hidden dialog as well. A failing QVERIFY leaves
// this helper but not the calling test, which is marked failed and runs on.
void Click(const QWidget* dialog, int id) {
    QAbstractButton* button = Control<QAbstractButton>(dialog, id);
    QVERIFY(button);
    button->click();
}

// Collects the packet indices of the conferences in row order, so a comparison checks the order as
// well as the content. The indices are not the conference numbers shown to the user.
std::vector<int> ListedConferences(const ListView& list) {
    std::vector<int> conferences;
    for (int row = 0; row < list.CountRows(); ++row) {
        conferences.push_back(list.Conferences()->ConferenceRowAt(row));
    }
    return conferences;
}

// The list dialog behind a dialog made by ShowFilled.
ListDialog& ListOf(QDialog& dialog) {
    // An unchecked cast: the dialog must really be derived from ListDialog, as the kinds made by
    // ShowFilled are.
    return static_cast<ListDialog&>(dialog);
}

// Input goes in through the window, as the platform delivers it: it reaches the control that
// lies on top at the point.
QPoint InWindow(const QWidget* widget, QPoint at) {
    // Needed because the events below go to the top-level QWindow, which expects positions
    // relative to itself and not to the widget.
    return widget->mapTo(widget->window(), at);
}

void ClickAt(const QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = {}) {
    // windowHandle() is null until the window has been created natively, so the dialog has to be
    // shown before this is called.
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, keys, InWindow(widget, at));
}

void DoubleClickAt(const QWidget* widget, QPoint at) {
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {}, InWindow(widget, at));
}

// One notch of the wheel towards the user, to the control on top at the point.
void WheelAt(const QWidget* widget, QPoint at) {
    // sendEvent delivers straight to the given widget, so the widget on top is looked up by hand
    // here, while the mouse helpers leave that to the window.
    QWidget* window = widget->window();
    const QPoint point = InWindow(widget, at);
    QWidget* target = window->childAt(point);
    // childAt gives null when the point lies outside the window or on its bare background.
    QVERIFY(target != nullptr);
    // Qt counts the angle in eighths of a degree, and a usual notch is 15 degrees: 15 * 8 = 120.
    // The negative sign scrolls towards the end of the list.
    QWheelEvent wheel(target->mapFrom(window, point), window->mapToGlobal(point), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// The pane of the list that shows `column` (the message rows are split in two panes).
const QTreeView* PaneShowing(const ListView& list, int column) {
    // Both panes use the same column numbers and differ in which columns they hide, so the first
    // pane that doesn't hide the column is the one wanted.
    for (const QTreeView* pane : list.findChildren<QTreeView*>()) {
        if (!pane->isColumnHidden(column)) {
            return pane;
        }
    }
    // Callers use the result unchecked, so they must ask for a column that some pane shows.
    return nullptr;
}

// The centre of a row's cell, in the viewport of the pane that shows it.
std::pair<const QWidget*, QPoint> CellCentre(const ListView& list, int row, int column) {
    const QTreeView* pane = PaneShowing(list, column);
    // visualRect follows scrolling and column widths, so the point goes stale when the list
    // scrolls or a column is resized; ask again after either.
    return {pane->viewport(), pane->visualRect(pane->model()->index(row, column)).center()};
}

// A tool-tip request at a row's cell.
void AskTipAt(const ListView& list, int row, int column) {
    const auto [viewport, at] = CellCentre(list, row, column);
    // The qualifier picks the helper from the support code, which takes a widget and a point. The
    // cast is needed because CellCentre hands out a const widget.
    test::AskTipAt(const_cast<QWidget*>(viewport), at);
}

// The shown vertical scroll bar of the list (the panes scroll together).
QScrollBar* ShownScrollBar(const ListView& list) {
    // isVisible() is false for children of a hidden dialog and for a bar that isn't needed, so the
    // result is null in both cases.
    for (const QTreeView* pane : list.findChildren<QTreeView*>()) {
        if (pane->verticalScrollBar()->isVisible()) {
            return pane->verticalScrollBar();
        }
    }
    return nullptr;
}

// Has 42 characters, well over the designed widths of 18 and 28 characters, so a name column cuts
// it before the dialog is widened.
constexpr const char* LongName = "DOVE-Net Synchronet Programming Discussion";

} // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each one, and a slot
// ending in _data supplies the rows for the slot it is named after. Packets and dialogs are locals
// of the tests, so they are gone before cleanup drops the owner.
class ListDialogsTest : public QObject {
    Q_OBJECT

private:
    // Holds the packet that a test copies in and opens. It is made before the owner and dropped
    // after it.
    std::unique_ptr<PacketHome> m_home;
    // Fresh for each test, so the recorded messages, commands and texts start out empty.
    std::unique_ptr<StandInOwner> m_owner;

    // Creates a dialog on the owner's handle. A message list also leaves its own handle with the
    // owner, or the owner's answer to UM_SHOWMESSAGE would not reach it. The test of the type
    // happens at compile time, so the exact dialog class has to be named in the call.
    template <class Dialog> std::unique_ptr<Dialog> Create() {
        auto dialog = std::make_unique<Dialog>(m_owner->m_handle);
        if constexpr (std::is_same_v<Dialog, MessageListDialog>) {
            m_owner->messageList = dialog->Handle();
        }
        return dialog;
    }

    // The message list of the packet's first ordinary conference, filled and shown; null when
    // it does not show.
    std::unique_ptr<MessageListDialog> ShownMessageList(Packet& packet) {
        m_owner->packet = &packet;
        // Must come before the refill, which lists whatever conference is current in the packet. A
        // result other than 0 means that the conference was not selected.
        if (SelectConference(packet, Ordinary) != 0) {
            return nullptr;
        }
        auto dialog = Create<MessageListDialog>();
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        dialog->show();
        // Positions of cells and input through the window are dependable only once the window is
        // on screen and laid out.
        if (!QTest::qWaitForWindowExposed(dialog.get())) {
            return nullptr;
        }
        Drain();
        return dialog;
    }

    // A shown dialog of `kind` with its list filled from the packet: the conferences, the
    // messages of the first ordinary conference, or a bookmark or found row for the message
    // at position i of conference Ordinary + i.
    std::unique_ptr<QDialog> ShowFilled(const QString& kind, Packet& packet) {
        // Set before any dialog is made or filled, since the fill asks the owner for the packet.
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
            // Leaves out the conferences before Ordinary: 40 conferences passed to BuildPacket
            // give 42 in the packet and a count of 40 here.
            const int count = int(packet.m_conferences.size()) - Ordinary;
            auto batch = AllocateRows<MessageRow>(std::size_t(count));
            for (int i = 0; i < count; ++i) {
                // Conference Ordinary + i needs more than i messages for this. Three conferences
                // of three messages work: the last row is position 2 in conference 4.
                FillMessageRow(*batch, Ordinary + i, i, 0);
            }
            // The rows go directly into the model, past the dialog's own messages, so the bookmark
            // list and the found list can be filled in the same way.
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
    // Runs once, before the first init, so the message backend is in place when an owner registers
    // its handle.
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<PacketHome>();
        m_owner = std::make_unique<StandInOwner>();
    }

    // Undoes init in reverse order, so the owner is gone before the packet home is.
    void cleanup() {
        m_owner.reset();
        m_home.reset();
    }

    // Conference list

    void SampleConferencesWithMessagesAreListed() {
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/VISION3");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        // Creating a dialog doesn't show it; that takes a separate show().
        QVERIFY(dialog->isHidden());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Conferences"));

        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        // Works out the expected rows from the packet itself: the conferences with at least one
        // message, in ascending order of index.
        std::vector<int> expected;
        for (int conference = 0; conference < int(packet->m_conferences.size()); ++conference) {
            if (!packet->m_conferences[std::size_t(conference)].m_index.empty()) {
                expected.push_back(conference);
            }
        }
        // Guards the test against a sample with too little in it, where a wrong filter or order
        // could go unnoticed.
        QVERIFY(expected.size() >= 2);
        QCOMPARE(ListedConferences(*dialog->List()), expected);

        SendMsg(dialog->Handle(), UM_CLEARCONFERENCES);
        QCOMPARE(dialog->List()->CountRows(), 0);
    }

    // Neither conference has messages, so the list is empty until the check box is ticked; the
    // four rows are then the two leading conferences and the two built here.
    void ShowAllListsConferencesWithoutMessages() {
        auto packet = BuildPacket({{7, "General", {}}, {9, "Other", {}}});
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        QCOMPARE(dialog->List()->CountRows(), 0);

        // Control 235 is the check box for showing all conferences. Clicking it fills the list
        // again without another UM_FILLCONFERENCES.
        Click(dialog.get(), 235);
        Drain();
        QCOMPARE(ListedConferences(*dialog->List()), (std::vector<int>{0, 1, 2, 3}));
        const QAbstractItemModel& rows = *dialog->List()->Conferences();
        QCOMPARE(rows.data(rows.index(0, int(ConferenceColumn::Number))).toString(),
                 QStringLiteral("0"));
        QCOMPARE(rows.data(rows.index(1, int(ConferenceColumn::Number))).toString(),
                 QStringLiteral("0"));
        QCOMPARE(rows.data(rows.index(3, int(ConferenceColumn::Status))).toString(),
                 QStringLiteral("N/A"));

        // The choice is kept in "Toggles" beside the other bits.
        WriteIntOption("Toggles", int(Toggle::ConferenceJumping));
        // Destroying the dialog is what stores the choice, so the option can be checked only after
        // this.
        dialog.reset();
        QCOMPARE(QueryIntOption("Toggles", 0),
                 int(Toggle::ConferenceJumping | Toggle::ShowAllConferences));
        auto again = Create<ConferenceListDialog>();
        QVERIFY(Control<QCheckBox>(again.get(), 235)->isChecked());
    }

    void GotoMakesTheConferenceCurrent() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(3)}, {9, "Empty", {}}});
        m_owner->packet = packet.get();
        // Has to be set before the dialog is created. With all conferences listed, row and index
        // are the same: row 2 is General and row 3 is Empty.
        WriteIntOption("Toggles", int(Toggle::ShowAllConferences));
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        dialog->show();

        // A conference without messages is refused: nothing changes, the dialog stays.
        QCOMPARE(dialog->List()->SelectRow(3), 1);
        Click(dialog.get(), 230);
        Drain();
        // The value -1 says that no conference has been current so far, so the refused click has
        // not selected anything.
        QCOMPARE(packet->m_currentConference, -1);
        QCOMPARE(m_owner->Count(UM_CONFERENCECHANGED), 0);
        QVERIFY(dialog->isVisible());

        QCOMPARE(dialog->List()->SelectRow(2), 1);
        Click(dialog.get(), 230);
        Drain();
        QCOMPARE(packet->m_currentConference, Ordinary);
        QCOMPARE(m_owner->Count(UM_CONFERENCECHANGED), 1);
        QVERIFY(dialog->isHidden());
    }

    // In a QDialog, a Return key that the list doesn't use up can press the default button as
    // well. The count of one change notice shows that a single key press goes to the conference
    // once.
    void EnterOnTheListGoesOnce() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(3)}});
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The one conference is selected once listed: Enter opens it.
        dialog->List()->LeadingPane()->setFocus();
        QTest::keyClick(dialog->List()->LeadingPane(), Qt::Key_Return);
        Drain();
        QCOMPARE(packet->m_currentConference, Ordinary);
        QCOMPARE(m_owner->Count(UM_CONFERENCECHANGED), 1);
    }

    void AddAndDropMarkTheSelectedConference() {
        auto packet =
            BuildPacket({{7, "General", NumberedMessages(1)}, {9, "Other", NumberedMessages(1)}});
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        // An empty list names no conference (not even the current one).
        Click(dialog.get(), 233);
        QVERIFY(!packet->m_membershipChanged);

        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        // Filling the list selects its first row, so the buttons below act on General without a
        // call to SelectRow.
        QCOMPARE(dialog->List()->SelectedConference(), Ordinary);
        const Conference& general = packet->m_conferences[Ordinary];
        const QAbstractItemModel& rows = *dialog->List()->Conferences();
        const auto status = [&rows](int row) {
            return rows.data(rows.index(row, int(ConferenceColumn::Status))).toString();
        };
        // Counts the rows' change signals: two clicks must give two, which shows that a click
        // announces the new status to the view.
        QSignalSpy redrawn(&rows, &QAbstractItemModel::dataChanged);
        Click(dialog.get(), 233);
        // The mask covers both request bits, so this also proves that the opposite request is not
        // set; other bits in the flags don't matter.
        QCOMPARE(general.m_flags & (Conference::AddRequested | Conference::DropRequested),
                 int(Conference::AddRequested));
        QCOMPARE(status(0), QStringLiteral("Add 0%"));
        Click(dialog.get(), 234);
        QCOMPARE(general.m_flags & (Conference::AddRequested | Conference::DropRequested),
                 int(Conference::DropRequested));
        QCOMPARE(status(0), QStringLiteral("Drop 0%"));
        QCOMPARE(redrawn.count(), 2);
        // The neighbouring conference must keep its flags and its status, or the request went to
        // more than the selected row.
        QCOMPARE(packet->m_conferences[Ordinary + 1].m_flags, std::uint8_t{0});
        QCOMPARE(status(1), QStringLiteral("0%"));
    }

    void SelectionFollowsTheCurrentConference() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(1)},
                                   {8, "Empty", {}},
                                   {9, "Other", NumberedMessages(1)}});
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        // Index 3 has no messages and is left out, so the two rows stand for the indices 2 and 4,
        // and stepping has to pass over the gap.
        QCOMPARE(ListedConferences(*dialog->List()), (std::vector<int>{2, 4}));
        QCOMPARE(SelectConference(*packet, Ordinary), 0);

        SendMsg(dialog->Handle(), UM_SELECTCURRENTCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), Ordinary);
        SendMsg(dialog->Handle(), UM_SELECTNEXTCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), 4);
        // Nothing before the first row: the selection stays.
        SendMsg(dialog->Handle(), UM_SELECTPREVIOUSCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), 4);

        QCOMPARE(SelectConference(*packet, 4), 0);
        // Now the current conference is 4, so the previous listed one is 2, and the unlisted index
        // 3 is passed over.
        SendMsg(dialog->Handle(), UM_SELECTPREVIOUSCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), Ordinary);
        SendMsg(dialog->Handle(), UM_SELECTCURRENTCONFERENCE);
        // With the current conference in the last row there is nothing further on, so the
        // selection stays at 4.
        SendMsg(dialog->Handle(), UM_SELECTNEXTCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), 4);
    }

    // Message list

    void RefillListsTheCurrentConference() {
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/VISION3");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        m_owner->packet = packet.get();
        SortMessages(*packet, OrderSubjectNumber, nullptr);
        int conference = Ordinary;
        // Looks for a conference with two messages or more, because position 1 is made current
        // below. The sample has to contain one for the loop to end.
        while (packet->m_conferences[std::size_t(conference)].m_index.size() < 2) {
            ++conference;
        }
        QCOMPARE(SelectConference(*packet, conference), 0);
        // Position 1 and not 0, so that the selection checked later can't be mistaken for the
        // default first row.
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
            // Compares pointers, not contents: the model must refer to the very header that the
            // packet holds at this position.
            QCOMPARE(list.Messages()->HeaderAt(row), header);
        }
        // Compares the whole sequence, so a text that is missing, repeated or out of order fails.
        QCOMPARE(m_owner->statusTexts,
                 (std::vector<std::string>{"Adding...", "Merging...", "Done!"}));
        QCOMPARE(m_owner->Count(UM_SHOWMESSAGE), 1);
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

        // Emptied so that the next refill proves itself by silence: a real fill would add its
        // three progress texts again.
        m_owner->statusTexts.clear();
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        QVERIFY(m_owner->statusTexts.empty());
        QCOMPARE(dialog->List()->CountRows(), 4);

        // A new sort order clears the list first; then it is listed again.
        SendMsg(dialog->Handle(), UM_CLEARMESSAGES);
        QCOMPARE(dialog->List()->CountRows(), 0);
        // With -1 no conference counts as listed, so the refill that follows isn't skipped
        // although the current conference is the same.
        QCOMPARE(dialog->ShownConference(), -1);
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        QCOMPARE(dialog->List()->CountRows(), 4);
        // Three texts are those of exactly one fill; the skipped refill before it added none.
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
        // The fill has already sent a UM_SHOWMESSAGE of its own. Clearing the record makes the
        // count below belong to the click alone.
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
        // Control 231 is the check box that keeps the dialog open after going to a message;
        // without it the dialog hides, as in the test before this one.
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
        SendMsg(dialog->Handle(), UM_SELECTCURRENTMESSAGE);
        QCOMPARE(dialog->List()->SelectedRowIndex(), 5);

        // The check box and the position of the split bar are stored when the dialog is destroyed,
        // so the options are read after this.
        dialog.reset();
        QVERIFY(IsToggleSet(Toggle::KeepMessageListOpen));
        QVERIFY(QueryIntOption("MsgDlg VBar", 0) > 0);
    }

    // Bookmarks

    void BookmarkIsAddedOnceAndHandedOverAsItsValue() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(3)}}, NumberedMessages(2));
        m_owner->packet = packet.get();
        auto dialog = Create<BookmarkDialog>();
        const WindowHandle bookmarks = dialog->Handle();
        // Of the four requests two are kept: the second repeats the first, and position 3 lies
        // past the end of a conference with three messages, whose positions are 0 to 2.
        for (const auto& [conference, position] :
             {std::pair{Ordinary, 2}, {Ordinary, 2}, {Ordinary, 3}, {RepliesConference, 1}}) {
            SendMsg(bookmarks, UM_ADDBOOKMARK, BookmarkDialog::BookmarkValue(conference, position));
        }
        // A bookmark's value has the conference in the upper 16 bits and the position in the lower
        // 16: conference 2, position 2 gives 2 * 65536 + 2 = 131074.
        QCOMPARE(dialog->Bookmarks(),
                 (std::vector<std::uint32_t>{Ordinary << 16 | 2, RepliesConference << 16 | 1}));
        // Two texts for four requests: the repeated and the out-of-range bookmark report nothing.
        QCOMPARE(m_owner->statusTexts,
                 (std::vector<std::string>{"Bookmark Dropped.", "Bookmark Dropped."}));
        // Reply positions shift when a reply is killed: only the replies' bookmarks go.
        SendMsg(bookmarks, UM_REPLYKILLED);
        QCOMPARE(dialog->Bookmarks(), std::vector<std::uint32_t>{Ordinary << 16 | 2});
        SendMsg(bookmarks, UM_CLEARBOOKMARKS);
        QVERIFY(dialog->Bookmarks().empty());
    }

    void GotoBookmarkSwitchesTheConferenceAndHides() {
        auto packet =
            BuildPacket({{7, "General", NumberedMessages(3)}, {8, "Other", NumberedMessages(4)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        auto dialog = Create<BookmarkDialog>();
        // Points to another conference than the current one, at its last position: index 3,
        // position 3 of 0 to 3. Going there has to change both conference and message.
        SendMsg(dialog->Handle(), UM_ADDBOOKMARK, BookmarkDialog::BookmarkValue(Ordinary + 1, 3));
        dialog->show();
        Drain();
        m_owner->received.clear();

        // Adding the bookmark has selected its row, so the button below has a target without a
        // call to SelectRow.
        QCOMPARE(dialog->List()->SelectedRowIndex(), 0);
        Click(dialog.get(), 230);
        Drain();
        QCOMPARE(int(packet->m_currentConference), Ordinary + 1);
        QCOMPARE(packet->m_currentPosition, 3);
        // One notice for the conference and one for the message: the switch must not report either
        // of them twice.
        QCOMPARE(m_owner->Count(UM_CONFERENCECHANGED), 1);
        QCOMPARE(m_owner->Count(UM_SHOWMESSAGE), 1);
        QVERIFY(dialog->isHidden());
    }

    // Every list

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
            // The sizes make each kind of list come to 40 rows: 40 conferences with messages, 40
            // messages in the first of them, or one row for each conference. The number is 10 + i,
            // while the index in the packet is 2 + i.
            conferences.push_back(
                {std::uint16_t(10 + i), "Conference " + std::to_string(i), NumberedMessages(40)});
        }
        auto packet = BuildPacket(conferences);
        const auto dialog = ShowFilled(kind, *packet);
        QVERIFY(dialog);
        const ListView& list = *ListOf(*dialog).List();
        QCOMPARE(list.CountRows(), 40);
        // The message model exists in the lists made of message rows and is null in the conference
        // list, which decides what the checks below compare.
        const bool messages = list.Messages() != nullptr;
        const int textColumn = messages ? int(MessageColumn::From) : int(ConferenceColumn::Name);

        // Not const, because the same pair is assigned again further down for other rows and
        // panes.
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
        // One pixel inside the right border, where the header takes hold of the column for
        // resizing. A title starting at 50 and 100 wide gives 50 + 100 - 1 = 149.
        const QPoint edge(titles->sectionViewportPosition(textColumn) + before - 1,
                          titles->height() / 2);
        QWindow* window = dialog->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, InWindow(titles->viewport(), edge));
        QTest::mouseMove(window, InWindow(titles->viewport(), edge + QPoint(30, 0)));
        QTest::mouseRelease(window, Qt::LeftButton, {},
                            InWindow(titles->viewport(), edge + QPoint(30, 0)));
        QCOMPARE(titles->sectionSize(textColumn), before + 30);

        QScrollBar* bar = ShownScrollBar(list);
        // A maximum above 0 means that the 40 rows don't fit, without which the wheel and the page
        // click would have nothing to scroll.
        QVERIFY(bar != nullptr && bar->maximum() > 0);
        WheelAt(viewport, at);
        QVERIFY(bar->value() > 0);
        // Back to the top, so that the next check can't pass on the scrolling left over from the
        // wheel.
        bar->setValue(0);
        ClickAt(bar, {bar->width() / 2, bar->height() * 3 / 4}); // below the slider: a page
        QVERIFY(bar->value() > 0);
        bar->setValue(0);

        // The point is worked out anew, because the column has been widened and the list scrolled
        // since the last one.
        std::tie(viewport, at) = CellCentre(list, 1, textColumn);
        DoubleClickAt(viewport, at);
        Drain();
        QCOMPARE(list.SelectedRowIndex(), 1);
        if (messages) {
            // A message row names its target by conference and position. In the found list, row 1
            // is position 1 of conference 3, so the double click also changes the conference.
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
            // The number comes from the size before the new entry is added, so the three
            // conferences are numbered 1, 2 and 3.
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
        // Checked first, because a name that fits at the designed width would have no tip and
        // leave nothing to gain from a wider dialog.
        QVERIFY2(needed > designed, "the test cuts the name");
        AskTipAt(list, 0, column);
        QCOMPARE(ShownTip(), name);

        // Wider: the name column takes the room, and the columns fill the pane (a split list's
        // right pane gets its share of the room).
        const QSize size = dialog->size();
        // Three times the needed width, since other columns and, in a split list, the other pane
        // take part of the room gained.
        dialog->resize(size + QSize(3 * needed, 0));
        Drain();
        QVERIFY(width() > needed);
        // Adds up the columns this pane shows. The sum must equal the viewport's width, so there
        // is neither a gap at the right nor a part out of sight.
        int shown = 0;
        for (int c = 0; c < pane->header()->count(); ++c) {
            shown += pane->isColumnHidden(c) ? 0 : pane->header()->sectionSize(c);
        }
        QCOMPARE(shown, pane->viewport()->width());
        AskTipAt(list, 0, column); // a name shown whole has no tip
        // Retries for a while, because Qt may take a tool tip down with a short delay.
        QTRY_VERIFY(!QToolTip::isVisible());

        // Back, and narrower still: never narrower than designed; the list scrolls sideways.
        dialog->resize(size);
        Drain();
        QCOMPARE(width(), designed);
        dialog->resize(dialog->minimumSize());
        Drain();
        // The lower bound follows the font in use: 28 characters at an average of 7 pixels, for
        // example, make 196 pixels.
        QVERIFY(width() >= characters * list.fontMetrics().averageCharWidth());
    }

    // Maximized, the names and the subject get the room; made small again, the right pane
    // keeps its share, so Msg# and Date stay in sight.
    void MessageListGivesFromAndSubjectTheRoomAndTheSplitBarKeepsItsShare() {
        const auto packet = BuildPacket({{7, "General", NumberedMessages(3)}});
        const auto dialog = ShownMessageList(*packet);
        QVERIFY(dialog);
        const ListView& list = *dialog->List();
        const QTreeView* right = PaneShowing(list, int(MessageColumn::Date));
        // Looks up the pane on each call, so one lambda serves the columns on both sides of the
        // split bar.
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
        // Of the 600 pixels gained, From and Subject must each get more than 100, To must stay as
        // it was, and Conference must gain less than Subject.
        QVERIFY(column(MessageColumn::From) > from + 100);
        QVERIFY(column(MessageColumn::Subject) > subject + 100);
        QCOMPARE(column(MessageColumn::To), to);
        QVERIFY(column(MessageColumn::Conference) - conference <
                column(MessageColumn::Subject) - subject);

        // The user drags the bar; the dialog shrinks back: the share, not the pixels, stays.
        QSplitter* splitter = dialog->findChild<QSplitter*>();
        QVERIFY(splitter);
        const int bar = list.SplitBarPosition() - 80;
        QTest::mousePress(splitter->handle(1), Qt::LeftButton);
        // The position is relative to the handle, so -80 drags the bar about 80 pixels to the
        // left.
        QTest::mouseMove(splitter->handle(1), QPoint(-80, splitter->handle(1)->height() / 2));
        QTest::mouseRelease(splitter->handle(1), Qt::LeftButton, Qt::NoModifier,
                            QPoint(-80, splitter->handle(1)->height() / 2));
        Drain();
        // The press lands in the middle of the handle and not at its left edge, so the bar may end
        // up a pixel or two off the target.
        QVERIFY(std::abs(list.SplitBarPosition() - bar) <= 2);
        // Taken while the dialog is wide. A bar at 500 of 1000 is a share of 0.5 and should come
        // to about 200 when the splitter shrinks to 400; the tolerance of 0.02 then allows 8
        // pixels.
        const double share = double(bar) / double(splitter->width());
        dialog->resize(size);
        Drain();
        QVERIFY(std::abs(double(list.SplitBarPosition()) / splitter->width() - share) < 0.02);
        int shown = 0;
        // The three columns checked in the right pane; together they must fit its viewport, or the
        // last of them would have to be scrolled to.
        for (const MessageColumn c :
             {MessageColumn::Conference, MessageColumn::Number, MessageColumn::Date}) {
            shown += column(c);
        }
        QVERIFY2(shown <= right->viewport()->width(), "Msg# and Date in sight");
    }

    // Clicking a title sorts as the matching Sort Options item, and the title shows the mark.
    void ClickedColumnTitleSortsByItAndIsMarked() {
        const auto packet = BuildPacket({{7, "General", NumberedMessages(3)}});
        const auto dialog = ShownMessageList(*packet);
        QVERIFY(dialog);
        const ListView& list = *dialog->List();
        // Pairs each title with the command it sends. The sort order values serve as command
        // numbers, so one value is used for both LastCommand and sortOrder.
        const struct {
            MessageColumn column;
            int order;
        } titles[] = {{MessageColumn::From, OrderFrom},
                      {MessageColumn::Date, OrderDate},
                      {MessageColumn::Subject, OrderSubject},
                      {MessageColumn::Number, OrderNumber}};
        for (const auto& [column, order] : titles) {
            QHeaderView* header = PaneShowing(list, int(column))->header();
            // The middle of the title, well away from its edges, where a press would start a
            // resize instead of a click.
            const int x =
                header->sectionViewportPosition(int(column)) + header->sectionSize(int(column)) / 2;
            m_owner->Clear();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(x, header->height() / 2));
            Drain();
            QCOMPARE(m_owner->LastCommand(), order);
            // The owner re-sorts and has the list filled again in the new order.
            m_owner->sortOrder = order;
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
        // Clear has emptied the commands just before, so 0 here means that the click sent none.
        QCOMPARE(m_owner->LastCommand(), 0);
    }

    void ListAppearanceAndSplitBarAreRestored() {
        // The options are written before the dialog exists, because it is to take them up when it
        // is created and shown. No packet or fill is needed for this.
        WriteIntOption("MsgDlg BkGnd", 0x123456);
        const std::string font = "14.Helv Bold";
        WriteDataOption("MsgDlg Font",
                        std::span(reinterpret_cast<const std::uint8_t*>(font.data()), font.size()));
        WriteIntOption("MsgDlg VBar", 250);
        auto dialog = Create<MessageListDialog>();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QWidget* viewport = dialog->List()->LeadingPane()->viewport();
        // The mask drops the alpha byte that rgb() puts on top. The three bytes 12, 34 and 56
        // differ, so swapped colour channels would be noticed.
        QCOMPARE(viewport->palette().color(QPalette::Base).rgb() & 0xFFFFFFu, 0x123456u);
        QCOMPARE(viewport->font().pointSize(), 14);
        QCOMPARE(dialog->List()->SplitBarPosition(), 250);
    }

    void ListDialogsFitTheirFontAndArePictured_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("kind");
        for (const int points : {0, 16}) {
            for (const char* kind : {"ConferenceList", "MessageList", "BookmarkList"}) {
                // Names the rows in the style of "MessageList 16pt", so a failure tells both the
                // list and the font size.
                QTest::addRow("%s %dpt", kind, points) << points << QString::fromLatin1(kind);
            }
        }
    }

    void ListDialogsFitTheirFontAndArePictured() {
        QFETCH(int, points);
        QFETCH(QString, kind);
        // Declared before the dialog, so the font is in force when the dialog is made and is put
        // back only after the dialog is destroyed.
        const test::FontPoints font(points);
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/VISION3");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        m_owner->packet = packet.get();
        int conference = Ordinary;
        // Moves on to the first conference that can be selected; the check inside ends the test if
        // the packet has none.
        while (SelectConference(*packet, conference) != 0) {
            QVERIFY(++conference < int(packet->m_conferences.size()));
        }
        std::unique_ptr<QDialog> dialog;
        if (kind == QStringLiteral("ConferenceList")) {
            // Held under its own type first, because Handle() is not part of QDialog; the pointer
            // is moved to the common type after the fill.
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
        // The layout is checked at three sizes: as first shown, enlarged by 120 by 80 pixels, and
        // at the minimum the dialog itself allows.
        dialog->resize(dialog->size() + QSize(120, 80));
        Drain();
        test::CheckControlsFit(dialog.get());
        dialog->resize(dialog->minimumSize());
        Drain();
        test::CheckControlsFit(dialog.get());
    }

    void HundredThousandMessagesListAtOnce() {
        auto packet = BuildPacket({{7, "Huge", NumberedMessages(100000)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        // The last row but one, so the list has to scroll almost to its end to show the selection.
        QCOMPARE(SelectMessage(*packet, 99998), 0);
        auto dialog = Create<MessageListDialog>();
        // Shown before it is filled, unlike in most tests here, so the rows arrive in a list that
        // is already laid out and visible.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        Drain();
        QCOMPARE(dialog->List()->CountRows(), 100000);
        QCOMPARE(dialog->List()->SelectedRowIndex(), 99998);
        QTreeView* pane = dialog->List()->LeadingPane();
        const QModelIndex selected = pane->model()->index(99998, 0);
        // The rectangle of a row scrolled out of sight lies outside the viewport, so an overlap
        // proves that the list has scrolled to the selected row.
        QVERIFY(pane->visualRect(selected).intersects(pane->viewport()->rect()));
    }
};

// Supplies main() with a QApplication and runs the slots. The include after it brings in the moc
// output, which a Q_OBJECT class defined in a source file needs in that same file.
QTEST_MAIN(ListDialogsTest)
#include "ListDialogsTest.moc"
