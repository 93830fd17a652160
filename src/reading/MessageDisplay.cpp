/*
 * Shows the message being read: it fills the header box, lays out the body, wraps it to the
 * window, scrolls it and paints it line by line. ShowCurrentMessage leads through FillHeader to
 * LayoutMessageText, which decodes colour codes, on a second thread when the text is big, and lays
 * the result out in m_source. UM_NEWTEXT then wraps m_source into m_layout and goes back to the
 * top, and UM_UPDATESCROLL works out the scroll limits. m_view holds the metrics, size and
 * position that wrapping, scrolling and painting share. The lines are pointers into the text, so
 * the text must outlive the layout made from it.
 */
#include "reading/MessageDisplay.h"

#include "core/ColourTable.h"
#include "core/Settings.h"
#include "core/StatusText.h"
#include "packet/BodyKludges.h"
#include "packet/HeaderFields.h"
#include "packet/ReplyVotes.h"
#include "packet/TextEncoding.h"
#include "packet/VotingFile.h"
#include "platform/Cp437.h"
#include "platform/QtCp437.h"
#include "platform/Threads.h"
#include "reading/HeaderBox.h"
#include "reading/MouseForwarding.h"
#include "resources/StringTable.h"
#include "ui/BlockCharacters.h"
#include "ui/MessageFont.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <atomic>

namespace zor {

namespace {

constexpr int kDisplayId = 201;
// A longer search text is cut to this many bytes before it is matched.
constexpr std::size_t kMaxHighlight = 255;
// The shown text of a header field that a highlight looks at.
constexpr std::size_t kMaxFieldText = 31;
// Narrower windows still wrap at this many columns.
constexpr std::size_t kMinWrapColumns = 20;
// A text with codes from this size on is decoded off the window thread, which keeps
// answering meanwhile.
constexpr std::size_t kBackgroundDecodeBytes = 256 * 1024;
// The display's own message, posted by a decoding thread: first, the decoding's number.
constexpr std::uint32_t UM_DECODED = WM_USER + 229;
constexpr Text kTooBigText = Text::MessageTooBig;
constexpr Text kPreparingText = Text::PreparingBigMessage;

// The colour table's entry of each MessageDisplay::Colour.
constexpr std::array<std::size_t, 4> kColourIndexes{
    ColourIndex::MessageNormal, ColourIndex::MessageQuote, ColourIndex::MessageTagline,
    ColourIndex::MessageBackground};

// Whether a decoded text is painted in its colours ("Message Colors" 0: plain).
bool ShowsColoursOf(const ColouredText& decoded) {
    return decoded.m_colours && IsOn(Key::MessageColours);
}

QColor FromRgb(std::int32_t rgb) {
    // The mask drops the top byte, so a stored value that carries an alpha byte, as QColor::rgb()
    // gives, still yields the plain colour.
    return QColor::fromRgb(static_cast<QRgb>(rgb) & 0xFFFFFF);
}

// The scroll code of a scroll bar action; 0 for none.
std::uint16_t ScrollCode(int action) {
    // Dragging and jumps to either end share one code, because for these the position sent along
    // says where to go; the step and page actions are told apart by their code.
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        return SB_SLIDERTRACK;
    default:
        return 0;
    }
}

// Shows a text of the table in the reading window's status line.
void ShowStatus(Text id) {
    SendStatusText(GetMainWindow(), StatusWords(LoadMessageString(id)));
}

// Paints a run of block characters over `band`, the width the font gives them; it is shared
// out among their cells edge by edge, so that neighbouring cells meet.
void DrawBlocks(QPainter& painter, const QRect& band, const QString& blocks, const QColor& colour,
                const QColor& background) {
    // Both edges are computed from the whole width, so rounding never adds up. A band at 10, 25
    // wide, with 3 cells gets the edges 10, 18, 26 and 35: cells of 8, 8 and 9 pixels without a
    // gap.
    const auto count = int(blocks.size());
    for (int i = 0; i < count; ++i) {
        const int left = band.left() + band.width() * i / count;
        const int right = band.left() + band.width() * (i + 1) / count;
        PaintBlockCharacter(painter, QRect(left, band.top(), right - left, band.height()),
                            blocks[i].unicode(), colour, background);
    }
}

} // namespace

