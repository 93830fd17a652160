/*
 * Runs the search, lists its hits and moves the reader from one hit to another. StartFind posts
 * the criteria to the dialog, StartSearch launches the thread, and the thread's callbacks only
 * post messages back, so the widgets are touched on the window thread alone. m_serial names the
 * search whose messages still count; progress and done messages with another number are dropped.
 * SearchDone fills the list, and GotoFound selects a hit's message in the packet, tells the main
 * window and has the matches highlighted.
 */
#include "find/FoundListDialog.h"

#include "core/ReadingHost.h"
#include "core/Settings.h"
#include "core/StatusText.h"
#include "core/UserMessages.h"
#include "find/FindDialog.h"
#include "find/MatchText.h"
#include "platform/MessageBox.h"
#include "platform/QtCp437.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <cstdio>

namespace zor {

namespace {

constexpr int ListId = 237;
constexpr int FrameId = 603;
constexpr int QueryId = 239, CountId = 240;
constexpr int QueryLabelId = 601, CountLabelId = 602;
constexpr int PreviousId = 242, NextId = 243;
// Progress reaches the status line at most this often.
constexpr auto ProgressInterval = std::chrono::milliseconds(100);

constexpr LayoutItem Rules[] = {
    {ListId, LayoutRule::GrowWidth | LayoutRule::GrowHeight},
    {FrameId, LayoutRule::GrowWidth | LayoutRule::GrowHeight},
    // The query takes the change of width, the count keeps to the right edge: the dialog may
    // be made narrower than designed, and both stay whole inside it.
    {QueryId, LayoutRule::MoveUp | LayoutRule::GrowWidth},
    {CountId, LayoutRule::MoveUp | LayoutRule::MoveRight},
    {QueryLabelId, LayoutRule::MoveUp},
    {CountLabelId, LayoutRule::MoveUp | LayoutRule::MoveRight},
    {ListControl::Goto, 0},
    {ListControl::Cancel, 0},
    {ListControl::KeepOpen, 0},
    // At the bottom as Goto is, at the right edge as designed.
    {PreviousId, LayoutRule::MoveRight},
    {NextId, LayoutRule::MoveRight},
};

constexpr ListDialogDesign Design = {.title = "Items Found",
                                     .windowName = WindowName::FindDlg,
                                     .listId = ListId,
                                     .width = 480,
                                     .height = 200,
                                     .frame = {4, 18, 472, 156},
                                     .list = {6, 20, 468, 152},
                                     .checkToggle = 0, // the check box's state is not kept
                                     .rules = Rules,
                                     .trackFlags =
                                         TrackLimit::ShrinkWidth | TrackLimit::ShrinkHeight,
                                     .frameId = FrameId};

} // namespace

FoundListDialog::FoundListDialog(WindowHandle owner) : ListDialog(owner, Design) {
    AssociateHelp(this, 8);
    auto addLabel = [this](int id, const QString& text, const UnitRect& units) {
        return PlaceControl(this, new QLabel(text, this), id, units);
    };
    addLabel(QueryLabelId, QStringLiteral("Search Query:"), {4, 5, 60, 10});
    m_query = addLabel(QueryId, QString(), {66, 5, 240, 10});
    addLabel(CountLabelId, QStringLiteral("# Occurrences:"), {312, 5, 68, 10});
    m_count = addLabel(CountId, QString(), {382, 5, 94, 10});
    // Goto and a chosen row send direction 0, meaning the selected row itself, and a second
    // parameter of 0, so focus goes back to the main window.
    connect(AddMessageRowsButtons(m_keepOpen), &QPushButton::clicked, this,
            [this] { SendMsg(m_handle, UM_GOTOFOUND, 0, 0); });
    connect(m_list, &ListView::RowChosen, this, [this] { SendMsg(m_handle, UM_GOTOFOUND, 0, 0); });
    // The 1 means keepShown: stepping with these buttons leaves the list in front when a hit is
    // reached.
    connect(PlaceButton(this, "&Previous", PreviousId, {364, 180, 54, 14}), &QPushButton::clicked,
            this, [this] { SendMsg(m_handle, UM_FINDPREVIOUS, 0, 1); });
    connect(PlaceButton(this, "&Next", NextId, {422, 180, 54, 14}), &QPushButton::clicked, this,
            [this] { SendMsg(m_handle, UM_FINDNEXT, 0, 1); });
    FinishSetup(m_keepOpen);
    m_list->SetupListView(ListKind::Messages, Query(Key::FoundListSplitBar));
    SetValues(QStringLiteral("None"), QStringLiteral("None"));
}

FoundListDialog::~FoundListDialog() {
    // Ends the thread before any member goes, so its callbacks cannot post to the handle of a
    // dialog being destroyed.
    m_search.Stop();
}

MsgParam FoundListDialog::HandleListMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) {
    switch (msg) {
    case UM_STARTFIND:
        // Takes back the ownership that StartFind gave to the posted message; the criteria are
        // freed here if no search starts.
        if (auto criteria = TakePosted<std::unique_ptr<FindCriteria>>(mp1)) {
            StartSearch(std::move(*criteria));
        }
        return 0;
    case UM_CLEARFOUND:
        ClearFound();
        return 0;
    case UM_FINDNEXT:
    case UM_FINDPREVIOUS:
        FindAdjacent(msg == UM_FINDNEXT ? +1 : -1, mp2 != 0);
        return 0;
    case UM_FINDPROGRESS:
        // A message from an earlier search may still be queued, so its serial must be that of the
        // running one. The count arrives in mp1 and the serial in mp2.
        if (int(mp2) == m_serial && m_serial != 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%d found.", int(mp1));
            ShowStatus(text);
        }
        return 0;
    case UM_FINDDONE:
        SearchDone(int(mp1));
        return 0;
    case UM_GOTOFOUND:
        return GotoFound(int(mp1), mp2 != 0);
    case UM_SHOWFOUNDTEXT:
        ShowFoundText();
        return 0;
    default:
        return 0;
    }
}

