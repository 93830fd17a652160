#include "compose/SpellHighlighter.h"

#include "platform/Cp437.h"
#include "platform/QtCp437.h"

#include <QTextDocument>

namespace zor {

namespace {

// Words looked up in one pass of the event loop: a few hundred microseconds.
constexpr int kPieceWords = 64;

std::string WordText(std::string_view line, const WordSpan& span) {
    return Cp437ToUtf8(line.substr(span.begin, span.length));
}

} // namespace

SpellHighlighter::SpellHighlighter(QTextDocument* document, SpellChecker& checker)
    : QSyntaxHighlighter(document), m_checker(checker) {
    m_mark.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    m_mark.setUnderlineColor(Qt::red);
    m_piece.setSingleShot(true);
    m_piece.setInterval(0);
    connect(&m_piece, &QTimer::timeout, this, &SpellHighlighter::CheckPiece);
}

void SpellHighlighter::highlightBlock(const QString& text) {
    const std::string line = ScreenToCp437(text);
    const SpellLine kind =
        previousBlockState() == PastTearLine ? SpellLine::TearLine : ClassifySpellLine(line);
    setCurrentBlockState(kind == SpellLine::TearLine ? PastTearLine : BeforeTearLine);
    if (kind != SpellLine::Checked) {
        return;
    }
    bool waits = false;
    for (const WordSpan& span : CheckedWords(line)) {
        const auto [known, fresh] = m_known.try_emplace(WordText(line, span), Known::Unknown);
        if (fresh) {
            m_queue.push_back(known->first);
        }
        if (known->second == Known::Wrong) {
            setFormat(int(span.begin), int(span.length), m_mark);
        }
        waits = waits || known->second == Known::Unknown;
    }
    if (!waits) {
        return;
    }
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
        if (known != m_known.end() && known->second == Known::Unknown) {
            known->second = m_checker.IsCorrect(known->first) ? Known::Right : Known::Wrong;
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
    while (!m_waiting.empty()) {
        const QTextBlock block = m_waiting.front();
        std::string line;
        bool waits = false;
        bool redraw = false;
        for (const WordSpan& span :
             block.isValid() ? WordsOf(block, line) : std::vector<WordSpan>()) {
            const auto known = m_known.find(WordText(line, span));
            // A word never met: the line changed since, and is drawn and queued afresh.
            redraw = redraw || known == m_known.end() || known->second == Known::Wrong;
            waits = waits || (known != m_known.end() && known->second == Known::Unknown);
        }
        if (waits) {
            return;
        }
        m_waiting.pop_front();
        if (redraw) {
            rehighlightBlock(block);
        }
    }
}

std::vector<WordSpan> SpellHighlighter::WordsOf(const QTextBlock& block, std::string& line) const {
    line = ScreenToCp437(block.text());
    const QTextBlock previous = block.previous();
    if ((previous.isValid() && previous.userState() == PastTearLine) ||
        ClassifySpellLine(line) != SpellLine::Checked) {
        return {};
    }
    return CheckedWords(line);
}

bool SpellHighlighter::IsCorrectNow(const std::string& word) {
    Known& known = m_known.try_emplace(word, Known::Unknown).first->second;
    if (known == Known::Unknown) {
        known = m_checker.IsCorrect(word) ? Known::Right : Known::Wrong;
    }
    return known == Known::Right;
}

std::optional<Misspelling> SpellHighlighter::MisspeltAt(int position) {
    const QTextBlock block = document()->findBlock(position);
    const auto offset = std::size_t(position - block.position());
    std::string line;
    for (const WordSpan& span : WordsOf(block, line)) {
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
    m_known[word] = Known::Right;
    rehighlight();
}

} // namespace zor
