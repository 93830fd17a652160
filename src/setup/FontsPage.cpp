/*
 * Edits one font for each of eleven window components in a single shared chooser and hands over
 * the edited ones when the page saves. Rows, radio buttons and kFontComponentTable run in step, so
 * one index finds a component in all three. LoadRows fills the rows from the windows or the
 * settings, ChooseComponent moves fonts between rows and chooser, and Save stores the chooser into
 * the current row before ApplyComponentFonts takes the rows. m_current names the row the chooser
 * belongs to, and m_loading keeps the page's own updates of the controls from counting as edits.
 */
#include "setup/FontsPage.h"

#include "core/UserMessages.h"
#include "platform/QtWindowMessage.h"
#include "setup/OptionPage.h"
#include "setup/SetupPage.h"
#include "ui/DialogUtil.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace zor {

// Radio buttons and FontRow arrays are matched to this table by index alone, so its order is
// theirs. Two entries may share a window name, as 473 and 474 share FindDlg; the family then tells
// their settings apart, so each pair of family and name has to stay unique.
const std::array<FontComponent, 11> kFontComponentTable{{
    {470, "Main Window", &ReadingHost::QueryMainWindow, "MainWnd", Key::WindowBaseFont},
    {471, "Message Text", &ReadingHost::QueryMessageWindow, "MainWnd", Key::WindowFont},
    {472, "Internal Editor", &ReadingHost::QueryEditorWindow, "MsgEditReply", Key::WindowBaseFont},
    {473, "Foundlist Dialog", &ReadingHost::QueryFoundDialog, "FindDlg", Key::WindowBaseFont},
    {474, "Foundlist Details", &ReadingHost::QueryFoundList, "FindDlg", Key::WindowFont},
    {475, "Message Dialog", &ReadingHost::QueryMessageDialog, "MsgDlg", Key::WindowBaseFont},
    {476, "Message Details", &ReadingHost::QueryMessageList, "MsgDlg", Key::WindowFont},
    {477, "Bookmarks Dialog", &ReadingHost::QueryBookmarkDialog, "BkMkDlg", Key::WindowBaseFont},
    {478, "Bookmarks Details", &ReadingHost::QueryBookmarkList, "BkMkDlg", Key::WindowFont},
    {479, "Conferences Dialog", &ReadingHost::QueryConferenceDialog, "ConfDlg",
     Key::WindowBaseFont},
    {480, "Conferences Details", &ReadingHost::QueryConferenceList, "ConfDlg", Key::WindowFont},
}};

namespace {

constexpr int kWidth = 302, kHeight = 166;
constexpr int kFaceId = 301, kStyleId = 302, kSizeId = 305, kSampleId = 306;
constexpr int kOutlineId = 307, kUnderlineId = 308, kStrikeoutId = 309;
constexpr int kSystemDefaultId = 1;
constexpr UnitRect kComponentsBox{4, 4, 114, 158};
// The eleventh button lies at 12 + 10 * 13 = 142 and ends at 154, just inside the box height of
// 158. A twelfth would need a smaller step or a taller box.
constexpr int kRadioStep = 13;
constexpr UnitRect kFaceLabel{124, 6, 60, 10}, kFace{124, 16, 174, 14};
constexpr UnitRect kStyleLabel{124, 34, 60, 10}, kStyle{124, 44, 90, 14};
constexpr UnitRect kSizeLabel{220, 34, 60, 10}, kSize{220, 44, 78, 14};
constexpr UnitRect kEmphasisBox{124, 62, 174, 30};
constexpr UnitRect kSample{124, 96, 174, 46};
constexpr UnitRect kSystemDefault{124, 148, 80, 14};
constexpr const char* kStyles[] = {"Normal", "Bold", "Italic", "Bold Italic"};
constexpr int kSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};

// Ties a check box to its bit in FontParts::emphasis. The position in kEmphasisChecks is also the
// position in m_emphasis, so both need the same length.
struct EmphasisCheck {
    int id;
    const char* label;
    std::uint8_t bit;
    UnitRect rect; // inside the emphasis box
};
constexpr EmphasisCheck kEmphasisChecks[] = {
    {kOutlineId, "Outline", FontEmphasis::Outline, {6, 14, 52, 12}},
    {kUnderlineId, "Underline", FontEmphasis::Underline, {60, 14, 54, 12}},
    {kStrikeoutId, "Strikeout", FontEmphasis::Strikeout, {116, 14, 54, 12}},
};

// The font string a window carries of its own; empty when it only inherits one.
std::string WindowFontText(const QWidget* widget) {
    // Qt sets WA_SetFont when a font was given to the widget itself; for an inherited font
    // LoadRows therefore keeps the default.
    return widget->testAttribute(Qt::WA_SetFont) ? FontToText(widget->font()).toStdString()
                                                 : std::string();
}

void SelectExact(QComboBox* combo, const QString& text) {
    // findText gives -1 for no match, and passing that on would clear the box.
    if (const int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive); at >= 0) {
        combo->setCurrentIndex(at);
    }
}

