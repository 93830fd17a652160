// The Check Spelling dialog (F7 in the editor): walks the misspelt words of the reply from
// its start, one at a time, each selected in the pane, to change, ignore or add to the
// user's word list. Also what the pane's own menu does with a marked word.
#pragma once

#include "compose/SpellHighlighter.h"
#include "platform/WindowMessage.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace zor {

// Puts `replacement` (UTF-8) in the place of the misspelt word, as one step to undo.
void ReplaceMisspelt(QPlainTextEdit* pane, const Misspelling& misspelt,
                     const std::string& replacement);
// Takes the word into the user's list; a list that cannot be written is told to `owner`.
void AddToDictionary(SpellHighlighter& highlighter, const std::string& word, WindowHandle owner);
void IgnoreWord(SpellHighlighter& highlighter, const std::string& word);

class SpellingDialog : public QDialog {
    Q_OBJECT
public:
    SpellingDialog(QPlainTextEdit* pane, SpellHighlighter& highlighter, WindowHandle owner);

private:
    void Next();
    void Change();
    void Ignore();
    void Add();
    void ShowSuggestions();

    QPlainTextEdit* m_pane;
    SpellHighlighter& m_highlighter;
    WindowHandle m_owner;
    std::optional<Misspelling> m_current;
    int m_position = 0; // where the search goes on
    QLabel* m_state = nullptr;
    QLineEdit* m_word = nullptr;
    QLineEdit* m_changeTo = nullptr;
    QListWidget* m_suggestions = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_ignore = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace zor
