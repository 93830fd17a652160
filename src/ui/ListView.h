// The list control of the reader's list dialogs: a detail view over one of the row models,
// optionally split into two panes side by side that scroll up and down together and share
// one selection (the message rows split after "Subject:").
#pragma once

#include "ui/ListModels.h"

#include <QWidget>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;
class QSplitter;
class QTreeView;

namespace zor {

enum class ListKind { Messages = 1, Files = 2, Conferences = 3 };

class ListView : public QWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    // Gives the empty list the columns of `kind`, sized in the list's font (and again when it
    // changes). `splitBar` is the width of the left pane in pixels as the dialog saved it, 0
    // (or narrower than the From column) for 75 average characters of the list's font, -1
    // for no split. The split bar keeps its share of the width as the list grows or shrinks.
    // Kinds without a model here are refused (-1).
    int SetupListView(ListKind kind, int splitBar);
    // Lets clicks on the titles of `columns` emit TitleClicked; other titles take no clicks.
    void SetSortableColumns(const std::vector<int>& columns);
    // Marks the title of the column the rows are sorted by; -1 for none.
    void MarkSortColumn(int column);

    // The models of kinds 1 and 3; nullptr for the other kinds.
    MessageRowModel* Messages() const { return m_messages; }
    ConferenceRowModel* Conferences() const { return m_conferences; }

    int CountRows() const;
    // Selects row n and gives it the cursor; a row outside the visible area is scrolled to
    // the top. 0 and nothing changed for a missing row or the row already selected; n = -1
    // takes the selected row again, without that test. 1 when it selected.
    int SelectRow(int n);
    // The row after (direction > 0) or before (< 0) the selected one.
    int SelectAdjacentRow(int direction);
    // The selected row's texts changed: draw it again.
    void RedrawSelectedRow();
    // The selected row, or -1.
    int SelectedRowIndex() const;
    // The message or conference of the selected row: nullptr or -1 without one.
    const MessageRow* SelectedRow() const;
    int SelectedConference() const;
    // The width of the left pane, or -1 when the list is not split.
    int SplitBarPosition() const;
    // The pane with the leading columns; it takes the focus.
    QTreeView* LeadingPane() const { return m_panes.front(); }

signals:
    // A row was double-clicked.
    void RowChosen();
    // The title of a sortable column was clicked.
    void TitleClicked(int column);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QTreeView* AddPane();
    void ShowColumns(QAbstractItemModel* model, int splitColumn, int splitBar);
    // The designed widths in the list's font, in every pane; the grow columns start again.
    void SizeColumns();
    void SplitPanes(int splitColumn);
    // The split bar at its share of the present width.
    void KeepSplitShare();
    void OnTitleClicked(int column);
    // Selects the current row, or the first, when a filled list has none selected.
    void KeepARowSelected();
    QItemSelectionModel* Selection() const;

    QSplitter* m_splitter;
    std::vector<QTreeView*> m_panes;
    const std::vector<int>* m_widths = nullptr;      // column widths in average characters
    const std::vector<int>* m_growColumns = nullptr; // the columns that take spare width
    double m_splitShare = -1;                        // left pane / width; -1 until shown
    std::vector<int> m_sortable;
    int m_sortColumn = -1;
    QAbstractItemModel* m_model = nullptr;
    MessageRowModel* m_messages = nullptr;
    ConferenceRowModel* m_conferences = nullptr;
};

} // namespace zor
