/*
 * Looks the words of a reply up in a cache of verdicts and draws a red wave under the wrong ones.
 * highlightBlock runs for a changed line: it stores the words known to be wrong as the block's
 * user data and queues those without a verdict. A zero timer then drives CheckPiece, which asks
 * the dictionary for a batch and has RedrawWaitingBlocks highlight the lines that waited. The pane
 * paints from the stored marks and repaints on MarksChanged. MisspeltAt and NextMisspelt do not
 * wait for the queue: they ask the dictionary on the spot and store the verdict in the same cache.
 */
#include "compose/SpellHighlighter.h"

#include "platform/Cp437.h"
#include "platform/QtCp437.h"

#include <QPainter>
#include <QTextBlockUserData>
#include <QTextDocument>
#include <QTextLayout>

namespace zor {

namespace {

// Words looked up in one pass of the event loop: a few hundred microseconds.
constexpr int kPieceWords = 64;

// Hangs on a text block, which owns it: setting new user data deletes the old.
struct BlockMarks : QTextBlockUserData {
    explicit BlockMarks(std::vector<WordSpan> spans) : spans(std::move(spans)) {}
    std::vector<WordSpan> spans;
};

// A wave under the text from x to x + width, its lowest points at y.
void DrawWave(QPainter& painter, qreal x, qreal width, qreal y) {
    constexpr qreal kHalfPeriod = 2, kHeight = 2;
    QPolygonF wave;
    // A width of 5 from x = 0 gives points at 0, 2, 4 and 5, in turn low and high: the loop runs a
    // half period past the end and std::min pulls that last point back. int(2.5) + 2 reserves just
    // these 4.
    wave.reserve(int(width / kHalfPeriod) + 2);
    bool up = false;
    for (qreal at = x; at < x + width + kHalfPeriod; at += kHalfPeriod) {
        wave << QPointF(std::min(at, x + width), up ? y - kHeight : y);
        up = !up;
    }
    painter.drawPolyline(wave);
}

// The UTF-8 form is the key of m_known and what the checker takes; the raw CP437 bytes would miss
// accented words in both.
std::string WordText(std::string_view line, const WordSpan& span) {
    return Cp437ToUtf8(line.substr(span.begin, span.length));
}

} // namespace

SpellHighlighter::SpellHighlighter(QTextDocument* document, std::shared_ptr<SpellChecker> checker)
    : QSyntaxHighlighter(document), m_checker(std::move(checker)) {
    // Single shot, because CheckPiece starts the next pass itself while words are left. Interval 0
    // lets the event loop handle input between passes.
    m_piece.setSingleShot(true);
    m_piece.setInterval(0);
    connect(&m_piece, &QTimer::timeout, this, &SpellHighlighter::CheckPiece);
}

void SpellHighlighter::highlightBlock(const QString& text) {
    const std::string line = ScreenToCp437(text);
    // The state of the line above carries down, so everything below a tear line counts as tear
    // line too. The first block has -1 above it and is judged by its text.
    const SpellLine kind =
        previousBlockState() == PastTearLine ? SpellLine::TearLine : ClassifySpellLine(line);
    // Qt goes on to the next block when this state changes, so adding or removing a tear line
    // reaches the text below it.
    setCurrentBlockState(kind == SpellLine::TearLine ? PastTearLine : BeforeTearLine);
    if (kind != SpellLine::Checked) {
        // Drops marks left from when the line was still checked.
        setCurrentBlockUserData(nullptr);
        return;
    }
    bool waits = false;
    std::vector<WordSpan> marks;
    for (const WordSpan& span : CheckedWords(line)) {
        const auto [known, fresh] = m_known.try_emplace(WordText(line, span), Known::Unknown);
        if (fresh) {
            // Queued once, when first met; a later line with the same word finds it Unknown and
            // just waits.
            m_queue.push_back(known->first);
        }
        if (known->second == Known::Wrong) {
            marks.push_back(span);
        }
        waits = waits || known->second == Known::Unknown;
    }
    setCurrentBlockUserData(marks.empty() ? nullptr : new BlockMarks(std::move(marks)));
    if (!waits) {
        return;
    }
    // Typing in one line comes here again and again; the comparison with the last entry keeps that
    // line from piling up.
    if (m_waiting.empty() || m_waiting.back() != currentBlock()) {
        m_waiting.push_back(currentBlock());
    }
    if (!m_piece.isActive()) {
        m_piece.start();
    }
}

void SpellHighlighter::CheckPiece() {
    for (int n = 0; n < kPieceWords && !m_queue.empty(); ++n) {
        const auto known = m_known.find(m_queue.front());
        // IsCorrectNow or Accept may have settled the word while it sat in the queue.
        if (known != m_known.end() && known->second == Known::Unknown) {
            known->second = m_checker->IsCorrect(known->first) ? Known::Right : Known::Wrong;
        }
        m_queue.pop_front();
    }
    RedrawWaitingBlocks();
    if (!m_queue.empty()) {
        m_piece.start();
    }
}

// The lines wait in the order their words were queued, so the first one still waiting ends
// the pass. Lines whose words are all right need no new drawing.
void SpellHighlighter::RedrawWaitingBlocks() {
    bool changed = false;
    while (!m_waiting.empty()) {
        const QTextBlock block = m_waiting.front();
        std::string line;
        bool waits = false;
        bool redraw = false;
        // A block deleted while it waited is invalid, yields no words and is dropped without a
        // redraw.
        for (const WordSpan& span :
             block.isValid() ? WordsOf(block, line) : std::vector<WordSpan>()) {
            const auto known = m_known.find(WordText(line, span));
            // A word never met: the line changed since, and is drawn and queued afresh.
            redraw = redraw || known == m_known.end() || known->second == Known::Wrong;
            waits = waits || (known != m_known.end() && known->second == Known::Unknown);
        }
        if (waits) {
            break;
        }
        // Must come before rehighlightBlock: highlightBlock may add this block again for new
        // words, and would not while it is still the last entry.
        m_waiting.pop_front();
        if (redraw) {
            rehighlightBlock(block);
            changed = true;
        }
    }
    if (changed) {
        emit MarksChanged();
    }
}

// The spans are offsets into `line`, so the caller holds it. The tear line state is read from the
// block above, as highlightBlock left it.
std::vector<WordSpan> SpellHighlighter::WordsOf(const QTextBlock& block, std::string& line) const {
    line = ScreenToCp437(block.text());
    const QTextBlock previous = block.previous();
    if ((previous.isValid() && previous.userState() == PastTearLine) ||
        ClassifySpellLine(line) != SpellLine::Checked) {
        return {};
    }
    return CheckedWords(line);
}

// A word settled here may still be in m_queue; CheckPiece then passes over it.
bool SpellHighlighter::IsCorrectNow(const std::string& word) {
    Known& known = m_known.try_emplace(word, Known::Unknown).first->second;
    if (known == Known::Unknown) {
        known = m_checker->IsCorrect(word) ? Known::Right : Known::Wrong;
    }
    return known == Known::Right;
}

std::optional<Misspelling> SpellHighlighter::MisspeltAt(int position) {
    const QTextBlock block = document()->findBlock(position);
    const auto offset = std::size_t(position - block.position());
    std::string line;
    for (const WordSpan& span : WordsOf(block, line)) {
        // The end counts as inside: a word at 4 of length 3 is found from offsets 4 to 7. At least
        // one character parts two words, so no offset fits both.
        if (offset >= span.begin && offset <= span.begin + span.length) {
            std::string word = WordText(line, span);
            if (IsCorrectNow(word)) {
                return std::nullopt;
            }
            return Misspelling{block.position() + int(span.begin), int(span.length),
                               std::move(word)};
        }
    }
    return std::nullopt;
}

std::optional<Misspelling> SpellHighlighter::NextMisspelt(int position) {
    for (QTextBlock block = document()->findBlock(position); block.isValid();
         block = block.next()) {
        std::string line;
        for (const WordSpan& span : WordsOf(block, line)) {
            const int at = block.position() + int(span.begin);
            // Concerns the first block alone. The search ends with the document and does not wrap
            // to its top.
            if (at < position) {
                continue;
            }
            std::string word = WordText(line, span);
            if (!IsCorrectNow(word)) {
                return Misspelling{at, int(span.length), std::move(word)};
            }
        }
    }
    return std::nullopt;
}

void SpellHighlighter::Accept(const std::string& word) {
    // The verdict must be stored before rehighlight(), which reads it. Only this cache changes
    // here, not the checker.
    m_known[word] = Known::Right;
    rehighlight();
    emit MarksChanged();
}

std::vector<WordSpan> SpellHighlighter::Marks(const QTextBlock& block) {
    const auto* marks = dynamic_cast<const BlockMarks*>(block.userData());
    return marks != nullptr ? marks->spans : std::vector<WordSpan>();
}

void MarkedReplyPane::SetSpelling(SpellHighlighter* spelling) {
    m_spelling = spelling;
    connect(spelling, &SpellHighlighter::MarksChanged, viewport(), qOverload<>(&QWidget::update));
    // The word being typed gets its mark once the cursor leaves it.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this,
            &MarkedReplyPane::RedrawCursorLines);
    viewport()->update();
}

