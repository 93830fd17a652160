// Finds the misspelt words of the reply pane, leaving out quoted lines, the tear line and the
// tagline; the pane underlines them with a wavy red line. Looking at a changed line only
// looks its words up in what is known already; unknown words go to the dictionary in pieces
// from the event loop, never on the keystroke's way, and the marks follow after. The marks
// are drawn over the text, not given as text formats, which would make every repaint of the
// pane lay its lines out again.
#pragma once

#include "compose/Spelling.h"

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>
#include <deque>
#include <optional>
#include <unordered_map>

namespace zor {

// A misspelt word in the document.
struct Misspelling {
    int position = 0; // in the document
    int length = 0;
    std::string word; // UTF-8
};

class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(QTextDocument* document, std::shared_ptr<SpellChecker> checker);

    SpellChecker& Checker() { return *m_checker; }
    // The misspelt word at or just before `position`.
    std::optional<Misspelling> MisspeltAt(int position);
    // The first misspelt word that starts at `position` or after it.
    std::optional<Misspelling> NextMisspelt(int position);
    // The word is right from now on (added or ignored): its marks go.
    void Accept(const std::string& word);
    // True while words wait for the dictionary.
    bool IsChecking() const { return !m_queue.empty(); }
    // The misspelt words of the line, as known so far.
    static std::vector<WordSpan> Marks(const QTextBlock& block);

signals:
    // Marks changed without a change of the text: the pane draws them again.
    void MarksChanged();

protected:
    void highlightBlock(const QString& text) override;

private:
    enum BlockState { BeforeTearLine = 0, PastTearLine = 1 };
    enum class Known { Right, Wrong, Unknown };

    bool IsCorrectNow(const std::string& word);
    // The checked words of the block, with the block's text in code page 437.
    std::vector<WordSpan> WordsOf(const QTextBlock& block, std::string& line) const;
    void CheckPiece();
    void RedrawWaitingBlocks();

    std::shared_ptr<SpellChecker> m_checker;
    std::unordered_map<std::string, Known> m_known; // Unknown: waiting in the queue
    std::deque<std::string> m_queue;                // unknown words, in the order met
    std::deque<QTextBlock> m_waiting;               // lines drawn while their words waited
    QTimer m_piece;
};

// The reply pane: a plain text pane that draws the marks of its highlighter over the text.
class MarkedReplyPane : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    void SetSpelling(SpellHighlighter* spelling);
    SpellHighlighter* Spelling() const { return m_spelling; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void RedrawCursorLines();

    SpellHighlighter* m_spelling = nullptr;
    QTextBlock m_cursorBlock;
};

} // namespace zor
