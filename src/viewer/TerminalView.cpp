#include "viewer/TerminalView.h"

#include "core/Paths.h"
#include "core/StatusText.h"
#include "packet/ColourCodes.h"
#include "platform/StandardMessages.h"
#include "platform/WindowMessage.h"
#include "ui/BlockCharacters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace zor {

namespace {

// A parse step gives the window back after this long, so it keeps painting and taking keys.
constexpr qint64 kStepMs = 8;

void SendStatus(const char* text) {
    SendStatusText(GetMainWindow(), StatusWords(text));
}

} // namespace

TerminalView::TerminalView(QWidget* parent)
    : QAbstractScrollArea(parent), m_handle(RegisterWindow(this, this)),
      m_screen(std::make_unique<TerminalScreen>()) {
    setObjectName(QStringLiteral("id321"));
    // DejaVu Sans Mono carries the line, block and control-range symbols of code page 437.
    m_font = QFont(QStringLiteral("DejaVu Sans Mono"));
    m_font.setStyleHint(QFont::Monospace);
    m_font.setFixedPitch(true);
    // The size is set, not left to the painter, which would take the widget's: the cells are
    // measured in this font and the glyphs must be drawn in it.
    m_font.setPointSizeF(QApplication::font().pointSizeF());
    const QFontMetrics metrics(m_font);
    // Neither side may be 0, as the window's size and the dirty area are divided by the cell's.
    m_cell = QSize(std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))),
                   std::max(1, metrics.height()));
    m_ascent = metrics.ascent();
    viewport()->setAutoFillBackground(false);
    // Qt no longer clears the background, so paintEvent must cover the whole dirty area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    for (const bool vertical : {true, false}) {
        QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, vertical](int action) { PageAction(vertical, action); });
    }
    UpdateScrollBars();
}

// The wait cursor belongs to the whole application. A view destroyed between two steps never
// reaches FinishParsing, so it is taken back here.
TerminalView::~TerminalView() {
    if (m_parsing) {
        QApplication::restoreOverrideCursor();
    }
}

MsgParam TerminalView::HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) {
    switch (msg) {
    case UM_VIEWERLOAD:
        Load(TakePostedText(mp1), mp2 == 1);
        return 0;
    case UM_VIEWERHSCROLL:
    case WM_HSCROLL:
    case UM_VIEWERVSCROLL:
    case WM_VSCROLL:
        Scroll(msg == UM_VIEWERVSCROLL || msg == WM_VSCROLL, HighWord(mp2),
               static_cast<std::int16_t>(LowWord(mp2)));
        return 0;
    default:
        return 0;
    }
}

void TerminalView::Load(const std::string& path, bool utf8) {
    m_screen = std::make_unique<TerminalScreen>(utf8);
    // The file is read once; the lines point into it. NUL ends the text.
    if (ReadWholeFile(path, false, m_text) != 0) {
        m_text.clear();
    }
    m_lines = SplitViewerLines(std::string_view(m_text.data(), m_text.size()));
    m_fed = 0;
    m_parsing = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ParseStep();
}

void TerminalView::ParseStep() {
    QElapsedTimer clock;
    clock.start();
    char status[40];
    while (m_fed < m_lines.size() && (m_fed % 64 != 0 || clock.elapsed() < kStepMs)) {
        if (ReportsParsingLine(m_fed, m_text.size())) {
            // The longest number still fits: 13 characters of text, 19 digits and the NUL make 33
            // of 40. The next report overwrites the buffer, so the text is good only during the
            // call.
            std::snprintf(status, sizeof status, "Parsing Line %ld", static_cast<long>(m_fed));
            SendStatus(status);
        }
        const ViewerLine& line = m_lines[m_fed];
        std::size_t end = line.start + line.length;
        // The line feed that ended the line goes to the terminal as well.
        if (end < m_text.size() && m_text[end] == '\n') {
            ++end;
        }
        m_screen->Feed(std::string_view(m_text.data() + line.start, end - line.start));
        ++m_fed;
    }
    // Rows may have been added, so the range is renewed after each step and the user can scroll to
    // them at once.
    UpdateScrollBars();
    viewport()->update();
    if (m_fed < m_lines.size()) {
        // A timer of 0 ms lets waiting events run first. With this object as its context, it does
        // not fire once the view is destroyed.
        QTimer::singleShot(0, this, &TerminalView::ParseStep);
    } else {
        FinishParsing();
    }
}

void TerminalView::FinishParsing() {
    m_parsing = false;
    SendStatus("Done!");
    QApplication::restoreOverrideCursor();
    emit Parsed();
}

