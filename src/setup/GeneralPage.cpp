// The General page: the switches of the reader, the paths of its files and the programs
// it starts.
#include "compose/Taglines.h"
#include "core/Paths.h"
#include "core/ReadingHost.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "external/Sessions.h"
#include "packet/Packet.h"
#include "packet/TwitList.h"
#include "setup/OptionPage.h"
#include "setup/SetupChecks.h"
#include "setup/SetupPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <array>
#include <filesystem>
#include <fstream>

namespace zor {

namespace {

constexpr std::array kToggleBoxes{
    ToggleBox{268, "Beep On My Mail", Toggle::BeepOnMyMail, {6, 4, 142, 10}},
    ToggleBox{267, "Use Twit Filter", Toggle::TwitFilter, {6, 16, 142, 10}},
    ToggleBox{274, "Internal Editor", Toggle::InternalEditor, {6, 28, 142, 10}},
    ToggleBox{277, "Conference Jumping", Toggle::ConferenceJumping, {6, 40, 142, 10}},
    ToggleBox{269, "Save Bookmark On Mail Packet", Toggle::SaveBookmarks, {154, 4, 142, 10}},
    ToggleBox{266, "Save Window Settings On Exit", Toggle::SaveWindowSettings, {154, 16, 142, 10}},
    ToggleBox{271, "Always Append On Save", Toggle::AlwaysAppend, {154, 28, 142, 10}},
    ToggleBox{278, "Strip 'Re:' Subject Prefixes", Toggle::StripRe, {154, 40, 142, 10}},
};
constexpr int kTwitFilterBox = 267;

// Settings of their own.
struct SwitchBox {
    int id; // 0: the box is found by its name
    const char* name;
    const char* label;
    const IntSetting& setting;
    UnitRect units;
};
constexpr std::array kSwitchBoxes{
    SwitchBox{0, "MessageColors", "Show Message Colors", Key::MessageColours, {6, 52, 142, 10}},
    SwitchBox{0, "WrapLongLines", "Wrap Long Lines", Key::WrapLongLines, {154, 52, 142, 10}},
    SwitchBox{279, nullptr, "Save Raw CP437", Key::RawCp437Output, {6, 64, 142, 10}},
    SwitchBox{
        0, "ArchiveMessages", "Keep Messages In Archive", Key::ArchiveMessages, {154, 64, 142, 10}},
};

struct PathField {
    int id;
    const char* label;
    const TextSetting& setting;
    PathKind kind;
    Text message;
    // What the field shows while the key is absent: what the readers of the key fall back to.
    std::string (*shown)();
};
// In the order of the checks.
const std::array<PathField, 6> kPathFields{{
    {250, "*.QWK Files:", Key::QwkMailPath, PathKind::FilePattern, Text::BadPacketPath,
     [] { return std::string(Key::QwkMailPath.shown); }},
    {251, "Replies:", Key::ReplyPath, PathKind::Directory, Text::BadReplyPath,
     [] { return std::string(Key::ReplyPath.shown); }},
    {252, "Save Message To:", Key::SaveToFile, PathKind::WritableFile, Text::BadSavePath,
     [] { return std::string(Key::SaveToFile.shown); }},
    {253, "Tagline File:", Key::TaglineFile, PathKind::WritableFile, Text::BadTaglinePath,
     [] { return GetProgramDir() + "TAGLINES.ZOR"; }},
    {255, "Twit Filter File:", Key::TwitFile, PathKind::WritableFile, Text::BadTwitPath,
     [] { return GetProgramDir() + "TWITFILT.ZOR"; }},
    {256, "External Editor:", Key::Editor, PathKind::Program, Text::BadProgramPath, DefaultEditor},
}};
constexpr std::size_t kReplyField = 1;
constexpr std::size_t kArchiveSwitch = 3;
constexpr std::int32_t kMostArchiveDays = 99999;
constexpr std::size_t kTaglineField = 3;
constexpr std::size_t kTwitField = 4;

// Each form waits for the program it runs: a terminal that returns at once ends the edit
// before the user has written anything.
constexpr std::array kTerminalForms{
    Key::Terminal.fallback,
    "xterm -e",
    "gnome-terminal --wait --",
    "konsole --nofork -e",
    "xfce4-terminal --disable-server -x",
    "alacritty -e",
};

// A relative reply path means the folder of the open packet.
std::string ReplyBase() {
    const auto* packet = QueryPacket();
    if (packet == nullptr || packet->m_path.empty()) {
        return {};
    }
    std::error_code ec;
    return std::filesystem::absolute(packet->m_path, ec).parent_path().string();
}

void ReloadTaglines() {
    FreeTaglines();
    LoadTaglines(GetMainWindow());
}

void ReloadTwits() {
    FreeTwitList();
    LoadTwitList();
}

// A list file the reader cannot do without gets its default path the first time it is shown.
// A default file not there yet is created empty, so that loading it warns of no missing file
// the user never named.
void WriteListDefault(const TextSetting& setting, const std::string& path, void (*reload)()) {
    if (Query(setting).empty()) {
        std::ofstream(path, std::ios::app); // creates, never truncates
        Write(setting, path);
        reload();
    }
}

class GeneralPage : public OptionPage {
public:
    explicit GeneralPage(QWidget* notebook);
    ~GeneralPage() override;

protected:
    bool Save() override;
    void Focus() override { m_toggles.Box(kToggleBoxes.front().id)->setFocus(); }

private:
    bool NeedsCheck(std::size_t field) const;
    // The home folder written out, so that every reader of the setting finds the path.
    static void ExpandHomeIn(QLineEdit* field);
    void SaveSwitches();
    void AddArchiveDays();