void FoundListDialog::StartSearch(std::unique_ptr<FindCriteria> criteria) {
    if (!criteria) {
        return;
    }
    m_criteria = *criteria;
    const Packet* packet = QueryPacket();
    // The Find dialog fills in only text and flags. The packet is looked up anew for each start,
    // so a restarted search uses the one open now.
    m_criteria.m_packet = packet;
    m_criteria.m_foundList = m_handle;
    if (m_criteria.m_text.empty() || packet == nullptr) {
        return;
    }
    // A plain search ignoring case holds its text in lower case from now on; the list shows
    // it so.
    if ((m_criteria.m_flags & FindFlag::CaseInsensitive) != 0 &&
        (m_criteria.m_flags & FindFlag::WholeWord) == 0) {
        m_criteria.m_text = FoldCase(m_criteria.m_text);
    }
    // Must come before the new start: it waits for the old thread, empties the list and sets
    // m_serial to 0.
    ClearFound();
    // If this stays -1, a search of the current conference alone visits no message; one of all
    // conferences does not depend on it.
    int conference = -1;
    GetCurrentConference(*packet, conference);
    // The callbacks run on the search thread, so they capture the handle by value rather than the
    // dialog.
    const WindowHandle self = m_handle;
    // Shared rather than captured by value, because a callback's own captures are constant inside
    // it and the time must change from call to call. Only the search thread uses it.
    auto lastPost = std::make_shared<std::chrono::steady_clock::time_point>();
    m_serial = m_search.Start(
        m_criteria, conference,
        [self, lastPost](int serial, std::int32_t count) {
            const auto now = std::chrono::steady_clock::now();
            // The first hit is always reported. With hits at 0, 40, 90 and 120 ms, those at 0 and
            // 120 are posted; the ones between are covered by the later count.
            if (count == 1 || now - *lastPost >= ProgressInterval) {
                *lastPost = now;
                PostMsg(self, UM_FINDPROGRESS, count, serial);
            }
        },
        [self](int serial) { PostMsg(self, UM_FINDDONE, serial); });
    if (m_serial == -1) {
        // Back to 0, so Searching does not report a search that never began.
        m_serial = 0;
        SoundErrorAlarm();
    }
}

void FoundListDialog::ClearFound() {
    m_search.Stop();
    // With 0 here, progress and done messages that the stopped thread had already posted are
    // ignored when they arrive.
    m_serial = 0;
    m_list->Messages()->RemoveAllRows();
    SetValues(QStringLiteral("None"), QStringLiteral("None"));
}

void FoundListDialog::MessagesMoved(const PositionMap& moved) {
    // A running search reads the order it started with: it starts again on the new one.
    if (Searching()) {
        StartSearch(std::make_unique<FindCriteria>(m_criteria));
        return;
    }
    ListDialog::MessagesMoved(moved);
}

