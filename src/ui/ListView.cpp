#include "ui/ListView.h"

#include "ui/DialogUtil.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>

namespace zor {

namespace {

// Column widths in average characters of the list's font.
const std::vector<int> MessageWidths{4, 20, 20, 28, 18, 7, 12, 8};
const std::vector<int> ConferenceWidths{7, 28, 6, 10};
constexpr int MessageSplitColumn = int(MessageColumn::Conference);
constexpr int DefaultSplitCharacters = 75;
// The columns that take a pane's spare width: the first of them that the pane shows.
const std::vector<int> MessageNameColumns{int(MessageColumn::Subject),
                                          int(MessageColumn::Conference)};
const std::vector<int> ConferenceNameColumns{int(ConferenceColumn::Name)};

// The room a cell leaves its text.
QRect TextArea(const QStyleOptionViewItem& option) {
    const int margin = option.fontMetrics.averageCharWidth() / 2 + 1;
    return option.rect.adjusted(margin, 0, -margin, 0);
}

// Each cell is one line of text drawn in one call: the standard delegate lays every cell's
// text out anew on each paint, too slow for a page of a large list. The read mark is drawn
// the same way, in the highlight colours on a selected row, else black. A text cut to its
// cell shows whole as a tool tip.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette::ColorGroup group =
            (option.state & QStyle::State_Active) != 0 ? QPalette::Active : QPalette::Inactive;
        if (selected) {
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        }
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect area = TextArea(option);
        const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        painter->drawText(
            area, int(alignment | Qt::TextSingleLine),
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, area.width()));
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        return ShowCutTextTip(*event, view, index.data(Qt::ToolTipRole).toString(),
                              option.fontMetrics, TextArea(option).width());
    }
};

// One pane of the list. Its name column takes the width the pane has beyond its other
// columns, never less than the width it was given, so that a widened dialog shows more of
// the names.
class ListPane : public QTreeView {
public:
    using QTreeView::QTreeView;

    // Called once, when the pane has its columns.
    void SetNameColumns(const std::vector<int>& candidates) {
        m_nameColumn = -1;
        for (const int column : candidates) {
            if (!isColumnHidden(column)) {
                m_nameColumn = column;
                m_nameWidth = header()->sectionSize(column);
                break;
            }
        }
        // A column the user widens or narrows gives or takes the name column's room; the
        // name column itself is never narrower than the user makes it.
        connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            if (m_fitting) {
                return;
            }
            if (column == m_nameColumn) {
                m_nameWidth = size;
            }
            FitNameColumn();
        });
        FitNameColumn();
    }

protected:
    // Also called for every change of the viewport's size.
    void resizeEvent(QResizeEvent* event) override {
        QTreeView::resizeEvent(event);
        FitNameColumn();
    }

private:
    void FitNameColumn() {
        if (m_nameColumn < 0) {
            return;
        }
        int others = 0;
        for (int column = 0; column < header()->count(); ++column) {
            if (column != m_nameColumn && !isColumnHidden(column)) {
                others += header()->sectionSize(column);
            }
        }
        const int width = std::max(m_nameWidth, viewport()->width() - others);
        if (header()->sectionSize(m_nameColumn) != width) {
            m_fitting = true;
            header()->resizeSection(m_nameColumn, width);
            m_fitting = false;
        }
    }

    int m_nameColumn = -1;
    int m_nameWidth = 0; // the least width: as designed, or as the user dragged it
    bool m_fitting = false;
};

} // namespace

ListView::ListView(QWidget* parent) : QWidget(parent), m_splitter(new QSplitter(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    m_splitter->setChildrenCollapsible(false);
    setFocusProxy(AddPane());
}

QTreeView* ListView::AddPane() {
    auto* pane = new ListPane(m_splitter);
    pane->setRootIsDecorated(false);
    pane->setItemsExpandable(false);
    pane->setUniformRowHeights(true);
    pane->setAllColumnsShowFocus(true);
    pane->setSelectionMode(QAbstractItemView::SingleSelection);
    pane->setSelectionBehavior(QAbstractItemView::SelectRows);
    pane->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pane->header()->setSectionsMovable(false);
    pane->header()->setStretchLastSection(false);
    pane->setItemDelegate(new CellDelegate(pane));
    connect(pane, &QTreeView::doubleClicked, this, &ListView::RowChosen);
    m_panes.push_back(pane);
    return pane;
}

int ListView::SetupListView(ListKind kind, int splitBar) {
    switch (kind) {
    case ListKind::Messages:
        m_messages = new MessageRowModel(this);
        ShowColumns(m_messages, MessageWidths, MessageSplitColumn, splitBar);
        FitNameColumns(MessageNameColumns);
        return 0;
    case ListKind::Conferences:
        m_conferences = new ConferenceRowModel(this);
        ShowColumns(m_conferences, ConferenceWidths, 0, -1);
        FitNameColumns(ConferenceNameColumns);
        return 0;
    default:
        return -1;
    }
}

void ListView::ShowColumns(QAbstractItemModel* model, const std::vector<int>& widths,
                           int splitColumn, int splitBar) {
    m_model = model;
    const int character = fontMetrics().averageCharWidth();
    QHeaderView* header = LeadingPane()->header();
    LeadingPane()->setModel(model);
    for (int column = 0; column < int(widths.size()); ++column) {
        // A title wider than its data keeps the column wide enough to read it.
        const int title =
            fontMetrics().horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()) +
            2 * character;
        header->resizeSection(column, std::max(widths[std::size_t(column)] * character, title));
    }
    if (splitBar >= 0 && splitColumn > 0) {
        SplitPanes(splitColumn, splitBar);
    }
    // A filled list always has a selected row, so that Enter and Goto act on one.
    connect(model, &QAbstractItemModel::rowsInserted, this, &ListView::KeepARowSelected);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ListView::KeepARowSelected);
    connect(Selection(), &QItemSelectionModel::selectionChanged, this, &ListView::KeepARowSelected);
}

