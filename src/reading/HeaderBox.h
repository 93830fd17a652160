// The header box (202) and the flag box (203) of the reading window: the fields and flags of
// the message being shown. The main window embeds it above the message display.
#pragma once

#include "packet/HeaderFields.h"
#include "ui/DialogLayout.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace zor {

// The value fields and flags, by control id.
enum HeaderControl : int {
    FlagRead = 205,
    FlagToYou = 206,
    FlagPrivate = 207,
    MessageCounter = 208,
    FieldFrom = 214,
    FieldTo = 215,
    FieldDate = 216,
    FieldSubject = 217,
    FieldReference = 218,
    FieldReceived = 219,
    FieldNumber = 220,
    FieldConference = 221,
};

class HeaderBox : public QWidget {
    Q_OBJECT
public:
    explicit HeaderBox(QWidget* parent = nullptr);
    ~HeaderBox() override;

    // Puts the fields and flags of a message into the boxes.
    void ShowFields(const HeaderFields& fields);
    // Hides the three flags and empties the eight value fields.
    void Clear();
    void SetCounter(const QString& text);
    // The text a value field shows, as code page 437.
    std::string FieldText(int id) const;
    // Shows a value field inverted, white on black, until it receives new text.
    void HighlightField(int id);
    // Gives every field its normal colours back when it next receives text.
    void SetFieldsHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool FieldsHighlighted() const { return m_highlighted; }

private:
    void SetField(int id, const std::string& cp437);
    void ShowFlag(int id, bool shown);
    QLabel* Control(int id) const;

    std::unique_ptr<DialogLayout> m_layout;
    bool m_highlighted = false;
};

} // namespace zor
