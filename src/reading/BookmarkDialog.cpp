/*
 * Keeps the bookmarks as rows of the dialog's message list, with no second store beside it. Window
 * messages add one bookmark, clear them all or save the messages they name, while Goto makes the
 * chosen row the packet's current message and tells the owner by posted messages. A conference and
 * a position identify a bookmark, packed into one number when it travels.
 */
#include "reading/BookmarkDialog.h"

#include "core/Settings.h"
#include "core/StatusText.h"
#include "core/UserMessages.h"
#include "output/SaveMessages.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QCheckBox>
#include <QPushButton>

namespace zor {

namespace {

constexpr int ListId = 241;

constexpr auto Rules = MessageRowsRules(ListId);
// The check box's state is not kept.
constexpr ListDialogDesign Design =
    MessageRowsDesign("Bookmarks", WindowName::BkMkDlg, ListId, 0, Rules);

} // namespace

BookmarkDialog::BookmarkDialog(WindowHandle owner) : ListDialog(owner, Design) {
    AssociateHelp(this, 10);
    // This call also sets m_keepOpen, so it has to come before FinishSetup, which is given the
    // check box.
    connect(AddMessageRowsButtons(m_keepOpen), &QPushButton::clicked, this, &BookmarkDialog::Goto);
    connect(m_list, &ListView::RowChosen, this, &BookmarkDialog::Goto);
    FinishSetup(m_keepOpen);
    m_list->SetupListView(ListKind::Messages, Query(Key::BookmarkListSplitBar));
}

MsgParam BookmarkDialog::HandleListMessage(std::uint32_t msg, MsgParam mp1, MsgParam) {
    switch (msg) {
    case UM_ADDBOOKMARK:
        // A bookmark for conference 3 at position 10 arrives as 3 * 65536 + 10 = 196618: the high
        // word gives 3, the low word 10.
        AddBookmark(HighWord(mp1), LowWord(mp1));
        return 0;
    case UM_CLEARBOOKMARKS:
        m_list->Messages()->RemoveAllRows();
        return 0;
    case UM_SAVEBOOKMARKS:
        SaveBookmarks();
        return 0;
    default:
        return 0;
    }
}

bool BookmarkDialog::HasBookmark(int conference, std::int32_t position) const {
    const MessageRowModel& rows = *m_list->Messages();
    for (int i = 0; i < rows.rowCount(); ++i) {
        const MessageRow* row = rows.RowAt(i);
        if (row->conference == conference && row->position == position) {
            return true;
        }
    }
    return false;
}

// Does nothing without a packet, for a bookmark already in the list, or when the packet has no
// such message; the header is fetched only as that check. The status text is sent only once a row
// has been handed to the list.
void BookmarkDialog::AddBookmark(int conference, std::int32_t position) {
    const Packet* packet = QueryPacket();
    const MessageHeader* header = nullptr;
    if (!packet || HasBookmark(conference, position) ||
        GetHeader(*packet, conference, position, header) != 0) {
        return;
    }
    auto batch = AllocateRows<MessageRow>(1);
    if (!batch || FillMessageRow(*batch, conference, position, 0) != 0) {
        return;
    }
    m_list->Messages()->InsertRows(*packet, *batch);
    SendStatusText(m_owner, StatusWords("Bookmark Dropped."));
}

std::vector<std::uint32_t> BookmarkDialog::Bookmarks() const {
    const MessageRowModel& rows = *m_list->Messages();
    std::vector<std::uint32_t> values;
    values.reserve(std::size_t(rows.rowCount()));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const MessageRow* bookmark = rows.RowAt(i);
        values.push_back(std::uint32_t(BookmarkValue(bookmark->conference, bookmark->position)));
    }
    return values;
}

// Every bookmarked message in list order, or none when one of them is gone.
void BookmarkDialog::SaveBookmarks() {
    const Packet* packet = QueryPacket();
    if (!packet) {
        return;
    }
    const MessageRowModel& rows = *m_list->Messages();
    std::vector<const MessageHeader*> headers(std::size_t(rows.rowCount()));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const MessageRow* row = rows.RowAt(i);
        if (GetHeader(*packet, row->conference, row->position, headers[std::size_t(i)]) != 0) {
            return;
        }
    }
    SaveMessages(m_owner, *packet, headers);
}

void BookmarkDialog::Goto() {
    Packet* packet = QueryPacket();
    if (!packet) {
        return;
    }
    const int selected = m_list->SelectedRowIndex();
    // The conference is selected first, because SelectMessage takes only a position. The two posts
    // are handled after this function has returned. Without a chosen row, or when a selection
    // fails, nothing is posted, yet ReturnToOwner is still called.
    if (const MessageRow* row = m_list->SelectedRow();
        row && SelectConference(*packet, row->conference) == 0 &&
        SelectMessage(*packet, row->position) == 0) {
        PostMsg(m_owner, UM_CONFERENCECHANGED);
        PostMsg(m_owner, UM_SHOWMESSAGE);
        m_list->SelectRow(selected);
    }
    // "Keep Dialog Open" works as in the message list.
    ReturnToOwner(!m_keepOpen->isChecked());
}

} // namespace zor
