// The "Bookmarks" dialog: created hidden with the other lists, shown by the Bookmark menu. A
// bookmark is a message row, told apart by its conference and position; the saved reading
// state of the packet asks for the bookmarks as it is saved and adds them back as it is
// restored; the bookmarked messages are saved to a file on request.
#pragma once

#include "ui/ListDialog.h"

namespace zor {

class BookmarkDialog : public ListDialog {
    Q_OBJECT
public:
    // Created hidden, owned by the main window `owner`.
    explicit BookmarkDialog(WindowHandle owner);

    // Every bookmark as its value, in list order.
    std::vector<std::uint32_t> Bookmarks() const;

    // A bookmark as it travels between windows: conference index << 16 | position.
    static constexpr MsgParam BookmarkValue(int conference, std::int32_t position) {
        return MakeParam(static_cast<std::uint16_t>(position),
                         static_cast<std::uint16_t>(conference));
    }

private:
    MsgParam HandleListMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    void AddBookmark(int conference, std::int32_t position);
    bool HasBookmark(int conference, std::int32_t position) const;
    void SaveBookmarks();
    void Goto();

    QCheckBox* m_keepOpen = nullptr;
};

} // namespace zor