// A big text decoded on a thread of its own. The thread owns its copy of the body, so that
// the packet may close meanwhile; it fills `result` and then posts UM_DECODED.
struct MessageDisplay::DecodeJob {
    std::string body;
    std::string added;
    // Compared with the number in UM_DECODED, to tell the awaited decoding from one that was
    // cancelled.
    std::uint64_t number = 0;
    // Set on the window thread while the decoding thread reads it, hence atomic.
    std::atomic<bool> stop{false};
    // Belongs to the decoding thread until UM_DECODED is posted, and to the window thread from
    // then on.
    ColouredText result;
};

MessageDisplay::MessageDisplay(HeaderBox* header, QWidget* parent)
    : QAbstractScrollArea(parent), m_header(header), m_handle(RegisterWindow(this, this)) {
    setObjectName(QStringLiteral("id%1").arg(kDisplayId));
    viewport()->setObjectName(QStringLiteral("ZORMsgWnd"));
    // The reading window keeps the keyboard; the display only shows.
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer clears the viewport before a paint, so paintEvent has to fill its whole
    // rectangle itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAcceptDrops(true);
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        // The bars stay disabled until UpdateScrollBars finds something to scroll.
        bar->setEnabled(false);
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, orientation](int action) { OnScrollAction(orientation, action); });
    }
    ForwardButton2ToMain(viewport());
    setFont(QueryMessageFont());
    // The defaults until UM_LOADCOLOURS reads the settings.
    for (std::size_t i = 0; i < kColourIndexes.size(); ++i) {
        m_colours[i] = FromRgb(kColourTable[kColourIndexes[i]].fallback);
    }
    // Posted, not sent, so that both are handled from the message queue and not in the middle of
    // construction.
    PostMsg(m_handle, UM_LOADCOLOURS);
    PostMsg(m_handle, UM_FONTCHANGED);
}

MessageDisplay::~MessageDisplay() {
    // A running thread keeps its own reference to the job; this only asks it to stop early.
    CancelDecoding();
    if (IsToggleSet(Toggle::SaveWindowSettings)) {
        WriteMessageFont(font());
    }
}

MsgParam MessageDisplay::HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) {
    switch (msg) {
    case UM_NEWTEXT:
        // The column count must be known before WrapLines uses it. It also depends on m_coloured,
        // which is why the layout functions set that before they lay out a text.
        m_wrapColumns = WrapColumns();
        WrapLines();
        m_view.m_topLine = 0;
        m_view.m_offset = 0;
        SendMsg(m_handle, UM_UPDATESCROLL);
        viewport()->update();
        return 0;
    case UM_UPDATESCROLL:
        // Limits are worked out only once the view has the metrics they need; a later font change
        // or resize sends this message again.
        if (HasScrollMetrics(m_view)) {
            UpdateScrollLimits(m_view);
            UpdateScrollBars();
        }
        return 0;
    case UM_FONTCHANGED:
        QueryFontMetrics();
        return 0;
    // Switching message colours on or off needs no new decoding: the attributes stay in
    // m_coloured, and m_codeColours alone decides whether they are used. Rewrap follows because
    // the setting for wrapping long lines may differ too.
    case UM_LOADCOLOURS:
        LoadColours();
        // The message settings may have changed with the colours.
        m_codeColours = ShowsColoursOf(m_coloured);
        Rewrap();
        SendMsg(m_handle, UM_UPDATESCROLL);
        viewport()->update();
        return 0;
    case UM_DECODED:
        Decoded(mp1);
        return 0;
    case WM_VSCROLL:
        // The high word is the scroll code and the low word the position, as OnScrollAction packs
        // them. The position is read as a signed 16-bit number.
        return ScrollVertically(HighWord(mp2), static_cast<std::int16_t>(LowWord(mp2)));
    case WM_HSCROLL:
        return ScrollHorizontally(HighWord(mp2), static_cast<std::int16_t>(LowWord(mp2)));
    default:
        return 0;
    }
}

