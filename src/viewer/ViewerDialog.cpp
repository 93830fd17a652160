#include "viewer/ViewerDialog.h"

#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "ui/DialogUtil.h"
#include "ui/WindowPlacement.h"
#include "viewer/TerminalView.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <new>

namespace zor {

namespace {

constexpr int kHelpPanel = 100;
constexpr int kMargin = 4; // dialog units round the viewer
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 14;
constexpr int kDesignedRows = 25; // a DOS screen

enum ViewerCommand {
    LineDown = 461,
    LineUp,
    PageDown,
    PageUp,
    FirstLine,
    LastPage,
    ColumnRight,
    ColumnLeft,
};

constexpr struct {
    int key;
    int command;
} kAccelerators[] = {
    {Qt::Key_Down, LineDown},
    {Qt::Key_Up, LineUp},
    {Qt::Key_PageDown, PageDown},
    {Qt::Key_PageUp, PageUp},
    {Qt::Key_Home, FirstLine},
    {Qt::Key_End, LastPage},
    {Qt::Key_Right, ColumnRight},
    {Qt::Key_Left, ColumnLeft},
    {Qt::Key_Escape, 2},
    {Qt::Key_Space, 2},
    {int(Qt::KeypadModifier) | Qt::Key_Enter, 2},
};

} // namespace

ViewerDialog::ViewerDialog(QWidget* owner, const QString& title, const std::string& path)
    : QDialog(owner) {
    setObjectName(QStringLiteral("id15"));
    setWindowTitle(title);
    // The placeholder gives the viewer its place; the viewer then covers it.
    auto* placeholder = new QLabel(this);
    placeholder->setObjectName(QStringLiteral("id320"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("id2"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, [this] { Command(2); });
    for (const auto& [key, command] : kAccelerators) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, id = command] { Command(id); });
    }
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [] { PostMsg(GetMainWindow(), WM_HELP, kHelpPanel); });

    try {
        m_view = new TerminalView(this);
        // Room for the margin and 80 columns of 25 rows, and both scroll bars.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const QSize viewer(m_view->CellSize().width() * 81 + bar + 2,
                           m_view->CellSize().height() * kDesignedRows + bar + 2);
        const QSize frame = DialogSize(this, 3 * kMargin, 3 * kMargin + kButtonHeight);
        resize(viewer + frame);
        Arrange();
        placeholder->hide();
        m_view->setFocus();
        m_view->Load(path);
    } catch (const std::bad_alloc&) {
        delete m_view;
        m_view = nullptr;
        ShowMessage(GetMainWindow(), 11, MB_OK | MB_WARNING);
        QTimer::singleShot(0, this, &QDialog::reject);
    }
    ReduceSystemMenu(this);
    RestoreWindowSettings(this, 0, WindowName::ViewDlg);
}

void ViewerDialog::Command(int id) {
    if (id == 2) {
        done(0);
        return;
    }
    if (m_view == nullptr) {
        return;
    }
    switch (id) {
    case LineDown:
        m_view->ScrollVertical(ScrollCommand::LineForward);
        break;
    case LineUp:
        m_view->ScrollVertical(ScrollCommand::LineBack);
        break;
    case PageDown:
        m_view->ScrollVertical(ScrollCommand::PageForward);
        break;
    case PageUp:
        m_view->ScrollVertical(ScrollCommand::PageBack);
        break;
    case FirstLine:
        m_view->ScrollVertical(ScrollCommand::Track, 0);
        break;
    case LastPage:
        m_view->ScrollVertical(ScrollCommand::Track, 32767);
        break;
    case ColumnRight:
        m_view->ScrollHorizontal(ScrollCommand::LineForward);
        break;
    case ColumnLeft:
        m_view->ScrollHorizontal(ScrollCommand::LineBack);
        break;
    default:
        break;
    }
}

void ViewerDialog::done(int result) {
    SaveWindowSettings(this, 0, WindowName::ViewDlg);
    QDialog::done(result);
}

void ViewerDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Arrange();
}

void ViewerDialog::Arrange() {
    // The viewer takes every change of the dialog's size; Close keeps to the lower right.
    const QSize margin = DialogSize(this, kMargin, kMargin);
    const QSize button = DialogSize(this, kButtonWidth, kButtonHeight);
    const QRect area(margin.width(), margin.height(), width() - 2 * margin.width(),
                     height() - 3 * margin.height() - button.height());
    if (QWidget* placeholder = FindControl(this, 320)) {
        placeholder->setGeometry(area);
    }
    if (m_view != nullptr) {
        m_view->setGeometry(area);
    }
    m_close->setGeometry(width() - margin.width() - button.width(),
                         height() - margin.height() - button.height(), button.width(),
                         button.height());
}

} // namespace zor