class FontsPage : public OptionPage {
public:
    explicit FontsPage(QWidget* notebook);

protected:
    bool Save() override;

private:
    void BuildChooser();
    void LoadRows();
    void ChooseComponent(int index);
    FontParts ChooserFont() const;
    void ShowInChooser(const FontParts& font);
    void MarkChanged();
    void ResetToSystemDefault();
    void UpdateSample();

    // The font of the current row lags behind the chooser until ChooseComponent or Save copies it
    // back.
    std::array<FontRow, 11> m_rows;
    std::array<QRadioButton*, 11> m_radios{};
    // The application font in Normal style without emphasis: where each row starts and what the
    // reset button returns to.
    FontParts m_default;
    // It is -1 until a radio button is chosen; edits made before that reach the sample but no row.
    int m_current = -1;
    bool m_loading = false;
    QComboBox* m_face = nullptr;
    QComboBox* m_style = nullptr;
    QComboBox* m_size = nullptr;
    QLabel* m_sample = nullptr;
    std::array<QCheckBox*, 3> m_emphasis{};
};

FontsPage::FontsPage(QWidget* notebook) : OptionPage(notebook, kWidth, kHeight) {
    auto* box =
        PlaceUnnamed(this, new QGroupBox(QStringLiteral(" Components: "), this), kComponentsBox);
    for (std::size_t i = 0; i < m_radios.size(); ++i) {
        const FontComponent& component = kFontComponentTable[i];
        m_radios[i] = PlaceControl(box, new QRadioButton(QString::fromLatin1(component.label), box),
                                   component.radioId,
                                   {4, 12 + int(i) * kRadioStep, kComponentsBox.width - 8, 12});
        // setChecked does not emit clicked, so the call in ChooseComponent does not start this
        // again.
        connect(m_radios[i], &QRadioButton::clicked, this, [this, i] { ChooseComponent(int(i)); });
    }
    // The chooser has to exist first, because LoadRows shows the default font in it.
    BuildChooser();
    LoadRows();
}

void FontsPage::BuildChooser() {
    PlaceUnnamed(this, new QLabel(QStringLiteral("Name:"), this), kFaceLabel);
    m_face = PlaceControl(this, new QComboBox(this), kFaceId, kFace);
    m_face->addItems(QFontDatabase::families());
    // The screen's and the system's own faces, which the database may list under other
    // names only.
    for (const QString& family : {QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                                  QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                                  QApplication::font().family()}) {
        // SelectExact can only select what the list holds, so a missing family is added here.
        if (m_face->findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            m_face->insertItem(0, family);
        }
    }
    PlaceUnnamed(this, new QLabel(QStringLiteral("Style:"), this), kStyleLabel);
    m_style = PlaceControl(this, new QComboBox(this), kStyleId, kStyle);
    for (const char* style : kStyles) {
        m_style->addItem(QString::fromLatin1(style));
    }
    PlaceUnnamed(this, new QLabel(QStringLiteral("Size:"), this), kSizeLabel);
    m_size = PlaceControl(this, new QComboBox(this), kSizeId, kSize);
    m_size->setEditable(true);
    // Sizes outside the list can be typed, as whole numbers from 1 to 999; the field may still be
    // empty while typing.
    m_size->setValidator(new QIntValidator(1, 999, m_size));
    for (const int points : kSizes) {
        m_size->addItem(QString::number(points));
    }
    auto* emphasis =
        PlaceUnnamed(this, new QGroupBox(QStringLiteral(" Emphasis: "), this), kEmphasisBox);
    for (std::size_t i = 0; i < m_emphasis.size(); ++i) {
        const EmphasisCheck& check = kEmphasisChecks[i];
        m_emphasis[i] =
            PlaceControl(emphasis, new QCheckBox(QString::fromLatin1(check.label), emphasis),
                         check.id, check.rect);
        // UpdateSample needs m_sample, which is made further down. Connecting here works because
        // the boxes are first set in LoadRows, after this method has ended.
        connect(m_emphasis[i], &QCheckBox::toggled, this, [this] { MarkChanged(); });
    }
    m_sample = PlaceControl(this, new QLabel(QStringLiteral("ZOR Mail - Sample Text"), this),
                            kSampleId, kSample);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_sample->setAutoFillBackground(true);
    QPalette colours = m_sample->palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    m_sample->setPalette(colours);
    auto* reset = PlaceControl(this, new QPushButton(QStringLiteral("System Default"), this),
                               kSystemDefaultId, kSystemDefault);
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, [this] { ResetToSystemDefault(); });
    // Connected last: filling the lists above changes their current entries, and MarkChanged would
    // then reach m_sample before it was made.
    connect(m_face, &QComboBox::currentIndexChanged, this, [this] { MarkChanged(); });
    connect(m_style, &QComboBox::currentIndexChanged, this, [this] { MarkChanged(); });
    // The text signal also catches typed sizes, which need not change the index.
    connect(m_size, &QComboBox::currentTextChanged, this, [this] { MarkChanged(); });
}

