#include "reading/BookmarkDialog.h"

#include "core/Settings.h"
#include "core/UserMessages.h"
#include "core/WindowPlacement.h"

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
    QCheckBox* keepOpen = nullptr;
    // Going to a bookmark comes with the bookmarks themselves.
    AddMessageRowsButtons(keepOpen)->setEnabled(false);
    FinishSetup(keepOpen);
    m_list->SetupListView(ListKind::Messages, QueryIntOption("BkMkDlg VBar", 0));
}

MsgParam BookmarkDialog::HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam) {
    switch (msg) {
    case UM_CLEARBOOKMARKS:
        m_list->Messages()->RemoveAllRows();
        return 0;
    case UM_FOCUSCONTROL:
        FocusControl(mp1);
        return 0;
    default:
        return 0;
    }
}

} // namespace zor
