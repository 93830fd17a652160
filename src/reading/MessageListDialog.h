// The "Messages" dialog: the messages of the current conference in the current sort order;
// Goto makes one current. It lists one conference at a time and lists it again only when
// the current conference changes or after it was cleared.
#pragma once

#include "ui/ListDialog.h"

namespace zor {

class MessageListDialog : public ListDialog {
    Q_OBJECT
public:
    // Created hidden, owned by the main window `owner`.
    explicit MessageListDialog(WindowHandle owner);
    // Also saves "MsgDlg VBar" of a list that was shown.
    ~MessageListDialog() override;

    // The conference the list shows, -1 for none.
    int ShownConference() const { return m_shownConference; }

private:
    MsgParam HandleListMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    // Also leaves no row selected.
    void FocusControl(MsgParam id) override;
    void RefillMessages();
    void FillMessages(const Packet& packet, int conference, std::int32_t count);
    void SelectCurrentMessage();
    void Goto();
    // Sorts as the Sort Options item of the column's title does.
    void SortByTitle(int column);
    void ShowStatus(const char* text) const;

    QCheckBox* m_keepOpen;
    int m_shownConference = -1;
};

} // namespace zor