    ToggleBoxes m_toggles;
    std::array<QCheckBox*, kSwitchBoxes.size()> m_switches{};
    std::array<QLineEdit*, kPathFields.size()> m_paths{};
    // Whether the user set the field's key: a shown default is never checked unless edited.
    std::array<bool, kPathFields.size()> m_set{};
    QComboBox* m_terminal = nullptr;
    QLineEdit* m_archiveDays = nullptr;
    bool m_twitClicked = false;
};

GeneralPage::GeneralPage(QWidget* notebook)
    : OptionPage(notebook, 300, 210), m_toggles(this, kToggleBoxes) {
    WriteListDefault(Key::TaglineFile, kPathFields[kTaglineField].shown(), ReloadTaglines);
    WriteListDefault(Key::TwitFile, kPathFields[kTwitField].shown(), ReloadTwits);
    for (std::size_t i = 0; i < kSwitchBoxes.size(); ++i) {
        const SwitchBox& box = kSwitchBoxes[i];
        if (box.id != 0) {
            m_switches[i] = AddCheck(this, box.id, box.label, box.units);
        } else {
            m_switches[i] = new QCheckBox(QString::fromUtf8(box.label), this);
            m_switches[i]->setObjectName(QString::fromUtf8(box.name));
            m_switches[i]->setGeometry(DialogRect(this, box.units));
        }
        m_switches[i]->setChecked(QueryShown(box.setting) != 0);
    }
    connect(m_toggles.Box(kTwitFilterBox), &QCheckBox::clicked, this,
            [this] { m_twitClicked = true; });
    AddArchiveDays();

    auto* group = new QGroupBox(QStringLiteral(" Files/Paths: "), this);
    group->setGeometry(DialogRect(this, {4, 90, 292, 116}));
    for (std::size_t i = 0; i < kPathFields.size(); ++i) {
        const int y = 12 + 14 * int(i);
        AddLabel(group, QString::fromUtf8(kPathFields[i].label), {6, y + 1, 76, 10});
        m_paths[i] = AddField(group, kPathFields[i].id, {84, y, 202, 12});
        m_set[i] = !QueryStored(kPathFields[i].setting).value_or("").empty();
        LoadTextField(m_paths[i], kPathFields[i].setting, kPathFields[i].shown());
    }
    AddLabel(group, QStringLiteral("Terminal:"), {6, 13 + 14 * 6, 76, 10});
    m_terminal = new QComboBox(group);
    m_terminal->setObjectName(QStringLiteral("Terminal"));
    m_terminal->setGeometry(DialogRect(group, {84, 12 + 14 * 6, 202, 12}));
    m_terminal->setEditable(true);
    m_terminal->setInsertPolicy(QComboBox::NoInsert);
    for (const char* form : kTerminalForms) {
        m_terminal->addItem(QString::fromUtf8(form));
    }
    LoadTextField(m_terminal->lineEdit(), Key::Terminal);
    // Choosing a form from the list is an edit as much as typing one.
    connect(m_terminal, &QComboBox::activated, this,
            [this] { m_terminal->lineEdit()->setModified(true); });
}

GeneralPage::~GeneralPage() {
    if (m_twitClicked) {
        ReloadTwits();
    }
}

bool GeneralPage::Save() {
    for (std::size_t i = 0; i < kPathFields.size(); ++i) {
        ExpandHomeIn(m_paths[i]);
    }
    for (std::size_t i = 0; i < kPathFields.size(); ++i) {
        const PathField& field = kPathFields[i];
        if (!NeedsCheck(i)) {
            continue;
        }
        if (!Accepted(m_paths[i], field.kind, field.message,
                      i == kReplyField ? ReplyBase() : std::string())) {
            return false;
        }
    }
    // The terminal is a program too, but one the user may never need: only a new one is tested.
    if (m_terminal->lineEdit()->isModified() &&
        !Accepted(m_terminal->lineEdit(), PathKind::Program, Text::BadProgramPath)) {
        return false;
    }
    m_toggles.Save();
    SaveSwitches();
    Write(Key::ArchiveDays,
          ClampedNumber(m_archiveDays->text().toStdString(), 0, kMostArchiveDays));
    for (std::size_t i = 0; i < kPathFields.size(); ++i) {
        if (i != kTaglineField) {
            SaveTextField(m_paths[i], kPathFields[i].setting, true);
        }
    }
    SaveTextField(m_terminal->lineEdit(), Key::Terminal, true);
    if (SaveTextField(m_paths[kTaglineField], kPathFields[kTaglineField].setting, true)) {
        ReloadTaglines();
    }
    return true;
}

bool GeneralPage::NeedsCheck(std::size_t field) const {
    // No reply folder means the packet's own folder.
    if (field == kReplyField && m_paths[field]->text().isEmpty()) {
        return false;
    }
    return m_set[field] || m_paths[field]->isModified();
}

void GeneralPage::ExpandHomeIn(QLineEdit* field) {
    const std::string text = FieldValue(field->text(), TextForm::FileName);
    if (const std::string expanded = ExpandHome(text); expanded != text) {
        const bool modified = field->isModified();
        field->setText(QString::fromStdString(expanded));
        field->setModified(modified);
    }
}

// Below its switch, which it has no meaning without.
void GeneralPage::AddArchiveDays() {
    QLabel* label =
        AddLabel(this, QStringLiteral("Archive Days (0 = keep all):"), {154, 77, 112, 10});
    m_archiveDays = PlaceUnnamed(this, new QLineEdit(this), {268, 76, 28, 12});
    m_archiveDays->setObjectName(QStringLiteral("ArchiveDays"));
    m_archiveDays->setAccessibleName(QStringLiteral("Archive Days"));
    m_archiveDays->setMaxLength(int(std::to_string(kMostArchiveDays).size()));
    label->setBuddy(m_archiveDays);
    LoadNumberField(m_archiveDays, Key::ArchiveDays);
    QCheckBox* archive = m_switches[kArchiveSwitch];
    const auto follow = [label, this](bool on) {
        label->setEnabled(on);
        m_archiveDays->setEnabled(on);
    };
    follow(archive->isChecked());
    connect(archive, &QCheckBox::toggled, this, follow);
}

void GeneralPage::SaveSwitches() {
    for (std::size_t i = 0; i < kSwitchBoxes.size(); ++i) {
        Store(kSwitchBoxes[i].setting, m_switches[i]->isChecked() ? 1 : 0);
    }
}

} // namespace

OptionPage* CreateGeneralPage(QWidget* notebook, const QString&) {
    return new GeneralPage(notebook);
}

} // namespace zor
