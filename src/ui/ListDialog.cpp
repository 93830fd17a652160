/*
 * Base of the list dialogs: it places the list, its frame and the shared buttons, and keeps the
 * check box and placement between runs. The constructor builds the common controls, the subclass
 * adds its own and then calls FinishSetup, and the destructor writes the state back. Messages
 * arrive in HandleMessage, which answers the shared ones and passes the rest to the subclass.
 * Cancelling only hides the dialog, so its rows survive until it is shown again.
 */
#include "ui/ListDialog.h"

#include "core/ReadingHost.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "ui/DialogUtil.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QPushButton>

namespace zor {

// The design is kept by reference and read again in the destructor, so it must outlive the dialog.
ListDialog::ListDialog(WindowHandle owner, const ListDialogDesign& design)
    : QDialog(WidgetOf(owner)), m_owner(owner), m_handle(RegisterWindow(this, this)),
      m_list(new ListView(this)), m_design(design) {
    setWindowTitle(QString::fromLatin1(design.title));
    resize(DialogSize(this, design.width, design.height));
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    PlaceControl(this, frame, design.frameId, design.frame);
    // The frame is only drawn around the list: under it, so that the mouse reaches the list.
    frame->lower();
    PlaceControl(this, m_list, design.listId, design.list);
    m_listHandle = RegisterPlainWindow(m_list);
}

ListDialog::~ListDialog() {
    // Null if FinishSetup was never reached. The check box is a child widget, which Qt deletes
    // later in the base destructor, so it can still be read here.
    if (m_check) {
        SetToggle(m_design.checkToggle, m_check->isChecked());
    }
    SaveWindowSettings(this, m_design.listId, m_design.windowName);
}

QCheckBox* ListDialog::AddCheckBox(int id, const char* text, const UnitRect& units) {
    auto* check = new QCheckBox(QString::fromLatin1(text), this);
    PlaceControl(this, check, id, units);
    return check;
}

// Only Cancel is connected here; the caller connects the returned button.
QPushButton* ListDialog::AddMessageRowsButtons(QCheckBox*& keepOpen) {
    QPushButton* go = PlaceButton(this, "Goto", ListControl::Goto, {4, 180, 54, 14});
    go->setDefault(true);
    connect(PlaceButton(this, "Cancel", ListControl::Cancel, {62, 180, 54, 14}),
            &QPushButton::clicked, this, &ListDialog::reject);
    keepOpen = AddCheckBox(ListControl::KeepOpen, "&Keep Dialog Open", {124, 182, 100, 10});
    return go;
}

// The layout is created while the dialog still has its designed size, before the restore can
// change it.
void ListDialog::FinishSetup(QCheckBox* check) {
    m_check = check;
    m_layout = CreateDialogLayout(this, m_design.rules, m_design.trackFlags);
    ReduceSystemMenu(this);
    check->setChecked(IsToggleSet(m_design.checkToggle));
    RestoreWindowSettings(this, m_design.listId, m_design.windowName);
}

MsgParam ListDialog::HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) {
    // Null for a list that does not show message rows; the cases below then have nothing to do.
    MessageRowModel* rows = m_list->Messages();
    switch (msg) {
    case UM_FOCUSCONTROL:
        FocusControl(mp1);
        return 0;
    case UM_REPLYKILLED:
        // Reply positions shift when one goes.
        if (rows != nullptr) {
            rows->RemoveConferenceRows(RepliesConference);
        }
        return 0;
    case UM_MESSAGESMOVED:
        // The message carries a pointer to the sender's map, hence the double dereference.
        if (const auto moved = TakePosted<const PositionMap*>(mp1)) {
            MessagesMoved(**moved);
        }
        return 0;
    default:
        return HandleListMessage(msg, mp1, mp2);
    }
}

void ListDialog::MessagesMoved(const PositionMap& moved) {
    if (MessageRowModel* rows = m_list->Messages()) {
        rows->FollowMoves(moved);
    }
}

Packet* ListDialog::QueryPacket() const {
    // The qualifier picks the free function; without it the method would call itself.
    return zor::QueryPacket();
}

void ListDialog::ReturnToOwner(bool hide) {
    if (hide) {
        QDialog::hide();
    }
    if (QWidget* owner = WidgetOf(m_owner)) {
        owner->activateWindow();
        owner->setFocus();
    }
}

void ListDialog::FocusControl(MsgParam id) {
    if (QWidget* control = FindControl(this, int(id))) {
        control->setFocus();
    }
}

void ListDialog::SoundErrorAlarm() {
    QApplication::beep();
}

// QDialog::reject is not called, so no finished or rejected signal is sent.
void ListDialog::reject() {
    ReturnToOwner();
}

// Posted, so that the focus moves after the current show or activation event is done.
void ListDialog::PostFocusList() {
    PostMsg(m_handle, UM_FOCUSCONTROL, m_design.listId);
}

void ListDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    PostFocusList();
}

void ListDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The event comes on losing activation too; only gaining it moves the focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        PostFocusList();
    }
}

// Passes the address, not a copy: the map must live until the message is handled.
void SendMessagesMoved(WindowHandle dialog, const PositionMap& moved) {
    SendOwned(dialog, UM_MESSAGESMOVED, &moved);
}

} // namespace zor