void FoundListDialog::SearchDone(int serial) {
    if (serial != m_serial || m_serial == 0) {
        return; // a search since replaced or cleared
    }
    // Cleared before anything is shown, so that late progress messages cannot write to the status
    // line again. TakeResults gets the serial from the parameter instead.
    m_serial = 0;
    const std::vector<FoundMessage> hits = m_search.TakeResults(serial);
    const Packet* packet = QueryPacket();
    // No batch is made without a packet or without hits, and both cases end in the same notice.
    auto batch = packet && !hits.empty() ? AllocateRows<MessageRow>(hits.size()) : nullptr;
    // Takes the last progress count off the status line.
    ShowStatus("");
    if (!batch) {
        ShowMessage(m_owner, Text::NoMessagesFound, NoticeStyle);
        ReturnToOwner(false);
        return;
    }
    const int order = QuerySortOrder();
    for (const FoundMessage& hit : hits) {
        FillMessageRow(*batch, hit.m_conference, hit.m_position, order);
    }
    m_list->Messages()->InsertRows(*packet, *batch);
    SetValues(Cp437ToScreen(m_criteria.m_text), QString::number(hits.size()));
    // Gives Goto a row to act on and Next and Previous a place to step from.
    m_list->SelectRow(0);
    show();
    raise();
    activateWindow();
    FocusControl(ListId);
}

// A direction of +1 or -1 first moves the selection, and 0 keeps it. Returns 1 once the message is
// selected in the packet, and 0 if there is no further row, no selected row, no packet or the
// selection fails.
int FoundListDialog::GotoFound(int direction, bool keepShown) {
    if (direction != 0 && m_list->SelectAdjacentRow(direction) == 0) {
        return 0;
    }
    const MessageRow* row = m_list->SelectedRow();
    Packet* packet = QueryPacket();
    if (!row || !packet) {
        return 0;
    }
    int conference = -1;
    std::int32_t position = -1;
    // The old place is read before anything is selected; the comparisons below need it to tell
    // what changed.
    GetCurrentConference(*packet, conference);
    GetCurrentPosition(*packet, position);
    // SelectConference is called only for a hit in another conference, and before SelectMessage,
    // because the position counts within that conference.
    if ((row->conference != conference && SelectConference(*packet, row->conference) != 0) ||
        SelectMessage(*packet, row->position) != 0) {
        SoundErrorAlarm();
        return 0;
    }
    // From conference 2, position 10, a hit at position 0 of conference 5 sends
    // UM_CONFERENCECHANGED, and one at position 14 of conference 2 sends UM_SHOWMESSAGE. A hit on
    // the current message sends neither.
    if (row->conference != conference) {
        SendMsg(m_owner, UM_CONFERENCECHANGED);
    } else if (row->position != position) {
        SendMsg(m_owner, UM_SHOWMESSAGE);
    }
    if (!keepShown) {
        ReturnToOwner(!m_keepOpen->isChecked());
    }
    // Comes after the main window has been told of the new message, so the highlight goes to that
    // one. It is sent even if the message did not change.
    SendMsg(m_handle, UM_SHOWFOUNDTEXT);
    return 1;
}

void FoundListDialog::FindAdjacent(int direction, bool keepShown) {
    if (GotoFound(direction, keepShown) == 1) {
        return;
    }
    ShowMessage(m_owner, direction > 0 ? Text::NoMatchAfter : Text::NoMatchBefore, NoticeStyle);
    ReturnToOwner(false);
}

void FoundListDialog::ShowFoundText() {
    const auto window = QueryWindow(&ReadingHost::QueryMessageWindow);
    // FindHighlight is not a widget class, so the cast goes across to the window's other base. It
    // gives null for a window that cannot highlight, and nothing happens then.
    if (auto* display = dynamic_cast<FindHighlight*>(WidgetOf(window))) {
        display->HighlightText(m_criteria.m_text.c_str(), m_criteria.m_flags);
    }
}

void FoundListDialog::SetValues(const QString& query, const QString& count) {
    m_query->setText(query);
    m_count->setText(count);
}

void FoundListDialog::ShowStatus(const char* text) const {
    SendStatusText(m_owner, StatusWords(text));
}

// Cancel returns before anything changes, so an earlier found list and its hits remain as they
// were.
void StartFind(WindowHandle mainWindow, std::unique_ptr<FoundListDialog>& found) {
    auto criteria = std::make_unique<FindCriteria>();
    if (RunFindDialog(WidgetOf(mainWindow), *criteria) != 1) {
        return;
    }
    if (!found) {
        found = std::make_unique<FoundListDialog>(mainWindow);
    }
    // Posting moves the criteria into the message, so they outlive this function. The list is
    // hidden meanwhile, and SearchDone shows it again if there are hits.
    PostOwned(found->Handle(), UM_STARTFIND, std::move(criteria));
    found->hide();
}

} // namespace zor
