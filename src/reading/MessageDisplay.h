// The message display window (class "ZORMsgWnd", control 201 of the reading window): paints
// the laid-out lines of the current message in the colours of their class, scrolls by line,
// page and slider, and shows the find's highlight. It also fills the header box for the
// message it shows.
#pragma once

#include "find/FindCriteria.h"
#include "packet/Packet.h"
#include "platform/QtWindowMessage.h"
#include "reading/MessageLayout.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <array>
#include <string>
#include <vector>

namespace zor {

class HeaderBox;

class MessageDisplay : public QAbstractScrollArea, public MessageWindow, public FindHighlight {
    Q_OBJECT
public:
    // `header` (not owned) receives the fields of every message shown.
    MessageDisplay(HeaderBox* header, QWidget* parent = nullptr);
    ~MessageDisplay() override;

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    WindowHandle Handle() const { return m_handle; }

    // Shows the packet's current message, or the empty state for no packet or no message.
    void ShowCurrentMessage(Packet* packet);
    // Lays out a text (null or length 0: none) and shows it from its top. 1 when it was cut.
    int LayoutMessageText(const char* text, std::size_t length, std::string_view added = {});
    int HighlightText(const char* text, unsigned flags) override;
    // The find's matching rule, used by HighlightText and by painting.
    void SetTextMatcher(TextMatcher matcher) { m_matcher = std::move(matcher); }

    const MessageLayout& Layout() const { return m_layout; }
    const DisplayView& View() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum Colour { Normal, Quote, Tagline, Background, ColourCount };

    void FillHeader(Packet& packet, const MessageHeader& header);
    void QueryFontMetrics();
    void LoadColours();
    void UpdateScrollBars();
    MsgParam ScrollVertically(std::uint16_t code, std::int16_t position);
    MsgParam ScrollHorizontally(std::uint16_t code, std::int16_t position);
    void OnScrollAction(Qt::Orientation orientation, int action);
    void DrawLine(QPainter& painter, const DisplayLine& line, int index, bool expandTabs,
                  int tabBlanks);

    HeaderBox* m_header;
    WindowHandle m_handle;
    MessageLayout m_layout;
    DisplayView m_view;
    std::array<QColor, ColourCount> m_colours;
    const MessageHeader* m_shown = nullptr;
    TextMatcher m_matcher;
    bool m_textHighlight = false;
    std::string m_highlight; // at most 255 characters, code page 437
    unsigned m_searchFlags = 0;
    std::string m_work; // the line being drawn
    std::vector<TextRun> m_runs;
};

} // namespace zor
