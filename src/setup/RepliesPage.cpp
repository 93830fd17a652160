// The Replies page: taglines, reformatting and how quoted lines are marked.
#include "compose/Spelling.h"
#include "compose/Taglines.h"
#include "core/Settings.h"
#include "setup/OptionPage.h"
#include "setup/SetupPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <array>

namespace zor {

namespace {

// m_toggles builds its boxes from these rows and saves them again, so another toggle needs only a
// row here.
constexpr std::array kToggleBoxes{
    ToggleBox{270, "Auto-format Replies", Toggle::AutoFormatReplies, {6, 4, 142, 10}},
    ToggleBox{257, "Taglines Enabled", Toggle::TaglinesEnabled, {6, 16, 142, 10}},
    ToggleBox{259, "Pick Tagline At Random", Toggle::RandomTagline, {154, 16, 142, 10}},
    ToggleBox{258,
              "Use Fidonet Taglines (' * ' with no tearline)",
              Toggle::FidonetTaglines,
              {6, 28, 290, 10}},
    ToggleBox{275, "Expand Tabs", Toggle::ExpandTabs, {6, 54, 80, 10}},
};
// Must stay equal to the id of the "Taglines Enabled" row, by which the constructor finds that
// box.
constexpr int kTaglinesBox = 257;

// The order is part of the stored format: the index plus one is the quoting style, so "Custom" at
// index 3 is style 4. The constructor and SaveQuoting both count on it.
constexpr std::array kStyleRadios{
    std::pair{260, "Use Initials To Quote (eg. - 'AB> ')"},
    std::pair{261, "Use  ' >' Reply Quoting"},
    std::pair{262, "No Quoting"},
    std::pair{263, "Custom"},
};

// One numeric field: `limit` bounds the characters typed, while `low` and `high` bound the value
// that Save writes.
struct NumberField {
    int id;
    const char* label;
    const IntSetting& setting;
    int limit;
    std::int32_t low;
    std::int32_t high;
};
constexpr NumberField kTabField{276, "Spaces Per Tab", Key::ExpandTabsTo, 2, 1, 24};
constexpr NumberField kLineField{272, "Characters Per Line", Key::ReplyLineLength, 260, 20, 120};

// The constructor fills the controls from the settings and Save writes them back. Two things are
// remembered in between: the spelling choice first shown, so that an untouched one is not written,
// and whether the taglines box was clicked, which the destructor acts on.
class RepliesPage : public OptionPage {
public:
    explicit RepliesPage(QWidget* notebook);
    ~RepliesPage() override;

protected:
    bool Save() override;

private:
    QLineEdit* AddNumber(const NumberField& field, int x, int y);
    void AddSpelling();
    void SaveQuoting();