// Every row starts from the screen's font in the normal style, then reads the font its
// window carries, or for a component without a window its setting.
void FontsPage::LoadRows() {
    // This also holds back the sample, which would otherwise be updated for each control set; the
    // one UpdateSample at the end covers them all.
    m_loading = true;
    const FontParts screen = PartsOfFont(QApplication::font());
    m_default = {screen.size, screen.face, "Normal", 0};
    ShowInChooser(m_default);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const FontComponent& component = kFontComponentTable[i];
        FontRow& row = m_rows[i];
        row.window = QueryWindow(component.windowQuery);
        row.font = m_default;
        const QWidget* widget = WidgetOf(row.window);
        const std::string text = widget != nullptr
                                     ? WindowFontText(widget)
                                     : QueryFontText(component.family, component.windowName);
        if (!text.empty()) {
            ParseFontString(text, row.font);
        }
    }
    m_loading = false;
    UpdateSample();
}

bool FontsPage::Save() {
    // Edits to the current component are still only in the controls, so they are fetched before
    // the rows are applied.
    if (m_current >= 0) {
        m_rows[std::size_t(m_current)].font = ChooserFont();
    }
    ApplyComponentFonts(m_rows);
    return true;
}

// Keeps what the chooser shows for the component left, then shows the chosen one.
void FontsPage::ChooseComponent(int index) {
    // Has to come before ShowInChooser overwrites the controls. Clicking the component that is
    // already current sends its font to the row and back.
    if (m_current >= 0) {
        m_rows[std::size_t(m_current)].font = ChooserFont();
    }
    m_loading = true;
    ShowInChooser(m_rows[std::size_t(index)].font);
    m_current = index;
    m_radios[std::size_t(index)]->setChecked(true);
    m_loading = false;
    UpdateSample();
}

// Reads what the controls show, whether or not a component is chosen. The bits of the checked
// boxes are joined, so Outline and Strikeout together set both.
FontParts FontsPage::ChooserFont() const {
    FontParts font{m_size->currentText().toStdString(), FaceOfFamily(m_face->currentText()),
                   m_style->currentText().toStdString(), 0};
    for (std::size_t i = 0; i < m_emphasis.size(); ++i) {
        if (m_emphasis[i]->isChecked()) {
            font.emphasis |= kEmphasisChecks[i].bit;
        }
    }
    return font;
}

// A face or style the lists do not hold leaves their selection as it was.
void FontsPage::ShowInChooser(const FontParts& font) {
    for (std::size_t i = 0; i < m_emphasis.size(); ++i) {
        m_emphasis[i]->setChecked((font.emphasis & kEmphasisChecks[i].bit) != 0);
    }
    SelectExact(m_face, FamilyOfFace(font.face));
    SelectExact(m_style, QString::fromStdString(font.style));
    // On an editable box this sets the text itself, so a size missing from kSizes, such as 13,
    // shows as well.
    m_size->setCurrentText(QString::fromStdString(font.size));
}

// Marks the row without copying the font, which ChooseComponent or Save does later. A value
// changed and then changed back still counts as changed.
void FontsPage::MarkChanged() {
    if (m_loading) {
        return;
    }
    if (m_current >= 0) {
        m_rows[std::size_t(m_current)].changed = true;
    }
    UpdateSample();
}

// Face, style and size go back to the screen's font; the emphasis stays.
void FontsPage::ResetToSystemDefault() {
    if (m_current < 0) {
        return;
    }
    FontRow& row = m_rows[std::size_t(m_current)];
    row.font = {m_default.size, m_default.face, m_default.style, ChooserFont().emphasis};
    // Set by hand, since MarkChanged returns early while ChooseComponent holds m_loading.
    row.changed = true;
    const int index = m_current;
    // With -1 ChooseComponent does not copy the chooser, which still shows the old font, over the
    // row just reset.
    m_current = -1;
    ChooseComponent(index);
}

void FontsPage::UpdateSample() {
    // While the parts yield no font, the sample keeps the one it had.
    if (const std::optional<QFont> font = FontOfParts(ChooserFont())) {
        m_sample->setFont(*font);
    }
}

} // namespace

void ApplyComponentFonts(const std::array<FontRow, 11>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FontRow& row = rows[i];
        if (!row.changed) {
            continue;
        }
        const std::string text = ComposeFontString(row.font);
        if (row.window == nullptr) {
            WriteFontText(kFontComponentTable[i].family, kFontComponentTable[i].windowName, text);
            continue;
        }
        // A handle with no widget behind it is skipped, and its setting is not written either. A
        // window that only inherits its font compares as an empty string, so it is given the font
        // even when the inherited one is equal.
        QWidget* widget = WidgetOf(row.window);
        if (widget == nullptr ||
            QString::fromStdString(WindowFontText(widget))
                    .compare(QString::fromStdString(text), Qt::CaseInsensitive) == 0) {
            continue;
        }
        // Text that yields no font leaves the window as it is.
        if (const std::optional<QFont> font = FontFromText(text)) {
            widget->setFont(*font);
        }
    }
}

OptionPage* CreateFontsPage(QWidget* notebook, const QString& /*tabText*/) {
    return new FontsPage(notebook);
}

} // namespace zor
