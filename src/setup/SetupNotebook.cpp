/*
 * Shows the setup pages as tabs of one modal dialog and saves them together. The constructor
 * creates the pages from a table, sizes the dialog around them and posts the focus message to the
 * first. Saving sends each page UM_PAGESAVE in tab order and stops at the first that does not
 * answer 1, bringing its tab to the front. The Save button and the question asked on closing the
 * window both go through SavePages, and the dialog ends as accepted only when that succeeds.
 */
#include "setup/SetupNotebook.h"

#include "platform/MessageBox.h"
#include "setup/OptionPage.h"
#include "setup/SetupPage.h"
#include "ui/DialogLayout.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <array>

namespace zor {

namespace {

constexpr int kNotebookId = 420;
constexpr int kNotebookDialog = 30;

struct PageRow {
    const char* tab;
    OptionPage* (*create)(QWidget*, const QString&);
};
// Tab order, which is also the order of saving.
constexpr std::array<PageRow, 8> kPageTable{{
    {"General", CreateGeneralPage},
    {"Replies", CreateRepliesPage},
    {"Archiver", CreateArchiverPage},
    {"Header", CreateHeaderPage},
    {"Footer", CreateFooterPage},
    {"Colors", CreateColorsPage},
    {"Fonts", CreateFontsPage},
    {"Boards", CreateBoardsPage},
}};

// Shows the wait pointer for the life of a block. Qt stacks override cursors, so each set needs
// one restore; the destructor gives it on early returns too.
class WaitPointer {
public:
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

// The tab widget takes up the growth of the dialog; the buttons have no growth rule.
constexpr std::array<LayoutItem, 3> kRules{{
    {kNotebookId, LayoutRule::GrowWidth | LayoutRule::GrowHeight},
    {1, 0},
    {2, 0},
}};

} // namespace

SetupNotebook::SetupNotebook(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SetupNotebook"));
    setWindowTitle(QStringLiteral("ZOR Mail/2 Setup Options"));
    m_handle = RegisterWindow(this, this);
    // The size of 10 by 10 is provisional; Place sets the real one.
    m_tabs = PlaceControl(this, new QTabWidget(this), kNotebookId, {4, 4, 10, 10});
    // Every tab in sight, as wide as its text.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->tabBar()->setExpanding(false);
    auto* save =
        PlaceControl(this, new QPushButton(QStringLiteral("&Save"), this), 1, {4, 0, 50, 14});
    save->setDefault(true);
    auto* cancel =
        PlaceControl(this, new QPushButton(QStringLiteral("&Cancel"), this), 2, {58, 0, 50, 14});
    connect(save, &QPushButton::clicked, this, &SetupNotebook::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    AssociateHelp(this, kNotebookDialog);
    // The pages come before Place, which measures them through the tab widget's size hint, and
    // centring comes last because it needs the final size.
    AddPages();
    Place();
    ReduceSystemMenu(this);
    CentreOnOwner(this);
    PostMsg(m_pages.front().handle, UM_PAGEFOCUS);
}

SetupNotebook::~SetupNotebook() = default;

MsgParam SetupNotebook::HandleMessage(std::uint32_t, MsgParam, MsgParam) {
    return 0;
}

void SetupNotebook::AddPages() {
    const WaitPointer wait;
    for (const PageRow& row : kPageTable) {
        const QString tab = QString::fromLatin1(row.tab);
        OptionPage* page = row.create(m_tabs, tab);
        m_tabs->addTab(page, tab);
        // The tab widget owns the page; m_pages only keeps its pointer and the handle that
        // SavePages sends to.
        m_pages.push_back({page, page->Handle()});
    }
}

// The notebook as large as its largest page, the buttons under it.
void SetupNotebook::Place() {
    const QRect margin = DialogRect(this, 4, 4, 4, 4);
    m_tabs->setGeometry(
        QRect(margin.topLeft(), m_tabs->sizeHint().expandedTo(m_tabs->minimumSizeHint())));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: top 8 and height 300
    // give bottom 307, and the first free row is 308.
    const int buttonsTop = m_tabs->geometry().bottom() + 1 + margin.height();
    for (int id : {1, 2}) {
        QWidget* button = FindControl(this, id);
        button->move(button->x(), buttonsTop);
    }
    const QRect last = FindControl(this, 2)->geometry();
    resize(m_tabs->geometry().right() + 1 + margin.width(), last.bottom() + 1 + margin.height());
    m_layout = CreateDialogLayout(this, kRules, 0);
}

// Pages before the refusing one have already saved: if Header refuses, General, Replies and
// Archiver are stored, and Footer and the rest are not asked.
bool SetupNotebook::SavePages() {
    const WaitPointer wait;
    for (const Page& page : m_pages) {
        if (SendMsg(page.handle, UM_PAGESAVE) != 1) {
            // Where the field the user is to re-enter can be seen.
            m_tabs->setCurrentWidget(page.widget);
            return false;
        }
    }
    return true;
}

void SetupNotebook::Save() {
    if (SavePages()) {
        accept();
    }
}

// Runs when the window itself is closed. The Cancel button calls reject instead and discards the
// input without this question.
void SetupNotebook::closeEvent(QCloseEvent* event) {
    switch (ShowMessage(m_handle, Text::SaveSetup, MB_YESNOCANCEL | MB_QUERY)) {
    case MBID_YES:
        if (SavePages()) {
            event->accept();
            accept();
        } else {
            // A page refused, so the notebook stays open with that page in front.
            event->ignore();
        }
        break;
    case MBID_NO:
        // The base class ends the dialog as rejected, with nothing saved.
        QDialog::closeEvent(event);
        break;
    default:
        // Cancelling the question returns to the notebook.
        event->ignore();
        break;
    }
}

void RunSetupNotebook(QWidget* owner) {
    // exec() blocks until the dialog ends; the pages are then destroyed with this local object,
    // which is when their destructors do any last work.
    SetupNotebook notebook(owner);
    notebook.exec();
}

} // namespace zor