// The line the cursor left and the one it is in: only they can gain or lose a mark.
void MarkedReplyPane::RedrawCursorLines() {
    const QTextBlock now = textCursor().block();
    // m_cursorBlock is invalid before the first cursor move and once its line is deleted.
    for (const QTextBlock& block : {m_cursorBlock, now}) {
        if (block.isValid()) {
            viewport()->update(
                blockBoundingGeometry(block).translated(contentOffset()).toAlignedRect());
        }
    }
    m_cursorBlock = now;
}

void MarkedReplyPane::paintEvent(QPaintEvent* event) {
    // The text is painted first so that the waves lie over it.
    QPlainTextEdit::paintEvent(event);
    if (m_spelling == nullptr) {
        return;
    }
    const QTextCursor cursor = textCursor();
    const bool typing = hasFocus() && !cursor.hasSelection();
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::red, 1));
    const qreal bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF shape = blockBoundingGeometry(block).translated(contentOffset());
        if (shape.top() > bottom) {
            break;
        }
        const QTextLayout* layout = block.layout();
        for (const WordSpan& span : SpellHighlighter::Marks(block)) {
            // With the cursor at 7, a word at 4 of length 3 is still being typed and gets no wave;
            // a blank typed after it brings the wave out.
            if (typing && block == cursor.block() &&
                span.begin + span.length == std::size_t(cursor.positionInBlock())) {
                continue;
            }
            const QTextLine line = layout->lineForTextPosition(int(span.begin));
            if (!line.isValid()) {
                continue;
            }
            const qreal x = line.cursorToX(int(span.begin));
            const qreal end = line.cursorToX(int(span.begin + span.length));
            // Two pixels under the baseline, but kept inside the line: ascent 12 and height 14
            // give 13, not 14.
            const qreal y = std::min(line.y() + line.ascent() + 2, line.y() + line.height() - 1);
            DrawWave(painter, shape.left() + x, end - x, shape.top() + y);
        }
    }
}

} // namespace zor
