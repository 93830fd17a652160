#include "reading/BookmarkDialog.h"

#include "core/Settings.h"
#include "core/UserMessages.h"
#include "core/WindowPlacement.h"

#include <QPushButton>
#include <array>

namespace zor {

namespace {

constexpr int ListId = 241;
constexpr int GotoId = 230;
constexpr int KeepOpenId = 231;
constexpr int CancelId = 2;

// The buttons keep their place at the lower left: rules without flags.
constexpr std::array Rules{
    LayoutItem{ListId, LayoutRule::GrowWidth | LayoutRule::GrowHeight},
    LayoutItem{601, LayoutRule::GrowWidth | LayoutRule::GrowHeight},
    LayoutItem{GotoId, 0},
    LayoutItem{CancelId, 0},
    LayoutItem{KeepOpenId, 0},
};

// The check box's state is not kept.
constexpr ListDialogDesign Design{.title = "Bookmarks",
                                  .windowName = WindowName::BkMkDlg,
                                  .listId = ListId,
                                  .width = 480,
                                  .height = 200,
                                  .frame = {4, 4, 472, 170},
                                  .list = {6, 6, 468, 166},
                                  .checkToggle = 0,
                                  .rules = Rules,
                                  .trackFlags = TrackLimit::ShrinkWidth | TrackLimit::ShrinkHeight};

} // namespace

BookmarkDialog::BookmarkDialog(WindowHandle owner) : ListDialog(owner, Design) {
    QPushButton* go = AddButton(GotoId, "Goto", {4, 180, 54, 14});
    go->setDefault(true);
    go->setEnabled(false); // going to a bookmark comes with the bookmarks themselves
    connect(AddButton(CancelId, "Cancel", {62, 180, 54, 14}), &QPushButton::clicked, this,
            &BookmarkDialog::reject);
    FinishSetup(AddCheckBox(KeepOpenId, "&Keep Dialog Open", {124, 182, 100, 10}));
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
