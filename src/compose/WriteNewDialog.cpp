/*
 * Asks for the header fields of a message whose text is already written, and on Save builds a
 * reply from the fields and that text. The controls are placed by rows in dialog units and scaled
 * for the dialog; a request that offers a poll gets one row more, and picking the poll there sends
 * Save through the poll dialog instead. The request is held by reference and must outlive the
 * dialog. ComposeMessage stands before all this and picks the editor to start.
 */
#include "compose/WriteNewDialog.h"

#include "compose/Cp437Input.h"
#include "compose/MessageEditor.h"
#include "compose/VoteDialog.h"
#include "core/ReadingHost.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace zor {

namespace {

// The designed dialog, in dialog units; the poll choice takes a row more.
constexpr int kWidth = 272, kHeight = 104;
constexpr int kLabelX = 6, kLabelWidth = 52, kFieldX = 62, kRowHeight = 12, kRowStep = 15;
// Long fields end 6 units before the right edge: 272 - 62 - 6 = 204.
constexpr int kShortField = 120, kLongField = kWidth - kFieldX - 6;
constexpr int kButtonWidth = 50, kButtonHeight = 14;
constexpr int kFieldRows = 5;
constexpr int kMessageChoiceWidth = 56, kPollChoiceWidth = 44;

// Row 0 starts at 6, row 4 at 66 and the poll's row 5 at 81.
constexpr int Row(int row) {
    return 6 + row * kRowStep;
}

constexpr UnitRect LongField(int row) {
    return {kFieldX, Row(row), kLongField, kRowHeight};
}

// Only the buttons depend on the height. At 104 they start at 84, below row 4, which ends at 78;
// at 119, with the poll row, they start at 99, below row 5, which ends at 93.
constexpr HeaderFieldPlaces Places(int height) {
    const int buttonY = height - 20;
    return {.from = {kFieldX, Row(0), kShortField, kRowHeight},
            .to = {kFieldX, Row(1), kShortField, kRowHeight},
            .subject = LongField(2),
            .conference = LongField(3),
            .tagline = LongField(4),
            .isPrivate = {kFieldX + kShortField + 8, Row(0), 70, kRowHeight},
            .save = {kFieldX, buttonY, kButtonWidth, kButtonHeight},
            .cancel = {kFieldX + kButtonWidth + 6, buttonY, kButtonWidth, kButtonHeight},
            .addressLabel = {kFieldX + kShortField + 8, Row(1) + 2, 18, kRowHeight - 2},
            .address = {kFieldX + kShortField + 28, Row(1), kWidth - kFieldX - kShortField - 34,
                        kRowHeight}};
}

void AddLabel(QWidget* dialog, const char* text, int row) {
    auto* caption = new QLabel(QString::fromLatin1(text), dialog);
    // Starting 2 units lower and being 2 shorter, a label ends level with its field.
    caption->setGeometry(DialogRect(dialog, {kLabelX, Row(row) + 2, kLabelWidth, kRowHeight - 2}));
}

int DialogHeight(const ComposeRequest& request) {
    return OffersPoll(request) ? kHeight + kRowStep : kHeight;
}

} // namespace

// BuildControls must run before the fields are filled, as it creates them.
WriteNewDialog::WriteNewDialog(const ComposeRequest& request, bool subjectOrder, QWidget* owner)
    : QDialog(owner), m_request(request) {
    setObjectName(QStringLiteral("writeNewDialog"));
    AssociateHelp(this, 7);
    setWindowTitle(Cp437ToScreen(request.title));
    ReduceSystemMenu(this);
    setFixedSize(DialogSize(this, kWidth, DialogHeight(request)));
    BuildControls();
    // Filled here at once: the values come from memory, so the dialog never waits.
    FillHeaderFields(m_fields, ComputeHeaderFields(*request.packet, request, subjectOrder));
    CentreOnOwner(this);
}

void WriteNewDialog::BuildControls() {
    // One label for each of the kFieldRows rows, in the order Places puts the fields.
    const char* labels[] = {"From:", "To:", "Subject:", "Conference:", "TagLine:"};
    for (int row = 0; row < kFieldRows; ++row) {
        AddLabel(this, labels[row], row);
    }
    // Comes before the connections and the poll choice, which all use m_fields.
    m_fields = CreateHeaderFields(this, WriteNewFieldIds, Places(DialogHeight(m_request)),
                                  QStringLiteral("&Private"));
    connect(m_fields.save, &QPushButton::clicked, this, &WriteNewDialog::Save);
    connect(m_fields.cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (OffersPoll(m_request)) {
        BuildPollChoice(kFieldRows);
    }
}

// Where this is not called, m_poll stays nullptr and Save goes straight to the message.
void WriteNewDialog::BuildPollChoice(int row) {
    m_poll = CreatePollChoice(
        this, m_fields,
        {.label = {kLabelX, Row(row) + 2, kLabelWidth, kRowHeight - 2},
         .message = {kFieldX, Row(row), kMessageChoiceWidth, kRowHeight},
         .poll = {kFieldX + kMessageChoiceWidth + 6, Row(row), kPollChoiceWidth, kRowHeight},
         .pollText = "P&oll"});
}

// Fields that are not confirmed keep the dialog open. After that it closes with 1 even when no
// packet is there or no text could be read, so 1 does not prove that a reply was stored.
void WriteNewDialog::Save() {
    if (m_poll != nullptr && m_poll->isChecked()) {
        PostPoll();
        return;
    }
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

// The poll dialog for the chosen conference, the subject its question and what was written
// its answers; back here when it is cancelled, so that nothing written is lost.
void WriteNewDialog::PostPoll() {
    auto* packet = QueryPacket();
    // Without a packet there is nothing to post to, so the dialog ends as if cancelled.
    if (packet == nullptr) {
        done(0);
        return;
    }
    std::string text;
    // An unreadable file leaves the answers to be typed in the poll dialog.
    if (ReadReplyFile(text, m_request.owner) != 0) {
        // Drops whatever a failed read may have left in the text.
        text.clear();
    }
    if (PostPollFromFields(*packet, m_fields, text, this)) {
        done(1);
    }
}

// Save ends with 1 and Cancel with 0, the value of QDialog::Rejected.
int RunWriteNewDialog(const ComposeRequest& request, bool subjectOrder, QWidget* owner) {
    WriteNewDialog dialog(request, subjectOrder, owner);
    return dialog.exec() == 1 ? 1 : 0;
}

// The running external edit is tested first, so it holds back the internal editor too.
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
