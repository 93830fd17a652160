// The character-cell window of the text viewer: a file from the work directory goes through
// the terminal model, and its cells are painted with a margin column before the 80 text
// columns and five blank rows below the text.
#pragma once

#include "terminal/TerminalScreen.h"
#include "viewer/ViewerLines.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <memory>
#include <string>
#include <vector>

namespace zor {

class TerminalView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TerminalView(QWidget* parent = nullptr);
    ~TerminalView() override;

    // Reads the file at `path` and parses it in steps while the window goes on; a file that
    // cannot be read shows an empty viewer. Throws std::bad_alloc when memory runs out.
    void Load(const std::string& path);
    bool IsParsing() const { return m_parsing; }
    // Display rows: the text's rows and the five blank ones.
    int LineCount() const;
    int TopLine() const;
    int FirstColumn() const;
    QSize CellSize() const { return m_cell; }
    // Rows and columns that fit the window.
    int VisibleRows() const;
    int VisibleColumns() const;
    const TerminalScreen& Screen() const { return *m_screen; }
    void ScrollVertical(ScrollCommand command, int track = 0);
    void ScrollHorizontal(ScrollCommand command, int track = 0);
    // The palette of BBS screens (CGA's sixteen colours), by TerminalCell index.
    static QColor PaletteColour(int index);

signals:
    void Parsed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void ParseStep();
    void FinishParsing();
    void UpdateScrollBars();
    void PageAction(bool vertical, int action);
    void PaintCell(QPainter& painter, const QRect& box, const TerminalCell& cell) const;

    QFont m_font;
    QSize m_cell;
    int m_ascent = 0;
    std::unique_ptr<TerminalScreen> m_screen;
    std::vector<char> m_text;
    std::vector<ViewerLine> m_lines;
    std::size_t m_fed = 0; // lines given to the terminal so far
    bool m_parsing = false;
};

} // namespace zor