void MessageDisplay::ShowCurrentMessage(Packet* packet) {
    MessageHeader* header = nullptr;
    if (packet != nullptr && GetCurrentHeader(*packet, header) == 0) {
        // The header's address identifies the message. Showing the same one again leaves text,
        // scroll position and highlight alone and refreshes just the counter.
        if (header != m_shown) {
            // Cleared before the new text is laid out, so that the search for the last message
            // does not mark or scroll this one.
            m_textHighlight = false;
            FillHeader(*packet, *header);
            MarkRead(*packet, -1, -1, 1);
            if (QWidget* main = WidgetOf(GetMainWindow())) {
                main->setFocus();
            }
            m_header->SetFieldsHighlighted(false);
            m_searchFlags = 0;
        }
        m_shown = header;
    } else {
        // Forgetting the header makes the next message count as new, even if its header has the
        // same address.
        m_shown = nullptr;
        m_header->Clear();
        LayoutMessageText(nullptr, 0);
    }
    m_header->SetCounter(QString::fromStdString(MessageCounterText(packet)));
}

void MessageDisplay::FillHeader(Packet& packet, const MessageHeader& header) {
    HeaderFields fields;
    if (FillHeaderFields(packet, header, fields) != 0) {
        return;
    }
    m_header->ShowFields(fields);
    if (fields.m_toYou && IsToggleSet(Toggle::BeepOnMyMail)) {
        QApplication::beep();
    }
    const std::string_view text = GetShownMessageText(packet, header);
    const Poll* poll = FindPoll(packet, header);
    // The layout's lines point into it.
    m_addedText = poll ? ShownPollText(packet, *poll) : StoredVoteSummary(packet, header);
    LayoutMessageText(text.data(), text.size(), IsUtf8Message(packet, header), m_addedText);
}

// Takes the raw body and puts it on display. Bodies without colour codes go straight to the layout
// whatever their size; those with codes are decoded first, here below 262144 bytes and on a thread
// from that size on. A null text is laid out as an empty one.
int MessageDisplay::LayoutMessageText(const char* text, std::size_t length, bool utf8,
                                      std::string_view added) {
    // Comes first, so that a decoding still running for the previous text cannot replace this one
    // when it ends.
    CancelDecoding();
    m_utf8 = utf8;
    m_codeColours = false;
    // Also resets the cut and cursor-movement marks, which would otherwise carry over to a text
    // without codes.
    m_coloured = {};
    std::string_view shown(text, text != nullptr ? length : 0);
    if (HasColourCodes(shown)) {
        if (shown.size() >= kBackgroundDecodeBytes) {
            DecodeInBackground(shown, added);
            // An empty text stands in until UM_DECODED arrives. The qualifier is needed: the
            // member function hides the free one of the same name.
            return zor::LayoutMessageText(m_source, GetMainWindow(), m_handle, nullptr, 0, utf8);
        }
        // The codes are never shown: without colours the text is shown plain.
        DecodeColourCodes(shown, m_coloured);
        m_codeColours = ShowsColoursOf(m_coloured);
        // From here on the layout points into m_coloured.m_text, and AttributeAt relies on that to
        // find a character's colour.
        shown = m_coloured.m_text;
    }
    return LayoutDecoded(shown, added);
}

// Shared by the direct and the threaded decoding. It expects m_coloured and m_utf8 to be set
// already, and reports in the status line when the decoded text was cut.
int MessageDisplay::LayoutDecoded(std::string_view shown, std::string_view added) {
    if (m_coloured.m_cut) {
        ShowStatus(kTooBigText);
    }
    return zor::LayoutMessageText(m_source, GetMainWindow(), m_handle, shown.data(), shown.size(),
                                  m_utf8, added);
}

