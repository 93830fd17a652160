#include "ui/ListView.h"

#include "ui/DialogUtil.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <cstdint>

namespace zor {

namespace {

// Column widths in average characters of the list's font.
const std::vector<int> MessageWidths{4, 20, 20, 28, 18, 7, 12, 8};
const std::vector<int> ConferenceWidths{7, 28, 6, 10};
constexpr int MessageSplitColumn = int(MessageColumn::Conference);
constexpr int DefaultSplitCharacters = 75;
// The columns that take a pane's spare width, those of them that the pane shows: the names
// of people and the subject in the left pane, the conference in the right one.
const std::vector<int> MessageGrowColumns{int(MessageColumn::From), int(MessageColumn::Subject),
                                          int(MessageColumn::Conference)};
const std::vector<int> ConferenceGrowColumns{int(ConferenceColumn::Name)};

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

// One pane of the list. Its grow columns take the width the pane has beyond its other
// columns, shared in the ratio of their designed widths and never narrower than those, so that
// a widened dialog shows more of the names. A grow column the user sizes keeps that size; when
// the user has sized them all, the last one takes the room.
class ListPane : public QTreeView {
public:
    explicit ListPane(QWidget* parent) : QTreeView(parent) {
        // A column the user widens or narrows gives or takes the grow columns' room.
        connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            if (m_fitting) {
                return;
            }
            for (GrowColumn& grow : m_grow) {
                if (grow.column == column) {
                    grow.least = size;
                    grow.userSized = true;
                }
            }
            FitGrowColumns();
        });
    }

    // Called whenever the pane's columns have their designed widths.
    void SetGrowColumns(const std::vector<int>& candidates) {
        m_grow.clear();
        for (const int column : candidates) {
            if (!isColumnHidden(column)) {
                m_grow.push_back({column, header()->sectionSize(column), false});
            }
        }
        FitGrowColumns();
    }

protected:
    // Also called for every change of the viewport's size.
    void resizeEvent(QResizeEvent* event) override {
        QTreeView::resizeEvent(event);
        FitGrowColumns();
    }

private:
    struct GrowColumn {
        int column;
        int least; // as designed, or as the user dragged it
        bool userSized;
    };

    bool IsGrowColumn(int column) const {
        return std::any_of(m_grow.begin(), m_grow.end(),
                           [column](const GrowColumn& grow) { return grow.column == column; });
    }

    bool TakesRoom(const GrowColumn& grow) const {
        const bool allSized = std::all_of(m_grow.begin(), m_grow.end(),
                                          [](const GrowColumn& g) { return g.userSized; });
        return allSized ? &grow == &m_grow.back() : !grow.userSized;
    }

    void FitGrowColumns() {
        int spare = viewport()->width();
        int takersLeast = 0;
        for (int column = 0; column < header()->count(); ++column) {
            if (!isColumnHidden(column) && !IsGrowColumn(column)) {
                spare -= header()->sectionSize(column);
            }
        }
        for (const GrowColumn& grow : m_grow) {
            spare -= grow.least;
            takersLeast += TakesRoom(grow) ? grow.least : 0;
        }
        spare = std::max(spare, 0);
        int given = 0;
        m_fitting = true;
        for (const GrowColumn& grow : m_grow) {
            int width = grow.least;
            if (TakesRoom(grow)) {
                const int share =
                    takersLeast > 0 ? int(std::int64_t{spare} * grow.least / takersLeast) : 0;
                width += share;
                given += share;
            }
            if (&grow == &m_grow.back()) {
                width += spare - given; // what the rounding left
            }
            if (header()->sectionSize(grow.column) != width) {
                header()->resizeSection(grow.column, width);
            }
        }
        m_fitting = false;
    }

    std::vector<GrowColumn> m_grow;
    bool m_fitting = false;
};

} // namespace

ListView::ListView(QWidget* parent) : QWidget(parent), m_splitter(new QSplitter(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    m_splitter->setChildrenCollapsible(false);
    setFocusProxy(AddPane());
    // Only a drag of the bar by the user moves it; it then keeps its new share.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = m_splitter->sizes();
        if (sizes.size() == 2 && sizes[0] + sizes[1] > 0) {
            m_splitShare = double(sizes[0]) / double(sizes[0] + sizes[1]);
        }
    });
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
    pane->header()->setSectionsClickable(false);
    connect(pane->header(), &QHeaderView::sectionClicked, this, &ListView::OnTitleClicked);
    pane->setItemDelegate(new CellDelegate(pane));
    connect(pane, &QTreeView::doubleClicked, this, &ListView::RowChosen);
    m_panes.push_back(pane);
    return pane;
}

