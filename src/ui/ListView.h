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

    // Gives the empty list the columns of `kind`. `splitBar` is the width of
    // the left pane in pixels as the dialog saved it, 0 for 75 average characters of the
    // list's font, -1 for no split. Kinds without a model here are refused (-1).
    int SetupListView(ListKind kind, int splitBar);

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

private:
    QTreeView* AddPane();
    void ShowColumns(QAbstractItemModel* model, const std::vector<int>& widths, int splitColumn,
                     int splitBar);
    void SplitPanes(int splitColumn, int splitBar);
    // Each pane widens the first of these columns that it shows into its spare width.
    void FitNameColumns(const std::vector<int>& candidates);
    // Selects the current row, or the first, when a filled list has none selected.
    void KeepARowSelected();
    QItemSelectionModel* Selection() const;

    QSplitter* m_splitter;
    std::vector<QTreeView*> m_panes;
    QAbstractItemModel* m_model = nullptr;
    MessageRowModel* m_messages = nullptr;
    ConferenceRowModel* m_conferences = nullptr;
};

} // namespace zor
