// What the pages of the setup notebook share: the page as a message window, and the fields
// that load from a setting and write it back only when the user edited them.
#pragma once

#include "core/SettingKeys.h"
#include "platform/QtWindowMessage.h"
#include "resources/Texts.h"
#include "setup/SetupChecks.h"
#include "ui/DialogUtil.h"

#include <QWidget>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace zor {

// How a field's text is kept in its setting: file names as the system writes them (UTF-8),
// text that goes into messages as code page 437.
enum class TextForm { FileName, Cp437 };

// The most of a field's text a setting holds (readers take 260-byte buffers).
constexpr int MaxFieldText = 259;
static_assert(MaxFieldText == MaxPathText);

class OptionPage : public QWidget, public MessageWindow {
public:
    // `width` and `height`: the page's designed size in dialog units.
    OptionPage(QWidget* notebook, int width, int height);

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    // The designed size, so that the notebook grows to hold it.
    QSize sizeHint() const override { return minimumSize(); }
    // The page as the notebook's messages reach it.
    WindowHandle Handle() const { return m_handle; }

protected:
    // True when the page saved (or had nothing to save); false after it told the user why.
    virtual bool Save() = 0;
    virtual void Focus() {}

    QLabel* AddLabel(QWidget* parent, const QString& text, const UnitRect& units);
    QCheckBox* AddCheck(QWidget* parent, int id, const char* text, const UnitRect& units);
    QLineEdit* AddField(QWidget* parent, int id, const UnitRect& units);
    // A check of a path field; a refused one asks `message` about it. False when the user
    // chose to re-enter it (the field then has the focus).
    bool Accepted(QLineEdit* field, PathKind kind, Text message, const std::string& base = {});

private:
    WindowHandle m_handle = nullptr;
};

// A check box that sets one bit of "Toggles".
struct ToggleBox {
    int id;
    const char* label;
    std::uint32_t bit;
    UnitRect units;
};

// A page's check boxes on "Toggles". They show what the key declares as shown while it is
// absent, and saving changes only their own bits.
class ToggleBoxes {
public:
    ToggleBoxes(QWidget* page, std::span<const ToggleBox> boxes);
    QCheckBox* Box(int id) const;
    void Save() const;

private:
    std::vector<std::pair<std::uint32_t, QCheckBox*>> m_boxes;
};

// The field shows the stored text (or `shown` while the key is absent) and counts as not
// edited.
void LoadTextField(QLineEdit* field, const TextSetting& setting, std::string_view shown,
                   TextForm form = TextForm::FileName);
// As above, showing the setting's own `shown` while the key is absent.
void LoadTextField(QLineEdit* field, const TextSetting& setting,
                   TextForm form = TextForm::FileName);
// The field shows the stored number (or the setting's `shown`) and counts as not edited.
void LoadNumberField(QLineEdit* field, const IntSetting& setting);
// Writes the field's text when the user edited it; true when it wrote.
bool SaveTextField(QLineEdit* field, const TextSetting& setting, bool trim,
                   TextForm form = TextForm::FileName);
// The field's text as its setting keeps it.
std::string FieldValue(const QString& text, TextForm form);

} // namespace zor