// Starts a decoding and returns at once; Decoded picks up the result. The job is shared between
// m_decoding and the thread's function, so either side can let go of it first.
void MessageDisplay::DecodeInBackground(std::string_view body, std::string_view added) {
    auto job = std::make_shared<DecodeJob>();
    job->body = body;
    job->added = added;
    job->number = ++m_decodings;
    const WindowHandle display = m_handle;
    const auto work = [job, display] {
        DecodeColourCodes(job->body, job->result, &job->stop);
        // The raw body is of no more use, and freeing it here keeps it from taking up memory until
        // the window handles the message.
        job->body = std::string();
        // Must stay the last step: once it is posted, the window thread may move the result out of
        // the job.
        PostMsg(display, UM_DECODED, static_cast<MsgParam>(job->number));
    };
    m_decoding = job;
    ++m_pendingDecodes;
    ShowStatus(kPreparingText);
    if (StartThread(work, 0) < 0) {
        // No thread to be had: the window waits for this one.
        work();
    }
}

// Abandons the awaited decoding without waiting for its thread. The thread still posts UM_DECODED,
// which Decoded then discards.
void MessageDisplay::CancelDecoding() {
    if (m_decoding != nullptr) {
        m_decoding->stop = true;
        m_decoding.reset();
    }
}

void MessageDisplay::Decoded(MsgParam number) {
    // Counted down for discarded results too, since each started decoding posts one message. If
    // decoding 4 was replaced by 5, message 4 takes the count from 2 to 1 and goes no further.
    --m_pendingDecodes;
    // A text laid out since then has taken the place of this one.
    if (m_decoding == nullptr || static_cast<MsgParam>(m_decoding->number) != number) {
        return;
    }
    const std::shared_ptr<DecodeJob> job = std::exchange(m_decoding, nullptr);
    // The result is stored before the layout, which points into it. LayoutDecoded is called
    // directly because LayoutMessageText would clear m_coloured again.
    m_coloured = std::move(job->result);
    m_codeColours = ShowsColoursOf(m_coloured);
    LayoutDecoded(m_coloured.m_text, job->added);
    if (m_textHighlight) {
        ScrollToHighlight();
    }
}

std::size_t MessageDisplay::WrapColumns() const {
    // The widest character counts, unrounded, so that no wrapped line runs past the edge; the
    // left margin is one average character. Art keeps the columns it was drawn in.
    const qreal em = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M'));
    // 0 means no wrapping: for art that moves the cursor, with the setting off, or before font and
    // window have a size.
    if (m_coloured.m_cursorMoves || !IsOn(Key::WrapLongLines) || em <= 0 || m_view.m_width <= 0) {
        return 0;
    }
    // One column is kept spare. With a width of 800, an average character of 8 and an M of 10.5,
    // 792 / 10.5 gives 75, so 74 columns. A width of 150 gives 12, which is raised to 20.
    const int columns = int((m_view.m_width - m_view.m_charWidth) / em) - 1;
    return std::max(kMinWrapColumns, std::size_t(std::max(columns, 0)));
}

// Breaks m_source anew at m_wrapColumns, which the caller must have set, and brings the line count
// and document width in step. The top line is left for the caller to correct.
void MessageDisplay::WrapLines() {
    WrapMessageLines(m_source, m_wrapColumns, m_utf8, m_layout);
    m_view.m_lineCount = static_cast<int>(m_layout.m_lines.size());
    m_view.m_longest = m_layout.m_longest;
    UpdateDocumentWidth();
}

void MessageDisplay::Rewrap() {
    const std::size_t columns = WrapColumns();
    // The same columns give the same lines, so a resize that changes no column count skips the
    // wrapping; the document width may still follow the window.
    if (columns == m_wrapColumns) {
        UpdateDocumentWidth();
        return;
    }
    // The top line stays on top: the view goes back to the text it began with.
    const char* top = m_view.m_topLine < m_view.m_lineCount
                          ? m_layout.m_lines[std::size_t(m_view.m_topLine)].m_start
                          : nullptr;
    // The old top line's start had to be read before this point, as WrapLines replaces the lines.
    // The pointer stays usable because the text itself does not move.
    m_wrapColumns = columns;
    WrapLines();
    m_view.m_topLine = top != nullptr ? ShownLineOf(m_layout, top) : 0;
    viewport()->update();
}

