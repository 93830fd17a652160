// The message display window (class "ZORMsgWnd", control 201 of the reading window): paints
// the laid-out lines of the current message in the colours of their class, scrolls by line,
// page and slider, and shows the find's highlight. It also fills the header box for the
// message it shows.
#pragma once

#include "find/FindCriteria.h"
#include "packet/ColourCodes.h"
#include "packet/Packet.h"
#include "platform/QtWindowMessage.h"
#include "reading/MessageLayout.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <array>
#include <cstdint>
#include <memory>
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
    // Lays out a text (null or length 0: none; `utf8`: in UTF-8, else code page 437) with the
    // lines of `added` under it, and shows it from its top. 1 when it was cut. A big text with
    // codes is decoded on a thread of its own and shown when that ends (DecodePending); a
    // text laid out meanwhile takes its place.
    int LayoutMessageText(const char* text, std::size_t length, bool utf8 = false,
                          std::string_view added = {});
    int HighlightText(const char* text, unsigned flags) override;
    // The find's matching rule, used by HighlightText and by painting.
    void SetTextMatcher(TextMatcher matcher) { m_matcher = std::move(matcher); }

    // The lines as shown (wrapped where that is on).
    const MessageLayout& Layout() const { return m_layout; }
    // Text of the message as the screen shows it: UTF-8 or code page 437, as the message is.
    QString ToScreen(std::string_view text) const;
    // The text without its codes that the lines point into; empty for a text without codes.
    const std::string& DecodedText() const { return m_coloured.m_text; }
    // Whether the shown message is painted in its own colours.
    bool ShowsCodeColours() const { return m_codeColours; }
    const DisplayView& View() const { return m_view; }
    // Whether a decoding started for a big text is still to report back.
    bool DecodePending() const { return m_pendingDecodes > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum Colour { Normal, Quote, Tagline, Background, ColourCount };
    struct DecodeJob;

    void FillHeader(Packet& packet, const MessageHeader& header);
    void DecodeInBackground(std::string_view body, std::string_view added);
    void CancelDecoding();
    void Decoded(MsgParam generation);
    int LayoutDecoded(std::string_view shown, std::string_view added);
    void ScrollToHighlight();
    void QueryFontMetrics();
    void LoadColours();
    void UpdateScrollBars();
    MsgParam ScrollVertically(std::uint16_t code, std::int16_t position);
    MsgParam ScrollHorizontally(std::uint16_t code, std::int16_t position);
    void OnScrollAction(Qt::Orientation orientation, int action);
    void DrawLine(QPainter& painter, const DisplayLine& line, int index, bool expandTabs,
                  int tabBlanks);
    void DrawPiece(QPainter& painter, int& x, int baseline, std::string_view piece,
                   const QColor& colour, const QColor* background, bool match);
    QColor ScreenBackground() const;
    ColourAttribute AttributeAt(std::size_t workIndex) const;
    std::size_t WrapColumns() const;
    void WrapLines();
    void Rewrap();
    void UpdateDocumentWidth();

    HeaderBox* m_header;
    WindowHandle m_handle;
    MessageLayout m_source; // the text's own lines
    MessageLayout m_layout; // the lines shown
    std::size_t m_wrapColumns = 0;
    ColouredText m_coloured;               // the text without its codes, when it had some
    std::shared_ptr<DecodeJob> m_decoding; // the big text being decoded for the display
    std::uint64_t m_decodings = 0;         // decodings started, numbering each
    int m_pendingDecodes = 0;              // started, their result not yet back
    bool m_codeColours = false;
    bool m_utf8 = false;
    DisplayView m_view;
    std::array<QColor, ColourCount> m_colours;
    const MessageHeader* m_shown = nullptr;
    // Shown under the text: a poll's tally and the user's vote, or what a stored vote picked.
    std::string m_addedText;
    TextMatcher m_matcher;
    bool m_textHighlight = false;
    unsigned m_searchFlags = 0;
    // The text Find looks for, at most 255 characters, in the encoding of the message.
    std::string m_highlight;
    std::string m_work; // the line being drawn
    std::vector<const char*> m_from;
    std::vector<TextRun> m_runs;
};

} // namespace zor
