/*
 * Lists the packet's conferences and lets the user go to one, or request to add or drop it. A
 * window message fills the rows, and the Show All box posts the same one. Other messages move the
 * highlighted row relative to the packet's current conference; Goto is what changes that
 * conference, and it then informs the owner.
 */
#include "reading/ConferenceListDialog.h"

#include "core/Settings.h"
#include "core/UserMessages.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <array>

namespace zor {

namespace {

constexpr int ListId = 232;
constexpr int GotoId = ListControl::Goto;
constexpr int AddId = 233;
constexpr int DropId = 234;
constexpr int CancelId = ListControl::Cancel;
constexpr int ShowAllId = 235;

constexpr std::uint8_t Buttons = LayoutRule::MoveRight | LayoutRule::MoveUp;
// The list and its frame share one growth rule, so the frame keeps its margin of 2 when the dialog
// is resized: 6 - 4 on the left, 266 - 264 on the right.
constexpr std::array Rules{
    LayoutItem{ListId, LayoutRule::GrowWidth | LayoutRule::GrowHeight},
    LayoutItem{ListControl::Frame, LayoutRule::GrowWidth | LayoutRule::GrowHeight},
    LayoutItem{GotoId, Buttons},
    LayoutItem{AddId, Buttons},
    LayoutItem{DropId, Buttons},
    LayoutItem{CancelId, Buttons},
    LayoutItem{ShowAllId, Buttons},
};

// The dialog shrinks to 55/64 of its designed width, never lower than designed.
constexpr ListDialogDesign Design{.title = "Conferences",
                                  .windowName = WindowName::ConfDlg,
                                  .listId = ListId,
                                  .width = 330,
                                  .height = 160,
                                  .frame = {4, 4, 262, 152},
                                  .list = {6, 6, 258, 148},
                                  .checkToggle = Toggle::ShowAllConferences,
                                  .rules = Rules,
                                  .trackFlags = TrackLimit::ShrinkWidth};

} // namespace

ConferenceListDialog::ConferenceListDialog(WindowHandle owner) : ListDialog(owner, Design) {
    AssociateHelp(this, 3);
    QPushButton* go = PlaceButton(this, "&Goto", GotoId, {272, 6, 54, 14});
    go->setDefault(true);
    connect(go, &QPushButton::clicked, this, &ConferenceListDialog::Goto);
    connect(PlaceButton(this, "&Add", AddId, {272, 24, 54, 14}), &QPushButton::clicked, this,
            [this] { RequestMembership(RequestAdd); });
    connect(PlaceButton(this, "&Drop", DropId, {272, 42, 54, 14}), &QPushButton::clicked, this,
            [this] { RequestMembership(RequestDrop); });
    connect(PlaceButton(this, "Cancel", CancelId, {272, 60, 54, 14}), &QPushButton::clicked, this,
            &ConferenceListDialog::reject);
    m_showAll = AddCheckBox(ShowAllId, "Show All", {272, 80, 56, 12});
    // clicked reports the user's click, not a change of the mark by code, so setting the box from
    // code starts no fill. The refill is posted and runs after the click has been handled.
    connect(m_showAll, &QCheckBox::clicked, this,
            [this] { PostMsg(m_handle, UM_FILLCONFERENCES); });
    connect(m_list, &ListView::RowChosen, this, &ConferenceListDialog::Goto);
    FinishSetup(m_showAll);
    m_list->SetupListView(ListKind::Conferences, -1);
}

MsgParam ConferenceListDialog::HandleListMessage(std::uint32_t msg, MsgParam, MsgParam) {
    switch (msg) {
    case UM_FILLCONFERENCES:
        FillConferences();
        return 0;
    case UM_CLEARCONFERENCES:
        m_list->Conferences()->RemoveAllRows();
        return 0;
    case UM_SELECTNEXTCONFERENCE:
        SelectRelativeToCurrent(1);
        return 0;
    case UM_REFRESHSELECTEDCONFERENCE:
        m_list->RedrawSelectedRow();
        return 0;
    case UM_SELECTCURRENTCONFERENCE:
        SelectRelativeToCurrent(0);
        return 0;
    case UM_SELECTPREVIOUSCONFERENCE:
        SelectRelativeToCurrent(-1);
        return 0;
    default:
        return 0;
    }
}

// The batch is allocated before the old rows are removed, so a failure up to there leaves the list
// as it was. Updates and the wait cursor are switched back at the end, so a new return in between
// would have to restore both.
void ConferenceListDialog::FillConferences() {
    const Packet* packet = QueryPacket();
    int count = 0;
    if (!packet || GetConferenceCount(*packet, count) != 0) {
        return;
    }
    auto batch = AllocateRows<std::int32_t>(std::size_t(count));
    if (!batch) {
        return;
    }
    ConferenceRowModel& rows = *m_list->Conferences();
    m_list->setUpdatesEnabled(false);
    rows.RemoveAllRows();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool showAll = m_showAll->isChecked();
    for (int conference = 0; conference < count; ++conference) {
        // The model reads the name, number and status itself when it shows the row.
        std::int32_t messages = 0;
        if (GetMessageCount(*packet, conference, messages) != 0) {
            continue;
        }
        // With message counts 5, 0 and 2 the list gets conferences 0 and 2, or all three with Show
        // All. A row's number is thus not always its conference's index.
        if (messages > 0 || showAll) {
            FillConferenceRow(*batch, conference);
        }
    }
    rows.InsertRows(*packet, *batch);
    QApplication::restoreOverrideCursor();
    m_list->setUpdatesEnabled(true);
}

// Counts from the packet's current conference, not from the highlighted row. If conferences 0 and
// 2 are listed and 2 is current, its row is 1 and an offset of -1 highlights conference 0. A
// current conference that is not listed leaves the highlight alone.
void ConferenceListDialog::SelectRelativeToCurrent(int offset) {
    const Packet* packet = QueryPacket();
    int current = -1;
    if (!packet || GetCurrentConference(*packet, current) != 0) {
        return;
    }
    const int row = m_list->Conferences()->FindConferenceRow(current);
    // Before the first row there is nothing to select (row -1 would mean "the selected row").
    if (row >= 0 && row + offset >= 0) {
        m_list->SelectRow(row + offset);
    }
}

// A refused selection sounds the alarm and does not return to the owner; without a chosen row or a
// packet nothing happens at all.
void ConferenceListDialog::Goto() {
    const int conference = m_list->SelectedConference();
    Packet* packet = QueryPacket();
    if (conference < 0 || !packet) {
        return;
    }
    if (SelectConference(*packet, conference) != 0) {
        SoundErrorAlarm();
        return;
    }
    PostMsg(m_owner, UM_CONFERENCECHANGED);
    ReturnToOwner();
}

// `request` is RequestAdd or RequestDrop, depending on the button; a result other than 0 is a
// failure and sounds the alarm.
void ConferenceListDialog::RequestMembership(int (*request)(Packet&, int)) {
    const int conference = m_list->SelectedConference();
    Packet* packet = QueryPacket();
    // Without a selected row the request would name the current conference.
    if (conference < 0 || !packet || request(*packet, conference) != 0) {
        SoundErrorAlarm();
        return;
    }
    m_list->RedrawSelectedRow(); // its mark
}

} // namespace zor