void MessageDisplay::UpdateDocumentWidth() {
    m_view.m_documentWidth = DocumentWidth(m_view.m_charWidth, m_view.m_longest);
    if (m_wrapColumns != 0) {
        // Wrapped lines fit the window: nothing to scroll sideways.
        m_view.m_documentWidth = std::min(m_view.m_documentWidth, m_view.m_width);
    }
}

// Marks a found text in the header fields and the body, and returns 1 if something is marked. A
// null text removes the marking. With the Message flag the result is 1 even if no line matches.
int MessageDisplay::HighlightText(const char* text, unsigned flags) {
    if (m_textHighlight) {
        viewport()->update();
    }
    m_textHighlight = false;
    m_highlight.clear();
    if (text == nullptr) {
        return 0;
    }
    const std::string_view pattern(text, strnlen(text, kMaxHighlight));
    // With the Any flag the header fields to look at come from FindFlag::Fields, not from the
    // caller's own flags.
    const unsigned mask = (flags & FindFlag::Any) != 0 ? FindFlag::Fields : flags;
    int result = 0;
    for (const auto& [id, bit] :
         {std::pair{int(FieldTo), FindFlag::To}, std::pair{int(FieldFrom), FindFlag::From},
          std::pair{int(FieldSubject), FindFlag::Subject}}) {
        std::size_t hit = 0;
        const std::string field = m_header->FieldText(id).substr(0, kMaxFieldText);
        if ((mask & bit) != 0 && m_matcher && m_matcher(pattern, field, flags, hit)) {
            m_header->HighlightField(id);
            result = 1;
        }
    }
    if ((mask & FindFlag::Message) != 0) {
        m_textHighlight = true;
        // The search text comes in code page 437 and must be in the encoding of the body to match
        // its bytes: é is 82 hex there but C3 A9 in UTF-8.
        m_highlight = m_utf8 ? Cp437ToUtf8(pattern) : std::string(pattern);
        // Set before ScrollToHighlight, which reads it.
        m_searchFlags = flags;
        ScrollToHighlight();
        result = 1;
    }
    if (result == 1) {
        m_header->SetFieldsHighlighted(true);
        m_searchFlags = flags;
    }
    return result;
}

void MessageDisplay::ScrollToHighlight() {
    // The search starts at the line now on top. Without a match the view stays where it is, but it
    // is repainted all the same to show the marks.
    const int found =
        FindMatchingLine(m_layout, m_view.m_topLine, m_highlight, m_searchFlags, m_matcher);
    const int top = found >= 0 ? TopLineForMatch(m_view, found) : m_view.m_topLine;
    if (top != m_view.m_topLine) {
        m_view.m_topLine = top;
        UpdateScrollBars();
    }
    viewport()->update();
}

void MessageDisplay::QueryFontMetrics() {
    const QFontMetrics metrics(font());
    m_view.m_charWidth = metrics.averageCharWidth();
    m_view.m_emIncrement = metrics.horizontalAdvance(QLatin1Char('M'));
    m_view.m_descender = metrics.descent();
    m_view.m_lineHeight = metrics.height();
    UpdateDocumentWidth();
}

void MessageDisplay::LoadColours() {
    for (std::size_t i = 0; i < kColourIndexes.size(); ++i) {
        m_colours[i] = FromRgb(static_cast<std::int32_t>(QueryColour(kColourIndexes[i])));
    }
}

// Copies the view into the bars: the vertical one counts lines, the horizontal one pixels. Each
// range is set before its value, because Qt limits a value to the range in force.
void MessageDisplay::UpdateScrollBars() {
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, m_view.m_largestOffset);
    horizontal->setPageStep(m_view.m_width);
    horizontal->setSingleStep(std::max(1, m_view.m_emIncrement));
    horizontal->setValue(m_view.m_offset);
    horizontal->setEnabled(m_view.m_largestOffset > 0);
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, m_view.m_largestTopLine);
    vertical->setPageStep(LinesPerPage(m_view));
    vertical->setValue(m_view.m_topLine);
    vertical->setEnabled(m_view.m_largestTopLine != 0);
}

