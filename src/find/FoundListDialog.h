// The "Items Found" dialog: the hits of the last search, from which the user goes to a
// message and through which Find Next and Find Previous step. Created by the first search and
// kept, hidden and shown, until the main window ends. It owns the search thread.
#pragma once

#include "find/FindCriteria.h"
#include "find/FindSearch.h"
#include "ui/ListDialog.h"

#include <memory>

class QLabel;

namespace zor {

class FoundListDialog : public ListDialog {
    Q_OBJECT
public:
    // Created hidden, owned by the main window `owner`.
    explicit FoundListDialog(WindowHandle owner);
    // Stops a running search first.
    ~FoundListDialog() override;

    // A search is running.
    bool Searching() const { return m_serial != 0; }

private:
    MsgParam HandleListMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    void MessagesMoved(const PositionMap& moved) override;
    void StartSearch(std::unique_ptr<FindCriteria> criteria);
    void ClearFound();
    void SearchDone(int serial);
    int GotoFound(int direction, bool keepShown);
    void FindAdjacent(int direction, bool keepShown);
    void ShowFoundText();
    void SetValues(const QString& query, const QString& count);
    void ShowStatus(const char* text) const;

    QCheckBox* m_keepOpen = nullptr;
    QLabel* m_query;
    QLabel* m_count;
    FindCriteria m_criteria;
    FindSearch m_search;
    int m_serial = 0; // the running search, 0 for none
};

// Command 481: runs the Find dialog over the main window and hands the search to the found
// list, which is created the first time.
void StartFind(WindowHandle mainWindow, std::unique_ptr<FoundListDialog>& found);

} // namespace zor
