// The Archiver page: the unpack and pack command of each archive family.
#include "core/Settings.h"
#include "external/Archivers.h"
#include "setup/OptionPage.h"
#include "setup/SetupPage.h"

#include <QLineEdit>
#include <array>

namespace zor {

namespace {

// One row of the page. The setting is held by reference, so what it refers to has to outlive
// kFields.
struct CommandField {
    int id;
    const char* label;
    const TextSetting& setting;
};

// Takes the label and id from the caller and the setting from the table row of that archive type,
// so this page and the unpacking code share one setting.
CommandField Unpacker(int id, const char* label, ArchiveType type) {
    return {id, label, UnpackerTable[type].command};
}

CommandField Packer(int id, const char* label, ArchiveType type) {
    return {id, label, PackerTable[type].command};
}

// In the order they are saved.
const std::array<CommandField, 10> kFields{
    Unpacker(330, "ZIP Unpack:", ArchiveZip), Packer(331, "ZIP Pack:", ArchiveZip),
    Unpacker(334, "ZOO Unpack:", ArchiveZoo), Packer(335, "ZOO Pack:", ArchiveZoo),
    Unpacker(332, "LHA Unpack:", ArchiveLha), Packer(333, "LHA Pack:", ArchiveLha),
    Unpacker(336, "ARJ Unpack:", ArchiveArj), Packer(337, "ARJ Pack:", ArchiveArj),
    Unpacker(338, "ARC Unpack:", ArchiveArc), Packer(339, "ARC Pack:", ArchiveArc),
};
// The rows on the page, one family after the other.
constexpr std::array<std::size_t, 10> kShownOrder{0, 1, 8, 9, 4, 5, 2, 3, 6, 7};

class ArchiverPage : public OptionPage {
public:
    explicit ArchiverPage(QWidget* notebook);

protected:
    bool Save() override;

private:
    std::array<QLineEdit*, kFields.size()> m_fields{};
};

ArchiverPage::ArchiverPage(QWidget* notebook) : OptionPage(notebook, 300, 186) {
    for (std::size_t row = 0; row < kShownOrder.size(); ++row) {
        // `i` indexes kFields and m_fields, while `row` is only the place on the page: row 2 shows
        // entry 8, the ARC unpacker. Save therefore keeps its own order whatever is shown first.
        const std::size_t i = kShownOrder[row];
        // A blank row between the families.
        const int y = 6 + 16 * int(row) + 4 * int(row / 2);
        // Row 2 lies at 6 + 32 + 4 = 42 and row 3 at 6 + 48 + 4 = 58. The label sits one unit
        // lower than its field.
        AddLabel(this, QString::fromUtf8(kFields[i].label), {6, y + 1, 64, 10});
        m_fields[i] = AddField(this, kFields[i].id, {72, y, 222, 12});
        LoadTextField(m_fields[i], kFields[i].setting);
    }
}

// Stops at the first command that is refused; the modified fields before it in kFields have been
// saved by then.
bool ArchiverPage::Save() {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        // A field the user did not touch is neither checked nor written, so an old command that
        // would fail the check does not block the rest.
        if (!m_fields[i]->isModified()) {
            continue;
        }
        if (!Accepted(m_fields[i], PathKind::Program, Text::BadProgramPath)) {
            return false;
        }
        SaveTextField(m_fields[i], kFields[i].setting, false);
    }
    return true;
}

} // namespace

OptionPage* CreateArchiverPage(QWidget* notebook, const QString&) {
    return new ArchiverPage(notebook);
}

} // namespace zor
