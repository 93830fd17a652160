// The character-cell window of the text viewer: a file from the work directory goes through
// the terminal model, and its cells are painted with a margin column before the 80 text
// columns and five blank rows below the text.
#pragma once

#include "platform/QtWindowMessage.h"
#include "terminal/TerminalScreen.h"
#include "viewer/ViewerLines.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <memory>
#include <string>
#include <vector>

namespace zor {

// The viewer window's messages, sent by its dialog. Load: first parameter the path
// (a sent std::string, SendOwned), second 1 for a UTF-8 file (else code page 437). Scrolls: second
// parameter MakeParam(slider position, scroll code), handled as WM_HSCROLL and WM_VSCROLL are.
constexpr std::uint32_t UM_VIEWERLOAD = WM_USER + 211;
constexpr std::uint32_t UM_VIEWERHSCROLL = WM_USER + 212;
constexpr std::uint32_t UM_VIEWERVSCROLL = WM_USER + 213;

class TerminalView : public QAbstractScrollArea, public MessageWindow {
    Q_OBJECT
public:
    explicit TerminalView(QWidget* parent = nullptr);
    ~TerminalView() override;

    WindowHandle Handle() const { return m_handle; }
    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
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
    // The palette of BBS screens (CGA's sixteen colours), by TerminalCell index.
    static QColor PaletteColour(int index);

signals:
    void Parsed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Reads the file at `path` and parses it in steps while the window goes on; a file that
    // cannot be read shows an empty viewer. Throws std::bad_alloc when memory runs out.
    void Load(const std::string& path, bool utf8);
    void Scroll(bool vertical, std::uint16_t code, int track);
    void ParseStep();
    void FinishParsing();
    void UpdateScrollBars();
    void PageAction(bool vertical, int action);
    void PaintCell(QPainter& painter, const QRect& cellBox, const TerminalCell& cell) const;

    WindowHandle m_handle = nullptr;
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
