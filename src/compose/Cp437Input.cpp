#include "compose/Cp437Input.h"

#include "platform/Cp437.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>
#include <algorithm>

namespace zor {

namespace {

constexpr QChar kReplacement = u'?';

bool Fits(char32_t c) {
    // The document's own line breaks become LF when the text is read.
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || FitsCp437(c);
}

// Accepts every text after replacing what code page 437 cannot hold.
class Cp437Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (qsizetype i = 0; i < input.size(); ++i) {
            const bool pair = input[i].isHighSurrogate() && i + 1 < input.size();
            const char32_t c =
                pair ? QChar::surrogateToUcs4(input[i], input[i + 1]) : input[i].unicode();
            if (!Fits(c)) {
                input.replace(i, pair ? 2 : 1, kReplacement);
            }
        }
        return Acceptable;
    }
};

// Replaces, in the characters just added to the pane, each one code page 437 cannot hold.
void ReplaceUnfit(QPlainTextEdit* pane, int position, int added) {
    QTextDocument* document = pane->document();
    int end = std::min(position + added, document->characterCount());
    QTextCursor cursor(document);
    for (int at = position; at < end; ++at) {
        const QChar first = document->characterAt(at);
        const bool pair = first.isHighSurrogate() && at + 1 < end;
        const char32_t c =
            pair ? QChar::surrogateToUcs4(first, document->characterAt(at + 1)) : first.unicode();
        if (Fits(c)) {
            continue;
        }
        cursor.setPosition(at);
        cursor.setPosition(at + (pair ? 2 : 1), QTextCursor::KeepAnchor);
        cursor.insertText(QString(kReplacement));
        if (pair) {
            --end; // two positions became one
        }
    }
}

} // namespace

void KeepToCp437(QLineEdit* field) {
    field->setValidator(new Cp437Validator(field));
}

void KeepToCp437(QPlainTextEdit* pane) {
    QObject::connect(pane->document(), &QTextDocument::contentsChange, pane,
                     [pane](int position, int, int added) { ReplaceUnfit(pane, position, added); });
}

} // namespace zor
