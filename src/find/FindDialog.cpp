/*
 * Lets the user enter one search and hands it back through a criteria object that the caller owns.
 * Two constant tables describe the check boxes and radio buttons, and the widget arrays follow the
 * same order, so an index joins a widget to its option bit. The constructor restores the stored
 * options, the recent texts and the last text. Find fills the criteria before it accepts, and
 * closing through done stores the options.
 */
#include "find/FindDialog.h"

#include "core/Settings.h"
#include "find/FindHistory.h"
#include "platform/QtCp437.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace zor {

namespace {

// The fallback names no field bit, so with nothing stored SetOptions leaves the "Message" button
// chosen.
static_assert(Key::FindToggles.fallback == (FindFlag::CaseInsensitive | FindFlag::WholeWord));

constexpr unsigned kOwnBits =
    FindFlag::CaseInsensitive | FindFlag::WholeWord | FindFlag::AllConferences | FindFlag::Fields;

// One row per button. A new row needs a larger m_checks or m_fields as well, because the
// constructor indexes those arrays by table row.
struct Option {
    int id;
    const char* text;
    unsigned bit;
    UnitRect place;
};
constexpr Option kChecks[] = {
    {292, "&Case Insensitive Search", FindFlag::CaseInsensitive, {6, 34, 160, 10}},
    {293, "Matc&h Entire Word", FindFlag::WholeWord, {6, 46, 160, 10}},
    {294, "Search A&ll Conferences", FindFlag::AllConferences, {6, 58, 160, 10}},
};
constexpr Option kFields[] = {
    {295, "&To", FindFlag::To, {12, 84, 84, 12}},
    {296, "F&rom", FindFlag::From, {12, 97, 84, 12}},
    {297, "&Subject", FindFlag::Subject, {12, 110, 84, 12}},
    {298, "&Message", FindFlag::Message, {104, 84, 104, 12}},
    {299, "&Any of the Above", FindFlag::Any, {104, 97, 104, 12}},
};
constexpr int kTextId = 290;
constexpr int kFindId = 291;
constexpr int kCancelId = 2;
constexpr int kWidth = 220, kHeight = 152;

// The text of the last search, shown when the dialog opens again.
std::string& LastFindText() {
    static std::string text;
    return text;
}

} // namespace

FindDialog::FindDialog(QWidget* owner, FindCriteria& criteria)
    : QDialog(owner), m_criteria(criteria) {
    setWindowTitle(QStringLiteral("Find Message"));
    AssociateHelp(this, 9);
    resize(DialogSize(this, kWidth, kHeight));
    setFixedSize(size());
    ReduceSystemMenu(this);
    PlaceControl(this, new QLabel(QStringLiteral("Search &For:"), this), 600, {6, 4, 100, 10});
    m_text = PlaceControl(this, new QComboBox(this), kTextId, {6, 16, 208, 14});
    m_text->setEditable(true);
    m_text->setInsertPolicy(QComboBox::NoInsert);
    m_text->lineEdit()->setMaxLength(int(MaxFindText));
    // Takes the first label found in the dialog, so this must run while the search label is the
    // one that findChild returns.
    findChild<QLabel*>()->setBuddy(m_text);
    for (std::size_t i = 0; i < std::size(kChecks); ++i) {
        m_checks[i] = PlaceControl(this, new QCheckBox(QString::fromLatin1(kChecks[i].text), this),
                                   kChecks[i].id, kChecks[i].place);
    }
    PlaceControl(this, new QGroupBox(QStringLiteral("Search In"), this), 604, {6, 72, 208, 54});
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        m_fields[i] =
            PlaceControl(this, new QRadioButton(QString::fromLatin1(kFields[i].text), this),
                         kFields[i].id, kFields[i].place);
    }
    auto* find = PlaceControl(this, new QPushButton(QStringLiteral("&Find"), this), kFindId,
                              {6, 132, 54, 14});
    find->setDefault(true);
    auto* cancel = PlaceControl(this, new QPushButton(QStringLiteral("Cancel"), this), kCancelId,
                                {64, 132, 54, 14});
    connect(find, &QPushButton::clicked, this, &FindDialog::Find);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    SetOptions(unsigned(Query(Key::FindToggles)));
    for (const std::string& text : FindHistory()) {
        m_text->addItem(Cp437ToScreen(text));
    }
    // Set after the items are added, because the first item added to an empty combo box becomes
    // current and would replace the edit text.
    m_text->setEditText(Cp437ToScreen(LastFindText()));
    m_text->lineEdit()->selectAll();
    m_text->setFocus();
}

void FindDialog::SetOptions(unsigned flags) {
    m_fields[3]->setChecked(true); // "Message" unless the bits name another field
    for (std::size_t i = 0; i < m_checks.size(); ++i) {
        m_checks[i]->setChecked((flags & kChecks[i].bit) != 0);
    }
    // The radio buttons share one parent and so exclude each other; if several field bits are set,
    // the last matching row wins. Flags 0x23 tick the first two boxes and choose "From".
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if ((flags & kFields[i].bit) != 0) {
            m_fields[i]->setChecked(true);
        }
    }
}

unsigned FindDialog::Options() const {
    unsigned flags = 0;
    for (std::size_t i = 0; i < m_checks.size(); ++i) {
        flags |= m_checks[i]->isChecked() ? kChecks[i].bit : 0;
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        flags |= m_fields[i]->isChecked() ? kFields[i].bit : 0;
    }
    return flags;
}

void FindDialog::Find() {
    // The edit field limits the text as typed; the cut here holds the converted text to the same
    // limit, which is the one the criteria promise.
    const std::string text = ScreenToCp437(m_text->currentText()).substr(0, MaxFindText);
    m_criteria.m_text = text;
    m_criteria.m_flags = std::uint16_t(Options());
    LastFindText() = text;
    RememberFindText(text);
    accept();
}

// Accepting and rejecting both pass through here, so changed options are kept even after Cancel.
// Stored bits outside kOwnBits survive: stored 0x1203 with options 0x41 becomes 0x1200 | 0x41 =
// 0x1241.
void FindDialog::done(int result) {
    const auto stored = QueryStoredBits(Key::FindToggles);
    Write(Key::FindToggles, std::int32_t((stored & ~kOwnBits) | Options()));
    QDialog::done(result);
}

int RunFindDialog(QWidget* owner, FindCriteria& criteria) {
    FindDialog dialog(owner, criteria);
    CentreOnOwner(&dialog);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

} // namespace zor
