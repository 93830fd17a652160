/*
 * Lets the user take a tagline from the current message into the tagline file. StealTagline gets
 * the file's path and the message body, has FindStealCandidate split the body and propose a line,
 * and runs the dialog. The entry field starts with the proposal and takes over a line picked in
 * the list; Steal hands its text to SaveStolenTagline.
 */
#include "compose/StealTaglineDialog.h"

#include "compose/Taglines.h"
#include "core/Settings.h"
#include "packet/ShownText.h"
#include "platform/MessageBox.h"
#include "platform/QtCp437.h"
#include "platform/QtWindowMessage.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace zor {

namespace {

constexpr int Width = 300;
constexpr int Height = 150;
constexpr int TextId = 410;
constexpr int StealId = 1;
constexpr int CancelId = 2;
constexpr UnitRect TextRect{6, 6, Width - 12, 12};
// With a Height of 150 the list is 104 high and ends at 124, 6 above the buttons at 130.
constexpr UnitRect LinesRect{6, 20, Width - 12, Height - 46};
constexpr UnitRect StealRect{6, Height - 20, 50, 14};
constexpr UnitRect CancelRect{62, Height - 20, 50, 14};
// What the list shows of a line.
constexpr std::size_t MaxShownLine = 255;

} // namespace

// Copies what it shows, so the candidate, and the body its lines are views into, need to last only
// until the constructor returns.
StealTaglineDialog::StealTaglineDialog(const StealCandidate& candidate, std::string path,
                                       QWidget* owner)
    : QDialog(owner), m_path(std::move(path)) {
    setWindowTitle(QStringLiteral("Steal Tagline"));
    AssociateHelp(this, 22);
    ReduceSystemMenu(this);
    setFixedSize(DialogSize(this, Width, Height));
    m_text = PlaceControl(
        this,
        new QLineEdit(Cp437ToScreen(std::string_view(candidate.m_text).substr(0, MaxStolenTagline)),
                      this),
        TextId, TextRect);
    m_text->setMaxLength(int(MaxStolenTagline));
    // The list part of the combination box: always shown, below its entry field.
    m_lines = PlaceControl(this, new QListWidget(this), 0, LinesRect);
    m_lines->setObjectName(QStringLiteral("id410list"));
    for (std::string_view line : candidate.m_lines) {
        m_lines->addItem(Cp437ToScreen(std::string_view(line).substr(0, MaxShownLine)));
    }
    if (m_lines->count() > 0) {
        // The items stand in the order of m_lines, so the candidate's index is also its row; -1
        // brings up the last line instead, row 11 of 12 lines.
        const int top = candidate.m_candidate >= 0 ? candidate.m_candidate : m_lines->count() - 1;
        // Scrolls without making the row current: that would put the whole line over the proposal,
        // which may have lost its leading "...".
        m_lines->scrollToItem(m_lines->item(top), QAbstractItemView::PositionAtTop);
    }
    connect(m_lines, &QListWidget::currentTextChanged, this,
            [this](const QString& line) { m_text->setText(line.left(int(MaxStolenTagline))); });
    auto* steal =
        PlaceControl(this, new QPushButton(QStringLiteral("&Steal"), this), StealId, StealRect);
    steal->setDefault(true);
    connect(steal, &QPushButton::clicked, this, &StealTaglineDialog::Steal);
    auto* cancel =
        PlaceControl(this, new QPushButton(QStringLiteral("Cancel"), this), CancelId, CancelRect);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    CentreOnOwner(this);
}

// Characters the code page cannot hold are stored as '?', which the user sees in the file.
void StealTaglineDialog::Steal() {
    // On failure SaveStolenTagline has already shown the message, and the dialog stays open with
    // the text kept for another try.
    if (SaveStolenTagline(m_path, ScreenToCp437(m_text->text())) == 0) {
        accept();
    }
}

void StealTagline(const Packet& packet, WindowHandle mainWindow) {
    const std::string path = Query(Key::TaglineFile);
    if (path.empty()) {
        ShowMessage(mainWindow, Text::NoTaglineFileToSteal, NoticeStyle);
        return;
    }
    const MessageHeader* header = nullptr;
    if (GetCurrentHeader(packet, header) != 0) {
        return;
    }
    // The lines as shown: a coloured tagline is stolen without its codes.
    const std::string body = ShownBodyCp437(packet, *header);
    StealTaglineDialog dialog(FindStealCandidate(body), path, WidgetOf(mainWindow));
    dialog.exec();
}

} // namespace zor
