// The "Bookmarks" dialog: created hidden with the other lists, shown by the Bookmark menu.
// For now it holds its list and empties it; adding, going to and saving bookmarks come with
// the saved reading state.
#pragma once

#include "reading/ListDialog.h"

namespace zor {

class BookmarkDialog : public ListDialog {
    Q_OBJECT
public:
    // Created hidden, owned by the main window `owner`.
    explicit BookmarkDialog(WindowHandle owner);

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
};

} // namespace zor
