// Underlines the misspelt words of the reply pane with a wavy red line, leaving out quoted
// lines, the tear line and the tagline. Highlighting a line only looks words up in what is
// known already; unknown words go to the dictionary in pieces from the event loop, never
// on the keystroke's way, and the lines that hold misspelt ones are drawn again after.
#pragma once

#include "compose/Spelling.h"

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
    SpellHighlighter(QTextDocument* document, SpellChecker& checker);

    SpellChecker& Checker() { return m_checker; }
    // The misspelt word at or just before `position`.
    std::optional<Misspelling> MisspeltAt(int position);
    // The first misspelt word that starts at `position` or after it.
    std::optional<Misspelling> NextMisspelt(int position);
    // The word is right from now on (added or ignored): its marks go.
    void Accept(const std::string& word);
    // True while words wait for the dictionary.
    bool IsChecking() const { return !m_queue.empty(); }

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

    SpellChecker& m_checker;
    QTextCharFormat m_mark;
    std::unordered_map<std::string, Known> m_known; // Unknown: waiting in the queue
    std::deque<std::string> m_queue;                // unknown words, in the order met
    std::deque<QTextBlock> m_waiting;               // lines drawn while their words waited
    QTimer m_piece;
};

} // namespace zor