// Includes the blank rows below the text, for which m_screen has no cells.
int TerminalView::LineCount() const {
    return m_screen->RowCount() + ViewerBlankRows;
}

int TerminalView::TopLine() const {
    return verticalScrollBar()->value();
}

int TerminalView::FirstColumn() const {
    return horizontalScrollBar()->value();
}

// Counts whole rows only: 410 pixels with cells of 16 give 25. The cut-off row below them is still
// painted, since paintEvent goes by pixels.
int TerminalView::VisibleRows() const {
    return viewport()->height() / m_cell.height();
}

int TerminalView::VisibleColumns() const {
    return viewport()->width() / m_cell.width();
}

// To be called whenever the row count or the window's size changes, as both ranges depend on them.
void TerminalView::UpdateScrollBars() {
    const int rows = VisibleRows();
    const int columns = VisibleColumns();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, ViewerLargestTopLine(LineCount(), rows));
    vertical->setPageStep(std::max(1, rows - 1));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, ViewerLargestFirstColumn(columns));
    horizontal->setPageStep(std::max(1, columns - 1));
}

void TerminalView::PageAction(bool vertical, int action) {
    // A page is the rows of the window (not the scroll bar's page step, which sizes the
    // thumb); a page sideways is 8 columns.
    if (action != QAbstractSlider::SliderPageStepAdd &&
        action != QAbstractSlider::SliderPageStepSub) {
        return;
    }
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const std::uint16_t code =
        action == QAbstractSlider::SliderPageStepAdd ? SB_PAGEDOWN : SB_PAGEUP;
    // Qt emits actionTriggered after moving the slider position but before changing the value.
    // TopLine and FirstColumn therefore still give the old place, and the position set here
    // replaces the one Qt chose.
    bar->setSliderPosition(ScrollTarget(vertical ? TopLine() : FirstColumn(), code,
                                        vertical ? VisibleRows() : 8, 0, bar->maximum()));
}

void TerminalView::Scroll(bool vertical, std::uint16_t code, int track) {
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // A changed value leads to scrollContentsBy and so to a repaint.
    bar->setValue(
        ScrollTarget(bar->value(), code, vertical ? VisibleRows() : 8, track, bar->maximum()));
}

void TerminalView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// Nothing is shifted on screen; the next paint reads the new position from the scroll bars.
void TerminalView::scrollContentsBy(int, int) {
    viewport()->update();
}

QColor TerminalView::PaletteColour(int index) {
    // The mask keeps the index within 0 to 15.
    return QColor(QRgb(BbsPalette[AnsiToPc(index & 15)]));
}

void TerminalView::PaintCell(QPainter& painter, const QRect& cellBox,
                             const TerminalCell& cell) const {
    // A wide character covers its own cell and the next, which then shows nothing of its own.
    if (cell.width == 0) {
        return;
    }
    const QRect box = cellBox.adjusted(0, 0, (cell.width - 1) * cellBox.width(), 0);
    const QColor fg = PaletteColour(cell.fg);
    const QColor bg = PaletteColour(cell.bg);
    if (IsBlockCharacter(cell.ch)) {
        PaintBlockCharacter(painter, box, cell.ch, fg, bg);
    } else {
        painter.fillRect(box, bg);
        if (cell.ch != U' ') {
            painter.setPen(fg);
            const char32_t ch = cell.ch;
            painter.drawText(box.left(), box.top() + m_ascent, QString::fromUcs4(&ch, 1));
        }
    }
    if ((cell.attributes & CellUnderline) != 0) {
        painter.fillRect(box.left(), box.bottom(), box.width(), 1, fg);
    }
}

void TerminalView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(m_font);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, Qt::black);
    const int firstRow = dirty.top() / m_cell.height();
    const int lastRow = std::min(dirty.bottom() / m_cell.height(), LineCount() - 1 - TopLine());
    // One column more on the left: a wide character there reaches into the dirty part.
    const int firstColumn = dirty.left() / m_cell.width() - 1;
    const int lastColumn =
        std::min(dirty.right() / m_cell.width(), ViewerWindowColumns - 1 - FirstColumn());
    const int rows = m_screen->RowCount();
    for (int r = firstRow; r <= lastRow; ++r) {
        const int line = TopLine() + r;
        if (line >= rows) {
            break; // the blank rows below the text
        }
        for (int c = std::max(firstColumn, 0); c <= lastColumn; ++c) {
            const int column = FirstColumn() + c - 1; // window column 0 is the margin
            if (column < 0) {
                continue;
            }
            const QRect box(c * m_cell.width(), r * m_cell.height(), m_cell.width(),
                            m_cell.height());
            PaintCell(painter, box, m_screen->Cell(line, column));
        }
    }
}

} // namespace zor
