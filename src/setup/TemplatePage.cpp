// The Header and Footer pages: the text put before and after a reply, with the legend of
// the codes it may hold.
#include "core/Settings.h"
#include "platform/QtCp437.h"
#include "setup/OptionPage.h"
#include "setup/SetupPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <array>

namespace zor {

namespace {

// Display text only: this page does not expand the codes. The order decides the place, as entries
// fill two columns row by row.
constexpr std::array<std::pair<const char*, const char*>, 16> kLegend{{
    {"%r", "Full name of recipient"},
    {"%s", "Message Subject"},
    {"%a", "Full name of author"},
    {"%f", "Message Date (mm/dd/yy)"},
    {"%o", "First name of recipient"},
    {"%m", "Message Month (mm)"},
    {"%i", "First name of author"},
    {"%d", "Message Day (dd)"},
    {"%n", "Mail address of author"},
    {"%y", "Message Year (yy)"},
    {"%c", "Current Date"},
    {"%w", "Message Weekday"},
    {"%u", "Current Weekday"},
    {"%e", "Message Conference"},
    {"%%", "Actual percent sign (%)"},
    {"%b", "Message Number"},
}};

class TemplatePage : public OptionPage {
public:
    // `setting`: the one the page edits, the reply header or footer.
    TemplatePage(QWidget* notebook, const QString& tabText, const TextSetting& setting);

protected:
    bool Save() override;

private:
    // The field takes no more than the setting keeps: typed or pasted text past it is cut.
    void KeepToSavedLength();

    const TextSetting& m_setting;
    QPlainTextEdit* m_text = nullptr;
};

TemplatePage::TemplatePage(QWidget* notebook, const QString& tabText, const TextSetting& setting)
    : OptionPage(notebook, 300, 186), m_setting(setting) {
    auto* group = new QGroupBox(QStringLiteral(" Define Message %1: ").arg(tabText), this);
    PlaceControl(this, group, 601, {4, 2, 292, 80});
    m_text = PlaceControl(group, new QPlainTextEdit(group), 400, {6, 12, 280, 62});
    m_text->setPlainText(Cp437ToScreen(Query(m_setting)));
    m_text->document()->setModified(false);
    connect(m_text, &QPlainTextEdit::textChanged, this, &TemplatePage::KeepToSavedLength);

    auto* legend = new QGroupBox(QStringLiteral(" Key To Message Components: "), this);
    legend->setGeometry(DialogRect(this, {4, 84, 292, 98}));
    for (std::size_t i = 0; i < kLegend.size(); ++i) {
        const int x = i % 2 == 0 ? 6 : 150;
        const int y = 12 + 10 * int(i / 2);
        AddLabel(legend, QString::fromUtf8(kLegend[i].first), {x, y, 18, 10});
        AddLabel(legend, QString::fromUtf8(kLegend[i].second), {x + 20, y, 116, 10});
    }
}

void TemplatePage::KeepToSavedLength() {
    QTextDocument* document = m_text->document();
    // One character for each of the text's, a line end included (the last paragraph has none).
    if (document->characterCount() - 1 <= MaxFieldText) {
        return;
    }
    QTextCursor cursor(document);
    cursor.setPosition(MaxFieldText);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

bool TemplatePage::Save() {
    if (m_text->document()->isModified()) {
        Write(m_setting, FieldValue(m_text->toPlainText(), TextForm::Cp437));
    }
    return true;
}

} // namespace

OptionPage* CreateHeaderPage(QWidget* notebook, const QString& tabText) {
    return new TemplatePage(notebook, tabText, Key::ReplyHeader);
}

OptionPage* CreateFooterPage(QWidget* notebook, const QString& tabText) {
    return new TemplatePage(notebook, tabText, Key::ReplyFooter);
}

} // namespace zor