void ListView::FitNameColumns(const std::vector<int>& candidates) {
    for (QTreeView* pane : m_panes) {
        static_cast<ListPane*>(pane)->SetNameColumns(candidates);
    }
}

void ListView::KeepARowSelected() {
    if (CountRows() == 0 || SelectedRowIndex() >= 0) {
        return;
    }
    const QModelIndex current = Selection()->currentIndex();
    SelectRow(current.isValid() ? current.row() : 0);
}

void ListView::SplitPanes(int splitColumn, int splitBar) {
    QTreeView* leading = LeadingPane();
    QTreeView* trailing = AddPane();
    trailing->setModel(m_model);
    QItemSelectionModel* own = trailing->selectionModel();
    trailing->setSelectionModel(leading->selectionModel());
    delete own;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        trailing->header()->resizeSection(column, leading->header()->sectionSize(column));
        leading->setColumnHidden(column, column >= splitColumn);
        trailing->setColumnHidden(column, column < splitColumn);
    }
    // One vertical scroll bar for both; both keep a horizontal one so that the panes show
    // the same rows.
    leading->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leading->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    trailing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(leading->verticalScrollBar(), &QScrollBar::valueChanged, trailing->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(trailing->verticalScrollBar(), &QScrollBar::valueChanged, leading->verticalScrollBar(),
            &QScrollBar::setValue);
    // A pane scrolled before the other had laid out its rows is caught up with.
    const auto catchUp = [leading, trailing] {
        trailing->verticalScrollBar()->setValue(leading->verticalScrollBar()->value());
    };
    connect(leading->verticalScrollBar(), &QScrollBar::rangeChanged, this, catchUp);
    connect(trailing->verticalScrollBar(), &QScrollBar::rangeChanged, this, catchUp);
    const int left =
        splitBar > 0 ? splitBar : DefaultSplitCharacters * fontMetrics().averageCharWidth();
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({left, std::max(1, width() - left)});
}

QItemSelectionModel* ListView::Selection() const {
    return LeadingPane()->selectionModel();
}

int ListView::CountRows() const {
    return m_model ? m_model->rowCount() : 0;
}

int ListView::SelectedRowIndex() const {
    const QModelIndexList rows = Selection() ? Selection()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.front().row();
}

int ListView::SelectRow(int n) {
    const int selected = SelectedRowIndex();
    if (n == -1) {
        n = selected;
    } else if (n == selected) {
        return 0;
    }
    if (n < 0 || n >= CountRows()) {
        return 0;
    }
    QTreeView* pane = LeadingPane();
    const QModelIndex row = m_model->index(n, 0);
    const bool outside = !pane->visualRect(row).intersects(pane->viewport()->rect());
    Selection()->setCurrentIndex(row,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (outside) {
        pane->scrollTo(row, QAbstractItemView::PositionAtTop);
    }
    return 1;
}

int ListView::SelectAdjacentRow(int direction) {
    const int step = direction > 0 ? 1 : (direction < 0 ? -1 : 0);
    const int target = SelectedRowIndex() + step;
    // Row -1 would mean "the selected row again".
    return step == 0 || target < 0 ? 0 : SelectRow(target);
}

void ListView::RedrawSelectedRow() {
    if (const int row = SelectedRowIndex(); row >= 0) {
        emit m_model->dataChanged(m_model->index(row, 0),
                                  m_model->index(row, m_model->columnCount() - 1));
    }
}

const MessageRow* ListView::SelectedRow() const {
    return m_messages ? m_messages->RowAt(SelectedRowIndex()) : nullptr;
}

int ListView::SelectedConference() const {
    return m_conferences ? m_conferences->ConferenceRowAt(SelectedRowIndex()) : -1;
}

int ListView::SplitBarPosition() const {
    return m_panes.size() > 1 ? m_splitter->sizes().front() : -1;
}

} // namespace zor