int ListView::SetupListView(ListKind kind, int splitBar) {
    switch (kind) {
    case ListKind::Messages:
        m_messages = new MessageRowModel(this);
        m_widths = &MessageWidths;
        m_growColumns = &MessageGrowColumns;
        ShowColumns(m_messages, MessageSplitColumn, splitBar);
        return 0;
    case ListKind::Conferences:
        m_conferences = new ConferenceRowModel(this);
        m_widths = &ConferenceWidths;
        m_growColumns = &ConferenceGrowColumns;
        ShowColumns(m_conferences, 0, -1);
        return 0;
    default:
        return -1;
    }
}

void ListView::ShowColumns(QAbstractItemModel* model, int splitColumn, int splitBar) {
    m_model = model;
    LeadingPane()->setModel(model);
    if (splitBar >= 0 && splitColumn > 0) {
        SplitPanes(splitColumn);
    }
    SizeColumns();
    if (m_panes.size() > 1) {
        // A bar saved too far left (by a list never laid out) would hide the names.
        const int least = LeadingPane()->header()->sectionSize(int(MessageColumn::From));
        const int left = splitBar >= least
                             ? splitBar
                             : DefaultSplitCharacters * fontMetrics().averageCharWidth();
        m_splitter->setSizes({left, std::max(1, width() - left)});
    }
    // A filled list always has a selected row, so that Enter and Goto act on one.
    connect(model, &QAbstractItemModel::rowsInserted, this, &ListView::KeepARowSelected);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ListView::KeepARowSelected);
    connect(Selection(), &QItemSelectionModel::selectionChanged, this, &ListView::KeepARowSelected);
}

void ListView::SizeColumns() {
    if (m_model == nullptr || m_widths == nullptr) {
        return;
    }
    // The titles are drawn in the header's font, the cells in the list's.
    const int character = fontMetrics().averageCharWidth();
    for (QTreeView* pane : m_panes) {
        QHeaderView* header = pane->header();
        const int padding =
            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
            header->fontMetrics().averageCharWidth();
        for (int column = 0; column < int(m_widths->size()); ++column) {
            // A title wider than its data keeps the column wide enough to read it, with the
            // room of the sort mark.
            const int title =
                header->fontMetrics().horizontalAdvance(
                    m_model->headerData(column, Qt::Horizontal).toString()) +
                padding + header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
            header->resizeSection(column,
                                  std::max((*m_widths)[std::size_t(column)] * character, title));
        }
        static_cast<ListPane*>(pane)->SetGrowColumns(*m_growColumns);
    }
}

void ListView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        SizeColumns();
    }
}

// The panes are laid out by now: the bar as set up (or restored) gives the share.
void ListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const QList<int> sizes = m_splitter->sizes();
    if (m_splitShare < 0 && sizes.size() == 2 && sizes[0] + sizes[1] > 0) {
        m_splitShare = double(sizes[0]) / double(sizes[0] + sizes[1]);
    }
}

void ListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    KeepSplitShare();
}

void ListView::KeepSplitShare() {
    const QList<int> sizes = m_splitter->sizes();
    if (m_panes.size() < 2 || sizes.size() != 2) {
        return;
    }
    const int total = sizes[0] + sizes[1];
    if (total <= 0) {
        return;
    }
    if (m_splitShare < 0) {
        return;
    }
    const int left = int(m_splitShare * total + 0.5);
    if (left != sizes[0]) {
        m_splitter->setSizes({left, total - left});
    }
}

void ListView::SetSortableColumns(const std::vector<int>& columns) {
    m_sortable = columns;
    for (QTreeView* pane : m_panes) {
        pane->header()->setSectionsClickable(!columns.empty());
    }
}

void ListView::OnTitleClicked(int column) {
    // The header turns its own mark at a click: the mark follows the order, not the clicks.
    MarkSortColumn(m_sortColumn);
    if (std::find(m_sortable.begin(), m_sortable.end(), column) != m_sortable.end()) {
        emit TitleClicked(column);
    }
}

void ListView::MarkSortColumn(int column) {
    m_sortColumn = column;
    for (QTreeView* pane : m_panes) {
        QHeaderView* header = pane->header();
        const bool shown = column >= 0 && !pane->isColumnHidden(column);
        header->setSortIndicatorShown(shown);
        header->setSortIndicator(shown ? column : -1, Qt::AscendingOrder);
    }
}

void ListView::KeepARowSelected() {
    if (CountRows() == 0 || SelectedRowIndex() >= 0) {
        return;
    }
    const QModelIndex current = Selection()->currentIndex();
    SelectRow(current.isValid() ? current.row() : 0);
}

void ListView::SplitPanes(int splitColumn) {
    QTreeView* leading = LeadingPane();
    QTreeView* trailing = AddPane();
    trailing->setModel(m_model);
    QItemSelectionModel* own = trailing->selectionModel();
    trailing->setSelectionModel(leading->selectionModel());
    delete own;
    for (int column = 0; column < m_model->columnCount(); ++column) {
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
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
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
