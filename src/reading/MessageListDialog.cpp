/*
 * Fills a list with the messages of the packet's current conference and keeps its selection in
 * step with the packet's current message. The owner drives it by messages: a refill compares the
 * current conference with m_shownConference and, when they differ, rebuilds the rows and selects
 * the current one. In the other direction, Goto changes the packet's current message first and
 * then posts UM_SHOWMESSAGE to the owner. A title click doesn't reorder the rows here but goes to
 * the owner as a command.
 */
#include "reading/MessageListDialog.h"

#include "core/ReadingHost.h"
#include "core/Settings.h"
#include "core/StatusText.h"
#include "core/UserMessages.h"
#include "reading/MainWindow.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QCheckBox>
#include <QPushButton>
#include <array>
#include <utility>

namespace zor {

namespace {

constexpr int ListId = 236;

constexpr auto Rules = MessageRowsRules(ListId);

// The columns whose title sorts the list, with the Sort Options item that sorts by them.
constexpr std::array<std::pair<MessageColumn, int>, 5> TitleOrders{{
    {MessageColumn::From, OrderFrom},
    {MessageColumn::To, OrderTo},
    {MessageColumn::Subject, OrderSubject},
    {MessageColumn::Number, OrderNumber},
    {MessageColumn::Date, OrderDate},
}};

// The column an order sorts by: every order by subject (threads too) marks Subject.
int SortedColumn(int order) {
    if (IsSubjectOrder(order)) {
        return int(MessageColumn::Subject);
    }
    for (const auto& [column, byTitle] : TitleOrders) {
        if (byTitle == order) {
            return int(column);
        }
    }
    // Reached by an order that is neither by subject nor in TitleOrders; -1 stands for no column.
    return -1;
}
constexpr ListDialogDesign Design =
    MessageRowsDesign("Messages", WindowName::MsgDlg, ListId, Toggle::KeepMessageListOpen, Rules);

} // namespace

MessageListDialog::MessageListDialog(WindowHandle owner) : ListDialog(owner, Design) {
    AssociateHelp(this, 4);
    // This call gives m_keepOpen its value, so it has to come before FinishSetup, which takes the
    // pointer.
    connect(AddMessageRowsButtons(m_keepOpen), &QPushButton::clicked, this,
            &MessageListDialog::Goto);
    connect(m_list, &ListView::RowChosen, this, &MessageListDialog::Goto);
    FinishSetup(m_keepOpen);
    m_list->SetupListView(ListKind::Messages, Query(Key::MessageListSplitBar));
    // Built from the same table SortByTitle searches, so each column made sortable here has an
    // order to post.
    std::vector<int> sortable;
    for (const auto& [column, order] : TitleOrders) {
        sortable.push_back(int(column));
    }
    m_list->SetSortableColumns(sortable);
    connect(m_list, &ListView::TitleClicked, this, &MessageListDialog::SortByTitle);
}

// A list never shown was never laid out: its split bar says nothing.
MessageListDialog::~MessageListDialog() {
    if (WasShown(this)) {
        Write(Key::MessageListSplitBar, m_list->SplitBarPosition());
    }
}

// A click on the From title posts OrderFrom; a column missing from TitleOrders posts nothing.
void MessageListDialog::SortByTitle(int column) {
    for (const auto& [titled, order] : TitleOrders) {
        if (int(titled) == column) {
            PostMsg(m_owner, WM_COMMAND, MsgParam(order));
        }
    }
}

MsgParam MessageListDialog::HandleListMessage(std::uint32_t msg, MsgParam, MsgParam) {
    switch (msg) {
    case UM_REFILLMESSAGES:
        RefillMessages();
        return 0;
    case UM_CLEARMESSAGES:
        m_list->Messages()->RemoveAllRows();
        // Without this reset a refill would return early: with conference 3 shown, cleared and
        // still current, 3 == 3 would leave the list empty.
        m_shownConference = -1;
        return 0;
    case UM_SELECTCURRENTMESSAGE:
        SelectCurrentMessage();
        return 0;
    default:
        return 0;
    }
}

void MessageListDialog::FocusControl(MsgParam id) {
    // The base class goes first, so that a row it may leave selected is dropped afterwards.
    ListDialog::FocusControl(id);
    m_list->SelectRow(-1);
}

void MessageListDialog::RefillMessages() {
    const Packet* packet = QueryPacket();
    int conference = -1;
    // Without a packet or a current conference the rows stay as they are.
    if (!packet || GetCurrentConference(*packet, conference) != 0 ||
        conference == m_shownConference) {
        return;
    }
    m_shownConference = conference;
    std::int32_t count = 0;
    if (GetMessageCount(*packet, conference, count) == 0) {
        FillMessages(*packet, conference, count);
    }
}

// Rows are only references into the packet, so even the largest conference lists at once
// on this thread.
void MessageListDialog::FillMessages(const Packet& packet, int conference, std::int32_t count) {
    // Read once, so that the marked column and the rows' order values agree during one fill.
    const int order = QuerySortOrder();
    m_list->MarkSortColumn(SortedColumn(order));
    MessageRowModel& rows = *m_list->Messages();
    rows.RemoveAllRows();
    // The old rows are already gone, so when no batch can be had the list stays empty.
    auto batch = AllocateRows<MessageRow>(std::size_t(count));
    if (!batch) {
        return;
    }
    ShowStatus("Adding...");
    // Each row carries its position in the conference, 0 to count - 1, which Goto later hands to
    // SelectMessage.
    for (std::int32_t position = 0; position < count; ++position) {
        FillMessageRow(*batch, conference, position, order);
    }
    ShowStatus("Merging...");
    rows.InsertRows(packet, *batch);
    ShowStatus("Done!");
    SendMsg(m_owner, UM_SHOWMESSAGE);
    SelectCurrentMessage();
}

void MessageListDialog::SelectCurrentMessage() {
    Packet* packet = QueryPacket();
    std::int32_t position = -1;
    if (!packet || GetCurrentPosition(*packet, position) != 0) {
        return;
    }
    if (position == -1) {
        SelectMessage(*packet, 0);
    }
    m_list->SelectRow(position);
}

void MessageListDialog::Goto() {
    const MessageRow* row = m_list->SelectedRow();
    Packet* packet = QueryPacket();
    if (!row || !packet) {
        return;
    }
    // On failure the owner is told nothing and the dialog does not return to it, so another row
    // can be chosen.
    if (SelectMessage(*packet, row->position) != 0) {
        SoundErrorAlarm();
        return;
    }
    PostMsg(m_owner, UM_SHOWMESSAGE);
    ReturnToOwner(!m_keepOpen->isChecked());
}

void MessageListDialog::ShowStatus(const char* text) const {
    SendStatusText(m_owner, StatusWords(text));
}

} // namespace zor
