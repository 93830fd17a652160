/*
 * Frames a TerminalView with a Close button and turns keys into commands. Each shortcut calls
 * Command, which either closes the dialog or sends the view a scroll message. The constructor
 * sizes the dialog from the view's character cell, lays it out through Arrange and then sends the
 * path to load. Every way of closing passes through done, which saves the window's placement
 * first.
 */
#include "viewer/ViewerDialog.h"

#include "platform/MessageBox.h"
#include "platform/StandardMessages.h"
#include "platform/WindowMessage.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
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

constexpr int kMargin = 4; // dialog units round the viewer
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 14;
constexpr int kDesignedRows = 25; // a DOS screen

// Commands 461-468 go to the viewer as scroll-bar commands.
constexpr struct {
    int command;
    std::uint32_t msg;
    std::uint16_t code;
    // Used by the SB_SLIDERTRACK rows alone. The view reads it back as a signed 16-bit number, so
    // 32767 is the largest that fits; its scroll bar keeps the value within the range, which makes
    // 465 the top and 466 the end.
    std::int16_t position;
} kScrolls[] = {
    {461, UM_VIEWERVSCROLL, SB_LINEDOWN, 0},    {462, UM_VIEWERVSCROLL, SB_LINEUP, 0},
    {463, UM_VIEWERVSCROLL, SB_PAGEDOWN, 0},    {464, UM_VIEWERVSCROLL, SB_PAGEUP, 0},
    {465, UM_VIEWERVSCROLL, SB_SLIDERTRACK, 0}, {466, UM_VIEWERVSCROLL, SB_SLIDERTRACK, 32767},
    {467, UM_VIEWERHSCROLL, SB_LINERIGHT, 0},   {468, UM_VIEWERHSCROLL, SB_LINELEFT, 0},
};

// Keys are tied to the dialog, so they work whichever control has the focus. Command 2 closes.
constexpr struct {
    int key;
    int command;
} kAccelerators[] = {
    {Qt::Key_Down, 461},
    {Qt::Key_Up, 462},
    {Qt::Key_PageDown, 463},
    {Qt::Key_PageUp, 464},
    {Qt::Key_Home, 465},
    {Qt::Key_End, 466},
    {Qt::Key_Right, 467},
    {Qt::Key_Left, 468},
    {Qt::Key_Escape, 2},
    {Qt::Key_Space, 2},
    {int(Qt::KeypadModifier) | Qt::Key_Enter, 2},
};

} // namespace

ViewerDialog::ViewerDialog(QWidget* owner, const QString& title, const std::string& path, bool utf8)
    : QDialog(owner) {
    setObjectName(QStringLiteral("id15"));
    setWindowTitle(title);
    // The placeholder gives the viewer its place; the viewer then covers it.
    auto* placeholder = new QLabel(this);
    placeholder->setObjectName(QStringLiteral("id320"));
    // Must exist before the first Arrange, which uses it without a null check, unlike the view.
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("id2"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, [this] { Command(2); });
    // `id = command` copies the number into the lambda, which outlives the loop.
    for (const auto& [key, command] : kAccelerators) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, id = command] { Command(id); });
    }
    AssociateHelp(this, 15);

    try {
        m_view = new TerminalView(this);
        // Room for the margin and 80 columns of 25 rows, and both scroll bars.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const QSize viewer(m_view->CellSize().width() * 81 + bar + 2,
                           m_view->CellSize().height() * kDesignedRows + bar + 2);
        // In height, 3 * 4 + 14 = 26 units are what Arrange takes off again: a margin above the
        // view, one below it, the button and a margin under that.
        const QSize frame = DialogSize(this, 3 * kMargin, 3 * kMargin + kButtonHeight);
        resize(viewer + frame);
        // Called directly because Qt holds back the resize event of a dialog that is not shown
        // yet.
        Arrange();
        placeholder->hide();
        m_view->setFocus();
        SendOwned(m_view->Handle(), UM_VIEWERLOAD, path, utf8 ? 1 : 0);
    } catch (const std::bad_alloc&) {
        // Still null when the view's constructor threw; set when loading did, and then the
        // half-loaded view is deleted.
        delete m_view;
        m_view = nullptr;
        ShowMessage(GetMainWindow(), Text::ViewerScreenFailed, WarningStyle);
        // The dialog is not running yet, so closing it here would not stop the caller's exec. The
        // timer fires once exec's event loop runs and ends it then.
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
    // Command numbers are unique in the table, so at most one message is sent; without a view,
    // scroll commands do nothing.
    for (const auto& scroll : kScrolls) {
        if (scroll.command == id && m_view != nullptr) {
            SendMsg(m_view->Handle(), scroll.msg, 0,
                    MakeParam(static_cast<std::uint16_t>(scroll.position), scroll.code));
        }
    }
}

// QDialog's reject, reached by closing the window, ends here as well. Saving comes first, while
// the window is still shown, because QDialog::done hides it.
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
