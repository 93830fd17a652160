// The "Conferences" dialog: the packet's conferences with their counts and read shares; Goto
// makes one current, Add and Drop mark one to be added or dropped at the BBS.
#pragma once

#include "ui/ListDialog.h"

namespace zor {

class ConferenceListDialog : public ListDialog {
    Q_OBJECT
public:
    // Created hidden, owned by the main window `owner`.
    explicit ConferenceListDialog(WindowHandle owner);

private:
    MsgParam HandleListMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    void FillConferences();
    // Selects the row `offset` rows from the current conference's row.
    void SelectRelativeToCurrent(int offset);
    void Goto();
    void RequestMembership(int (*request)(Packet&, int));

    QCheckBox* m_showAll;
};

} // namespace zor
