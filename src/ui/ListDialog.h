// What the conference and message lists share: a modeless dialog owned by the main window,
// created hidden, with one list, one check box kept in "Toggles", its placement kept under
// its window name, and the focus moved to the list whenever it is shown or activated.
#pragma once

#include "packet/Packet.h"
#include "packet/SortOrder.h"
#include "platform/QtWindowMessage.h"
#include "ui/DialogLayout.h"
#include "ui/DialogUtil.h"
#include "ui/ListView.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

class QCheckBox;
class QPushButton;

namespace zor {

// Controls every list dialog has.
namespace ListControl {
constexpr int Frame = 601;
constexpr int Goto = 230;
constexpr int KeepOpen = 231;
constexpr int Cancel = 2;
} // namespace ListControl

struct ListDialogDesign {
    const char* title;
    std::string_view windowName; // placement name ("ConfDlg", "MsgDlg")
    int listId;
    int width, height; // dialog units
    UnitRect frame, list;
    std::uint32_t checkToggle; // the "Toggles" bit of the check box
    std::span<const LayoutItem> rules;
    std::uint8_t trackFlags;
    int frameId = ListControl::Frame;
};

// The dialogs that list message rows (messages, bookmarks) share one layout: the list and
// its frame grow with the dialog; Goto, Cancel and "Keep Dialog Open" keep their place at the
// lower left (rules without flags).
constexpr std::array<LayoutItem, 5> MessageRowsRules(std::uint16_t listId) {
    return {LayoutItem{listId, LayoutRule::GrowWidth | LayoutRule::GrowHeight},
            LayoutItem{ListControl::Frame, LayoutRule::GrowWidth | LayoutRule::GrowHeight},
            LayoutItem{ListControl::Goto, 0}, LayoutItem{ListControl::Cancel, 0},
            LayoutItem{ListControl::KeepOpen, 0}};
}
constexpr ListDialogDesign MessageRowsDesign(const char* title, std::string_view windowName,
                                             int listId, std::uint32_t checkToggle,
                                             std::span<const LayoutItem> rules) {
    return {.title = title,
            .windowName = windowName,
            .listId = listId,
            .width = 480,
            .height = 200,
            .frame = {4, 4, 472, 170},
            .list = {6, 6, 468, 166},
            .checkToggle = checkToggle,
            .rules = rules,
            .trackFlags = TrackLimit::ShrinkWidth | TrackLimit::ShrinkHeight};
}

class ListDialog : public QDialog, public MessageWindow {
    Q_OBJECT
public:
    // Answers what every list dialog shares: UM_FOCUSCONTROL, and for lists of message rows
    // UM_REPLYKILLED and UM_MESSAGESMOVED; the rest go to HandleListMessage.
    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) final;

    WindowHandle Handle() const { return m_handle; }
    ListView* List() const { return m_list; }
    // The list control as a window of its own, for its font and colour.
    WindowHandle ListHandle() const { return m_listHandle; }

protected:
    ListDialog(WindowHandle owner, const ListDialogDesign& design);
    // Saves the check box and the placement.
    ~ListDialog() override;

    // Call at the end of the subclass's constructor, when every control exists: installs the
    // resize rules and restores the check box and placement.
    void FinishSetup(QCheckBox* check);
    QCheckBox* AddCheckBox(int id, const char* text, const UnitRect& units);
    // The controls of the message-rows layout: Goto (the default button, returned), Cancel
    // and "Keep Dialog Open" (into `keepOpen`).
    QPushButton* AddMessageRowsButtons(QCheckBox*& keepOpen);

    // The messages of the dialog itself.
    virtual MsgParam HandleListMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) = 0;
    // The packet has a new order: the message rows follow their messages.
    virtual void MessagesMoved(const PositionMap& moved);
    virtual void FocusControl(MsgParam id);

    // The owner's open packet, or nullptr.
    Packet* QueryPacket() const;
    // Hides the dialog (unless told not to) and gives the main window the focus.
    void ReturnToOwner(bool hide = true);
    static void SoundErrorAlarm();

    // Cancel, Escape and the title bar's close button hide the dialog.
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

    WindowHandle m_owner;
    WindowHandle m_handle;
    ListView* m_list;

private:
    WindowHandle m_listHandle;
    void PostFocusList();

    const ListDialogDesign& m_design;
    QCheckBox* m_check = nullptr;
    std::unique_ptr<DialogLayout> m_layout;
};

// Sends UM_MESSAGESMOVED: the list dialog `dialog` follows the new order of ResortMessages.
void SendMessagesMoved(WindowHandle dialog, const PositionMap& moved);

} // namespace zor