MsgParam MessageDisplay::ScrollVertically(std::uint16_t code, std::int16_t position) {
    const int step = VerticalStep(m_view, code, position);
    if (step == 0) {
        return 0;
    }
    m_view.m_topLine += step;
    // Moves the pixels already drawn, so that Qt repaints only the strip that comes into view: 3
    // lines of 16 pixels shift the picture up by 48. A longer jump is limited to the window's
    // height.
    const int pixels = std::clamp(step * m_view.m_lineHeight, -m_view.m_height, m_view.m_height);
    viewport()->scroll(0, -pixels);
    // Setting the value raises no action signal, so this does not come back through
    // OnScrollAction.
    verticalScrollBar()->setValue(m_view.m_topLine);
    return 1;
}

MsgParam MessageDisplay::ScrollHorizontally(std::uint16_t code, std::int16_t position) {
    const int step = HorizontalStep(m_view, code, position);
    if (step == 0) {
        return 0;
    }
    m_view.m_offset += step;
    viewport()->scroll(-std::clamp(step, -m_view.m_width, m_view.m_width), 0);
    horizontalScrollBar()->setValue(m_view.m_offset);
    return 1;
}

void MessageDisplay::OnScrollAction(Qt::Orientation orientation, int action) {
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    const std::uint16_t code = ScrollCode(action);
    if (code != 0) {
        // Qt signals the action after moving the slider but before the value follows, so this is
        // the position the user asked for.
        const auto position = static_cast<std::uint16_t>(bar->sliderPosition());
        SendMsg(m_handle, orientation == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL, 0,
                MakeParam(position, code));
    }
    // The window decides where the view goes, not the bar.
    bar->setSliderPosition(orientation == Qt::Vertical ? m_view.m_topLine : m_view.m_offset);
}

void MessageDisplay::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The scroll messages move the contents themselves.
}

void MessageDisplay::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The new size must be in the view before Rewrap, which derives the columns from it.
    m_view.m_width = viewport()->width();
    m_view.m_height = viewport()->height();
    Rewrap();
    SendMsg(m_handle, UM_UPDATESCROLL);
}

void MessageDisplay::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Sent first, since WrapColumns needs the new character width. Wrapping is then done in
        // any case, not only when the column count changes.
        SendMsg(m_handle, UM_FONTCHANGED);
        m_wrapColumns = WrapColumns();
        WrapLines();
        SendMsg(m_handle, UM_UPDATESCROLL);
        viewport()->update();
    }
}

// A colour dragged onto the window (from a colour dialog's swatch) becomes the background.
void MessageDisplay::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasColor()) {
        event->acceptProposedAction();
    }
}

void MessageDisplay::dropEvent(QDropEvent* event) {
    const QColor colour = qvariant_cast<QColor>(event->mimeData()->colorData());
    if (!colour.isValid()) {
        return;
    }
    m_colours[Background] = colour;
    // Stored in the settings as well, so that the next UM_LOADCOLOURS does not bring back the old
    // background.
    WriteColour(ColourIndex::MessageBackground, colour.rgb());
    event->acceptProposedAction();
    viewport()->update();
}

void MessageDisplay::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect band = event->rect();
    painter.fillRect(band, ScreenBackground());
    // QRect::bottom() is the last row inside, so 1 is added for an exclusive end: a band of 100
    // rows from 0 has its bottom at 99 and ends at 100.
    const LineRange range = LinesToPaint(m_view, band.top(), band.bottom() + 1);
    const bool expandTabs = IsToggleSet(Toggle::ExpandTabs);
    const int tabBlanks = Query(Key::ExpandTabsTo);
    for (int i = range.m_first; i < range.m_end; ++i) {
        DrawLine(painter, m_layout.m_lines[std::size_t(i)], i, expandTabs, tabBlanks);
    }
}

QString MessageDisplay::ToScreen(std::string_view text) const {
    return m_utf8 ? QString::fromUtf8(text.data(), qsizetype(text.size())) : Cp437ToScreen(text);
}

ColourAttribute MessageDisplay::AttributeAt(std::size_t workIndex) const {
    // Expanding tabs makes positions in the prepared line differ from those in the text. m_from
    // leads back to the source character, whose offset in the decoded text is also the index of
    // its attribute. m_from must have been filled for the current line.
    const std::size_t at = std::size_t(m_from[workIndex] - m_coloured.m_text.data());
    return ReadableAttribute(m_coloured.m_attributes[at]);
}

