#include "compose/WriteNewDialog.h"

#include "compose/Cp437Input.h"
#include "compose/MessageEditor.h"
#include "core/ReadingHost.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace zor {

namespace {

// The designed dialog, in dialog units.
constexpr int kWidth = 272, kHeight = 104;
constexpr int kLabelX = 6, kLabelWidth = 52, kFieldX = 62, kRowHeight = 12, kRowStep = 15;
constexpr int kShortField = 120, kLongField = kWidth - kFieldX - 6;
constexpr int kButtonY = kHeight - 20, kButtonWidth = 50, kButtonHeight = 14;

constexpr int Row(int row) {
    return 6 + row * kRowStep;
}

constexpr UnitRect LongField(int row) {
    return {kFieldX, Row(row), kLongField, kRowHeight};
}

const HeaderFieldPlaces kPlaces{
    .from = {kFieldX, Row(0), kShortField, kRowHeight},
    .to = {kFieldX, Row(1), kShortField, kRowHeight},
    .subject = LongField(2),
    .conference = LongField(3),
    .tagline = LongField(4),
    .isPrivate = {kFieldX + kShortField + 8, Row(0), 70, kRowHeight},
    .save = {kFieldX, kButtonY, kButtonWidth, kButtonHeight},
    .cancel = {kFieldX + kButtonWidth + 6, kButtonY, kButtonWidth, kButtonHeight}};

} // namespace

WriteNewDialog::WriteNewDialog(const ComposeRequest& request, bool subjectOrder, QWidget* owner)
    : QDialog(owner), m_request(request) {
    setObjectName(QStringLiteral("writeNewDialog"));
    AssociateHelp(this, 7);
    setWindowTitle(Cp437ToScreen(request.title));
    ReduceSystemMenu(this);
    setFixedSize(DialogSize(this, kWidth, kHeight));
    BuildControls();
    // Filled here at once: the values come from memory, so the dialog never waits.
    FillHeaderFields(m_fields, ComputeHeaderFields(*request.packet, request, subjectOrder));
    CentreOnOwner(this);
}

void WriteNewDialog::BuildControls() {
    const struct {
        const char* text;
        int row;
    } labels[] = {{"From:", 0}, {"To:", 1}, {"Subject:", 2}, {"Conference:", 3}, {"TagLine:", 4}};
    for (const auto& label : labels) {
        auto* caption = new QLabel(QString::fromLatin1(label.text), this);
        caption->setGeometry(
            DialogRect(this, {kLabelX, Row(label.row) + 2, kLabelWidth, kRowHeight - 2}));
    }
    m_fields = CreateHeaderFields(this, WriteNewFieldIds, kPlaces, QStringLiteral("&Private"));
    connect(m_fields.save, &QPushButton::clicked, this, &WriteNewDialog::Save);
    connect(m_fields.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void WriteNewDialog::Save() {
    const ReplyFields fields = ReadHeaderFields(m_fields);
    if (!ConfirmHeaderFields(m_fields, fields, m_request.owner)) {
        return;
    }
    auto* packet = QueryPacket();
    std::string text;
    // An empty or unreadable file stores nothing; the dialog closes all the same.
    if (packet != nullptr && ReadReplyFile(text, m_request.owner) == 0) {
        BuildReplyBlock(*packet, fields, m_request, text);
    }
    done(1);
}

int RunWriteNewDialog(const ComposeRequest& request, bool subjectOrder, QWidget* owner) {
    WriteNewDialog dialog(request, subjectOrder, owner);
    return dialog.exec() == 1 ? 1 : 0;
}

void ComposeMessage(WindowHandle owner, Packet& packet, const MessageHeader* message,
                    const std::string& title, int mode, const Packet* holder) {
    if (ExternalEditRunning()) {
        QApplication::beep();
    } else if (IsToggleSet(Toggle::InternalEditor)) {
        OpenMessageEditor(packet, owner, message, title, mode, holder);
    } else if (ComposeExternally(packet, owner, message, title, mode, holder) != 0) {
        QApplication::beep();
    }
}

} // namespace zor