    ToggleBoxes m_toggles;
    // Filled in the order of kStyleRadios; the index carries the style.
    std::array<QRadioButton*, kStyleRadios.size()> m_styles{};
    QCheckBox* m_utf8 = nullptr;
    QCheckBox* m_upperCase = nullptr;
    QCheckBox* m_reformat = nullptr;
    QLineEdit* m_tabs = nullptr;
    QLineEdit* m_lineLength = nullptr;
    QLineEdit* m_mask = nullptr;
    QComboBox* m_spelling = nullptr;
    int m_shownSpelling = 0; // the choice as the page opened
    // Records that a click happened, not the state it left, so two clicks that cancel out still
    // count.
    bool m_taglinesClicked = false;
};

RepliesPage::RepliesPage(QWidget* notebook)
    : OptionPage(notebook, 300, 186), m_toggles(this, kToggleBoxes) {
    // clicked comes from the user's action and not from setChecked, so setting the box from code
    // leaves the flag false.
    connect(m_toggles.Box(kTaglinesBox), &QCheckBox::clicked, this,
            [this] { m_taglinesClicked = true; });
    m_utf8 = new QCheckBox(QStringLiteral("UTF-8 Replies To UTF-8 Messages"), this);
    m_utf8->setObjectName(QStringLiteral("Utf8Replies"));
    m_utf8->setGeometry(DialogRect(this, {6, 40, 290, 10}));
    m_utf8->setChecked(IsOn(Key::Utf8Replies));
    m_tabs = AddNumber(kTabField, 154, 54);
    m_lineLength = AddNumber(kLineField, 154, 68);
    AddSpelling();

    auto* group = new QGroupBox(QStringLiteral(" Quoting: "), this);
    group->setGeometry(DialogRect(this, {4, 84, 292, 98}));
    const std::int32_t quoting = Query(Key::QuotingStyle);
    for (std::size_t i = 0; i < kStyleRadios.size(); ++i) {
        const auto& [id, label] = kStyleRadios[i];
        // The last radio is narrow to leave room for the mask field on its row: it spans x 6 to 56
        // at y 12 + 12 * 3 = 48, and the field starts at x 58, y 48.
        m_styles[i] = PlaceControl(group, new QRadioButton(QString::fromUtf8(label), group), id,
                                   {6, 12 + 12 * int(i), i == 3 ? 50 : 280, 12});
    }
    // ShownQuotingStyle drops the flag bits and maps unknown styles to None, so there is a radio
    // to check whatever is stored. Style 2 gives index 1, the ' >' radio.
    m_styles[std::size_t(ShownQuotingStyle(quoting) - 1)]->setChecked(true);
    m_mask = AddField(group, 264, {58, 48, 60, 12});
    LoadTextField(m_mask, Key::QuoteMask, TextForm::Cp437);
    // Qt cuts text already in the field to the limit, so a longer stored mask shows its first 16
    // characters.
    m_mask->setMaxLength(16);
    m_upperCase =
        AddCheck(group, 265, "Create Case Insensitive Replies (Upper Case)", {6, 62, 280, 10});
    m_upperCase->setChecked((quoting & Quoting::UpperCase) != 0);
    m_reformat = AddCheck(group, 273, "Reformat Lines That Start With A Blank", {6, 74, 280, 10});
    m_reformat->setChecked((quoting & Quoting::ReformatIndented) != 0);
}

// The pages are destroyed with the notebook, after Save and Cancel alike. Any saving is over by
// then, so the taglines are reloaded after the settings were written.
RepliesPage::~RepliesPage() {
    if (m_taglinesClicked) {
        FreeTaglines();
        LoadTaglines(GetMainWindow());
    }
}

// `x` and `y` are in dialog units. The label is 88 wide and the field starts at x + 90, which
// leaves a gap of 2.
QLineEdit* RepliesPage::AddNumber(const NumberField& field, int x, int y) {
    AddLabel(this, QString::fromUtf8(field.label), {x, y + 1, 88, 10});
    QLineEdit* edit = AddField(this, field.id, {x + 90, y, 24, 12});
    LoadNumberField(edit, field.setting);
    edit->setMaxLength(field.limit);
    return edit;
}

// Off or an installed dictionary; a chosen one that is gone stays in the list, so that the
// page keeps it. While the key is absent the locale's dictionary shows, and stays unstored.
void RepliesPage::AddSpelling() {
    AddLabel(this, QStringLiteral("Spelling"), {6, 69, 40, 10});
    m_spelling = new QComboBox(this);
    m_spelling->setObjectName(QStringLiteral("Spelling"));
    m_spelling->setAccessibleName(QStringLiteral("Spelling"));
    m_spelling->setGeometry(DialogRect(this, {48, 67, 98, 13}));
    m_spelling->addItem(QString::fromUtf8(SpellingOff), QString::fromUtf8(SpellingOff));
    for (const std::string& name : InstalledDictionaries(SystemDictionaryFolder)) {
        m_spelling->addItem(QString::fromStdString(name), QString::fromStdString(name));
    }
    const std::string chosen = ChosenDictionary(SystemDictionaryFolder);
    const QString shown =
        QString::fromStdString(chosen.empty() ? std::string(SpellingOff) : chosen);
    if (m_spelling->findData(shown) < 0) {
        // The suffix is only in the visible text; the item's data stays the bare name, which is
        // what Save writes.
        m_spelling->addItem(shown + QStringLiteral(" (not installed)"), shown);
    }
    m_shownSpelling = m_spelling->findData(shown);
    m_spelling->setCurrentIndex(m_shownSpelling);
}

// Returns true in every case: numbers out of range are clamped instead of refused, so this page
// does not hold up the notebook's saving.
bool RepliesPage::Save() {
    m_toggles.Save();
    // "99" is stored as 24, and an empty field counts as 0 and is stored as 1.
    Write(kTabField.setting,
          ClampedNumber(m_tabs->text().toStdString(), kTabField.low, kTabField.high));
    SaveTextField(m_mask, Key::QuoteMask, false, TextForm::Cp437);
    SaveQuoting();
    // "500" is stored as 120.
    Write(kLineField.setting,
          ClampedNumber(m_lineLength->text().toStdString(), kLineField.low, kLineField.high));
    Write(Key::Utf8Replies, m_utf8->isChecked() ? 1 : 0);
    // Writes only on a changed choice, so that a dictionary shown merely because of the locale
    // does not become a stored setting.
    if (m_spelling->currentIndex() != m_shownSpelling) {
        Write(Key::Spelling, m_spelling->currentData().toString().toStdString());
    }
    return true;
}

void RepliesPage::SaveQuoting() {
    std::int32_t style = 0;
    // Stops at the first checked radio, as a style other than 0 ends the loop.
    for (std::size_t i = 0; i < m_styles.size() && style == 0; ++i) {
        style = m_styles[i]->isChecked() ? std::int32_t(i) + 1 : 0;
    }
    // The setting is written as one value, the style in the low byte joined with the two flags.
    Write(Key::QuotingStyle, style | (m_upperCase->isChecked() ? Quoting::UpperCase : 0) |
                                 (m_reformat->isChecked() ? Quoting::ReformatIndented : 0));
}

} // namespace

OptionPage* CreateRepliesPage(QWidget* notebook, const QString&) {
    return new RepliesPage(notebook);
}

} // namespace zor