void MessageDisplay::DrawLine(QPainter& painter, const DisplayLine& line, int index,
                              bool expandTabs, int tabBlanks) {
    if (line.m_length == 0) {
        return;
    }
    const std::string_view text = PrepareLineText(
        line, expandTabs, tabBlanks, m_work, m_codeColours || m_textHighlight ? &m_from : nullptr);
    const int baseline = LineBaseline(m_view, index);
    int x = LineStartX(m_view);
    // A line class beyond the tagline takes the tagline colour; the next entry of m_colours is the
    // background, which would make the text invisible.
    const QColor classColour = m_colours[std::min<std::size_t>(line.m_class, Tagline)];
    if (m_textHighlight) {
        SplitPieceHighlightRuns(m_layout, std::size_t(index), m_from, m_highlight, m_searchFlags,
                                m_matcher, m_runs);
    } else {
        // Without a highlight the whole line is one unmarked run, so the loop below serves both
        // cases.
        m_runs.assign(1, {0, text.size(), false});
    }
    for (const TextRun& run : m_runs) {
        if (!m_codeColours) {
            DrawPiece(painter, x, baseline, text.substr(run.m_start, run.m_length), classColour,
                      nullptr, run.m_match);
            continue;
        }
        // A coloured run is drawn in pieces of one attribute each.
        const std::size_t end = run.m_start + run.m_length;
        // Each round takes the longest stretch with one attribute: if it changes at 4 in a run of
        // 10, the pieces are 0 to 3 and 4 to 9. DrawPiece moves x on, so the pieces join up.
        for (std::size_t at = run.m_start; at < end;) {
            const ColourAttribute attribute = AttributeAt(at);
            std::size_t next = at + 1;
            while (next < end && AttributeAt(next) == attribute) {
                ++next;
            }
            const QColor background = FromRgb(std::int32_t(BbsPalette[zor::Background(attribute)]));
            DrawPiece(painter, x, baseline, text.substr(at, next - at),
                      FromRgb(std::int32_t(BbsPalette[Foreground(attribute)])),
                      zor::Background(attribute) != 0 ? &background : nullptr, run.m_match);
            at = next;
        }
    }
}

void MessageDisplay::DrawPiece(QPainter& painter, int& x, int baseline, std::string_view piece,
                               const QColor& colour, const QColor* background, bool match) {
    const QString shown = ToScreen(piece);
    const int h = m_view.m_lineHeight;
    // The line's own band: rows of backgrounds and blocks join without a gap.
    const int lineTop = baseline + m_view.m_descender - h;
    const int start = x;
    // Block characters are drawn as shapes over their whole cells, the rest as glyphs.
    for (qsizetype at = 0; at < shown.size();) {
        const bool blocks = IsBlockCharacter(shown[at].unicode());
        qsizetype end = at + 1;
        while (end < shown.size() && IsBlockCharacter(shown[end].unicode()) == blocks) {
            ++end;
        }
        const QString run = end - at == shown.size() ? shown : shown.mid(at, end - at);
        const int width = painter.fontMetrics().horizontalAdvance(run);
        if (blocks) {
            DrawBlocks(painter, QRect(x, lineTop, width, h), run, colour,
                       background != nullptr ? *background : ScreenBackground());
        } else {
            if (background != nullptr) {
                painter.fillRect(x, lineTop, width, h, *background);
            }
            painter.setPen(colour);
            painter.drawText(x, baseline, run);
        }
        x += width;
        at = end;
    }
    if (match) {
        painter.save();
        // The difference with white inverts what is already there, so this has to come after the
        // glyphs and backgrounds. Saving and restoring the painter keeps the mode from affecting
        // the next piece.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(QRect(start, baseline - h * 4 / 5, x - start, h), Qt::white);
        painter.restore();
    }
}

QColor MessageDisplay::ScreenBackground() const {
    // Board colours are made for a black screen.
    return m_codeColours ? QColor(Qt::black) : m_colours[Background];
}

} // namespace zor
