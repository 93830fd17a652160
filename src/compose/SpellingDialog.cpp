/*
 * Walks the misspelt words of a reply one by one, between a text pane and the highlighter that
 * finds them. Next asks the highlighter for a word from m_position on, keeps it in m_current and
 * selects it in the pane; Change, Ignore and Add deal with that word, move m_position past it and
 * call Next again. When none is left, m_current is empty and Close becomes the default button. The
 * free functions act on a word without needing the dialog.
 */
#include "compose/SpellingDialog.h"

#include "core/UserMessages.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"
#include "platform/QtCp437.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <cstring>

namespace zor {

// Selects the word by moving the cursor while its anchor stays at the start, so that insertText
// replaces it. The position and length are used as they stand, so the text up to the word's end
// must not have changed since the word was found.
void ReplaceMisspelt(QPlainTextEdit* pane, const Misspelling& misspelt,
                     const std::string& replacement) {
    QTextCursor cursor = pane->textCursor();
    cursor.setPosition(misspelt.position);
    cursor.setPosition(misspelt.position + misspelt.length, QTextCursor::KeepAnchor);
    // The pane holds code page 437 only, as every other way in.
    cursor.insertText(Cp437ToScreen(Utf8ToCp437(replacement)));
    // Leaves the pane's cursor just after the new text, where Change reads the position to go on
    // from.
    pane->setTextCursor(cursor);
}

void AddToDictionary(SpellHighlighter& highlighter, const std::string& word, WindowHandle owner) {
    if (const int error = highlighter.Checker().AddToDictionary(word); error != 0) {
        ShowPathMessage(owner, Text::PersonalWordNotSaved, WarningStyle,
                        {word, PersonalWordListPath(), std::strerror(error)});
    }
    // Done after a failed write too, as the checker still takes the word for this run.
    highlighter.Accept(word);
}

void IgnoreWord(SpellHighlighter& highlighter, const std::string& word) {
    highlighter.Checker().Ignore(word);
    highlighter.Accept(word);
}

SpellingDialog::SpellingDialog(QPlainTextEdit* pane, SpellHighlighter& highlighter,
                               WindowHandle owner)
    : QDialog(pane->window()), m_pane(pane), m_highlighter(highlighter), m_owner(owner) {
    setObjectName(QStringLiteral("spellingDialog"));
    setWindowTitle(QStringLiteral("Check Spelling"));
    // The dialog deletes itself when closed, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    m_state = new QLabel(QStringLiteral("Not in the dictionary:"), this);
    m_word = new QLineEdit(this);
    m_word->setReadOnly(true);
    m_word->setObjectName(QStringLiteral("misspeltWord"));
    auto* changeLabel = new QLabel(QStringLiteral("Change &to:"), this);
    m_changeTo = new QLineEdit(this);
    m_changeTo->setObjectName(QStringLiteral("changeTo"));
    changeLabel->setBuddy(m_changeTo);
    auto* listLabel = new QLabel(QStringLiteral("&Suggestions:"), this);
    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(QStringLiteral("suggestions"));
    listLabel->setBuddy(m_suggestions);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    m_change = buttons->addButton(QStringLiteral("&Change"), QDialogButtonBox::ActionRole);
    m_ignore = buttons->addButton(QStringLiteral("&Ignore"), QDialogButtonBox::ActionRole);
    m_add = buttons->addButton(QStringLiteral("&Add to Dictionary"), QDialogButtonBox::ActionRole);
    m_close = buttons->addButton(QDialogButtonBox::Close);
    grid->addWidget(m_state, 0, 0);
    grid->addWidget(m_word, 1, 0);
    grid->addWidget(changeLabel, 2, 0);
    grid->addWidget(m_changeTo, 3, 0);
    grid->addWidget(listLabel, 4, 0);
    grid->addWidget(m_suggestions, 5, 0);
    grid->addWidget(buttons, 1, 1, 5, 1);
    connect(m_change, &QPushButton::clicked, this, &SpellingDialog::Change);
    connect(m_ignore, &QPushButton::clicked, this, &SpellingDialog::Ignore);
    connect(m_add, &QPushButton::clicked, this, &SpellingDialog::Add);
    // The Close button has the reject role, so its click arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_suggestions, &QListWidget::currentTextChanged, m_changeTo, &QLineEdit::setText);
    connect(m_suggestions, &QListWidget::itemActivated, this, &SpellingDialog::Change);
    Next();
}

void SpellingDialog::Next() {
    // An empty result ends the walk, and the controls that act on a word are then disabled.
    m_current = m_highlighter.NextMisspelt(m_position);
    const bool found = m_current.has_value();
    for (QWidget* control : {static_cast<QWidget*>(m_change), static_cast<QWidget*>(m_ignore),
                             static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_changeTo),
                             static_cast<QWidget*>(m_suggestions)}) {
        control->setEnabled(found);
    }
    m_suggestions->clear();
    m_changeTo->clear();
    if (!found) {
        m_state->setText(QStringLiteral("The spelling check is complete."));
        m_word->clear();
        m_close->setDefault(true);
        m_close->setFocus();
        return;
    }
    m_change->setDefault(true);
    m_state->setText(QStringLiteral("Not in the dictionary:"));
    m_word->setText(QString::fromStdString(m_current->word));
    QTextCursor cursor = m_pane->textCursor();
    cursor.setPosition(m_current->position);
    cursor.setPosition(m_current->position + m_current->length, QTextCursor::KeepAnchor);
    m_pane->setTextCursor(cursor);
    m_pane->ensureCursorVisible();
    ShowSuggestions();
}

void SpellingDialog::ShowSuggestions() {
    for (const std::string& suggestion : m_highlighter.Checker().Suggestions(m_current->word)) {
        m_suggestions->addItem(QString::fromStdString(suggestion));
    }
    if (m_suggestions->count() > 0) {
        // Making the first row current also fills the "Change to" field, through the
        // currentTextChanged connection.
        m_suggestions->setCurrentRow(0);
    } else {
        // With nothing to suggest, the word itself is put up for editing.
        m_changeTo->setText(m_word->text());
    }
    m_changeTo->setFocus();
    m_changeTo->selectAll();
}

void SpellingDialog::Change() {
    if (!m_current) {
        return;
    }
    ReplaceMisspelt(m_pane, *m_current, m_changeTo->text().toStdString());
    // The end of the replacement, not of the old word: when 3 letters at 10 give way to 5, the
    // search goes on at 15, while the old end, 13, would lie inside the new word.
    m_position = m_pane->textCursor().position();
    Next();
}

void SpellingDialog::Ignore() {
    if (!m_current) {
        return;
    }
    IgnoreWord(m_highlighter, m_current->word);
    // The text has not changed here, so the word's own end serves: 3 letters at 10 give 13.
    m_position = m_current->position + m_current->length;
    Next();
}

void SpellingDialog::Add() {
    if (!m_current) {
        return;
    }
    AddToDictionary(m_highlighter, m_current->word, m_owner);
    m_position = m_current->position + m_current->length;
    Next();
}

} // namespace zor
