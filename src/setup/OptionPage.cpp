/*
 * Connects the widgets of a settings page to stored settings. A page registers itself as a message
 * window, and the focus and save messages it receives end in the virtual Focus and Save. Text
 * fields use Qt's modified flag to tell an edit from a loaded value, so loading has to come before
 * saving. Check boxes that share one settings number are written back together through a bit mask.
 */
#include "setup/OptionPage.h"

#include "core/Settings.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"
#include "platform/QtCp437.h"
#include "setup/SetupPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace zor {

OptionPage::OptionPage(QWidget* notebook, int width, int height) : QWidget(notebook) {
    setMinimumSize(DialogSize(this, width, height));
    m_handle = RegisterWindow(this, this);
}

// A save is answered with 1 or 0 from Save, while messages not handled here also give 0.
MsgParam OptionPage::HandleMessage(std::uint32_t msg, MsgParam, MsgParam) {
    switch (msg) {
    case UM_PAGEFOCUS:
        Focus();
        return 0;
    case UM_PAGESAVE:
        return Save() ? 1 : 0;
    default:
        return 0;
    }
}

QLabel* OptionPage::AddLabel(QWidget* parent, const QString& text, const UnitRect& units) {
    return PlaceUnnamed(parent, new QLabel(text, parent), units);
}

QCheckBox* OptionPage::AddCheck(QWidget* parent, int id, const char* text, const UnitRect& units) {
    return PlaceControl(parent, new QCheckBox(QString::fromUtf8(text), parent), id, units);
}

QLineEdit* OptionPage::AddField(QWidget* parent, int id, const UnitRect& units) {
    return PlaceControl(parent, new QLineEdit(parent), id, units);
}

// The question appears only when the check fails, because || stops at the first true operand. Yes
// means re-enter; any other answer keeps the text as typed. The text goes into the message as code
// page 437.
bool OptionPage::Accepted(QLineEdit* field, PathKind kind, Text message, const std::string& base) {
    const std::string text = FieldValue(field->text(), TextForm::FileName);
    if (CheckPath(kind, text, base) ||
        ShowMessage(m_handle, message, QuestionStyle, Utf8ToCp437(text).c_str()) != MBID_YES) {
        return true;
    }
    field->setFocus();
    field->selectAll();
    return false;
}

ToggleBoxes::ToggleBoxes(QWidget* page, std::span<const ToggleBox> boxes) {
    const auto toggles = static_cast<std::uint32_t>(QueryShown(Key::Toggles));
    for (const ToggleBox& box : boxes) {
        auto* check = PlaceControl(page, new QCheckBox(QString::fromUtf8(box.label), page), box.id,
                                   box.units);
        check->setChecked((toggles & box.bit) != 0);
        m_boxes.emplace_back(box.bit, check);
    }
}

// Searches by object name, so id 7 matches a box named "id7". An id that is not among this page's
// boxes gives null.
QCheckBox* ToggleBoxes::Box(int id) const {
    for (const auto& [bit, check] : m_boxes) {
        if (check->objectName() == QStringLiteral("id%1").arg(id)) {
            return check;
        }
    }
    return nullptr;
}

// With boxes for bits 1 and 4 and only the second ticked, mask is 5 and bits is 4. The stored
// value is read again here, so other bits changed since the page was built are kept.
void ToggleBoxes::Save() const {
    std::uint32_t mask = 0;
    std::uint32_t bits = 0;
    for (const auto& [bit, check] : m_boxes) {
        mask |= bit;
        bits |= check->isChecked() ? bit : 0;
    }
    const auto stored = QueryStoredBits(Key::Toggles);
    Store(Key::Toggles, std::int32_t(ReplaceBits(stored, mask, bits)));
}

std::string FieldValue(const QString& text, TextForm form) {
    if (form == TextForm::Cp437) {
        // One byte per character here, so a plain cut cannot split one.
        return ScreenToCp437(text).substr(0, MaxFieldText);
    }
    std::string bytes = text.toStdString();
    if (bytes.size() > std::size_t(MaxFieldText)) {
        // Never half a character.
        std::size_t end = MaxFieldText;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character sits at
        // 258 and 259, end steps back to 258 and the whole character is dropped.
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
            --end;
        }
        bytes.resize(end);
    }
    return bytes;
}

void LoadTextField(QLineEdit* field, const TextSetting& setting, std::string_view shown,
                   TextForm form) {
    const std::string text = QueryStored(setting).value_or(std::string(shown));
    // This limit counts UTF-16 units, not bytes, so FieldValue still has to cut long non-ASCII
    // text.
    field->setMaxLength(MaxFieldText);
    field->setText(form == TextForm::Cp437 ? Cp437ToScreen(text) : QString::fromStdString(text));
    field->setModified(false);
}

void LoadTextField(QLineEdit* field, const TextSetting& setting, TextForm form) {
    LoadTextField(field, setting, setting.shown, form);
}

void LoadNumberField(QLineEdit* field, const IntSetting& setting) {
    field->setText(QString::number(QueryShown(setting)));
    field->setModified(false);
}

// An untouched field is skipped, so a default that was merely shown does not become a stored
// value.
bool SaveTextField(QLineEdit* field, const TextSetting& setting, bool trim, TextForm form) {
    if (!field->isModified()) {
        return false;
    }
    std::string text = FieldValue(field->text(), form);
    Write(setting, trim ? WithoutTrailingBlanks(std::move(text)) : text);
    return true;
}

} // namespace zor
