#include "compose/WriteNewDialog.h"

#include "core/Settings.h"
#include "core/UserMessages.h"
#include "core/WindowPlacement.h"
#include "external/Sessions.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"
#include "ui/DialogUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zor {

namespace {

// The designed dialog, in dialog units.
constexpr int kWidth = 272, kHeight = 104;
constexpr int kLabelX = 6, kLabelWidth = 52, kFieldX = 62, kRowHeight = 12, kRowStep = 15;
constexpr int kShortField = 120, kLongField = kWidth - kFieldX - 6;
constexpr int kButtonY = kHeight - 20, kButtonWidth = 50, kButtonHeight = 14;

QString Screen(std::string_view cp437) {
    return QString::fromStdString(Cp437ToUtf8(cp437));
}

std::string Cp437(const QString& text) {
    return Utf8ToCp437(text.toStdString());
}

int Row(int row) {
    return 6 + row * kRowStep;
}

} // namespace

WriteNewDialog::WriteNewDialog(const ComposeRequest& request, bool subjectOrder, QWidget* owner)
    : QDialog(owner), m_request(request) {
    setObjectName(QStringLiteral("writeNewDialog"));
    setWindowTitle(Screen(request.title));
    ReduceSystemMenu(this);
    setFixedSize(DialogSize(this, kWidth, kHeight));
    BuildControls();
    // Filled here at once: the values come from memory, so the dialog never waits.
    Fill(ComputeHeaderFields(*request.packet, request, subjectOrder));
    CentreOnOwner(this);
}

void WriteNewDialog::BuildControls() {
    const HeaderFieldIds& ids = WriteNewFieldIds;
    const struct {
        const char* text;
        int row;
    } labels[] = {{"From:", 0}, {"To:", 1}, {"Subject:", 2}, {"Conference:", 3}, {"TagLine:", 4}};
    for (const auto& label : labels) {
        auto* caption = new QLabel(QString::fromLatin1(label.text), this);
        caption->setGeometry(
            DialogRect(this, {kLabelX, Row(label.row) + 2, kLabelWidth, kRowHeight - 2}));
    }
    m_from = PlaceControl(this, new QLineEdit(this), ids.from,
                          {kFieldX, Row(0), kShortField, kRowHeight});
    m_to =
        PlaceControl(this, new QComboBox(this), ids.to, {kFieldX, Row(1), kShortField, kRowHeight});
    m_to->setEditable(true);
    m_subject = PlaceControl(this, new QLineEdit(this), ids.subject,
                             {kFieldX, Row(2), kLongField, kRowHeight});
    m_conference = PlaceControl(this, new QComboBox(this), ids.conference,
                                {kFieldX, Row(3), kLongField, kRowHeight});
    m_tagline = PlaceControl(this, new QComboBox(this), ids.tagline,
                             {kFieldX, Row(4), kLongField, kRowHeight});
    m_tagline->setEditable(true);
    m_private = PlaceControl(this, new QCheckBox(QStringLiteral("&Private"), this), ids.isPrivate,
                             {kFieldX + kShortField + 8, Row(0), 70, kRowHeight});
    // The record keeps 25 characters of each; more would be cut off silently.
    for (QLineEdit* field : {m_from, m_to->lineEdit(), m_subject}) {
        field->setMaxLength(int(HeaderFieldLength));
    }
    m_save = PlaceControl(this, new QPushButton(QStringLiteral("&Save"), this), ids.save,
                          {kFieldX, kButtonY, kButtonWidth, kButtonHeight});
    m_save->setDefault(true);
    m_save->setEnabled(false);
    m_cancel = PlaceControl(this, new QPushButton(QStringLiteral("Cancel"), this), ids.cancel,
                            {kFieldX + kButtonWidth + 6, kButtonY, kButtonWidth, kButtonHeight});
    m_cancel->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, &WriteNewDialog::Save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void WriteNewDialog::Fill(const HeaderFieldValues& values) {
    if (!values.filled) {
        m_cancel->setEnabled(true);
        return; // Save stays disabled
    }
    for (const std::string& name : values.toList) {
        m_to->addItem(Screen(name));
    }
    m_to->setEditText(Screen(values.to));
    m_from->setText(Screen(values.from));
    m_subject->setText(Screen(values.subject));
    m_private->setChecked(values.isPrivate);
    for (const ConferenceChoice& choice : values.conferences) {
        m_conference->addItem(Screen(choice.name), choice.index);
    }
    // A conference outside the list (personal, replies) shows its name with nothing selected.
    m_conference->setProperty("conferenceIndex", values.conference);
    m_conference->setPlaceholderText(Screen(values.conferenceName));
    m_conference->setCurrentIndex(m_conference->findData(values.conference));
    for (const std::string& tagline : values.taglines) {
        m_tagline->addItem(Screen(tagline));
    }
    m_tagline->setEditText(Screen(values.tagline));
    m_save->setEnabled(true);
    m_cancel->setEnabled(true);
}

int WriteNewDialog::SelectedConference() const {
    return m_conference->currentIndex() >= 0 ? m_conference->currentData().toInt()
                                             : m_conference->property("conferenceIndex").toInt();
}

void WriteNewDialog::Save() {
    ReplyFields fields;
    fields.from = Cp437(m_from->text());
    fields.to = Cp437(m_to->currentText());
    fields.subject = Cp437(m_subject->text());
    fields.tagline = Cp437(m_tagline->currentText());
    fields.isPrivate = m_private->isChecked();
    fields.conference = SelectedConference();
    if (const int missing = CheckHeaderFields(fields.from, fields.to, fields.subject)) {
        ShowMessage(m_request.owner, missing, MB_OK | MB_INFORMATION | MB_MOVEABLE);
        QWidget* field = missing == 48   ? static_cast<QWidget*>(m_from)
                         : missing == 49 ? static_cast<QWidget*>(m_to)
                                         : static_cast<QWidget*>(m_subject);
        field->setFocus();
        return;
    }
    auto* packet = reinterpret_cast<Packet*>(SendMsg(m_request.owner, UM_QUERYPACKET));
    std::string text;
    // An empty or unreadable file stores nothing; the dialog closes all the same.
    if (packet != nullptr && ReadReplyFile(text) == 0) {
        BuildReplyBlock(*packet, fields, m_request, text);
    }
    done(1);
}

int RunWriteNewDialog(const ComposeRequest& request, bool subjectOrder, QWidget* owner) {
    WriteNewDialog dialog(request, subjectOrder, owner);
    return dialog.exec() == 1 ? 1 : 0;
}

void ComposeMessage(WindowHandle owner, Packet& packet, const MessageHeader* message,
                    const std::string& title, int mode) {
    // The internal editor comes later: until then a user who chose it writes in the default
    // editor while no "Editor" is set.
    const std::string fallback = IsToggleSet(Toggle::InternalEditor) ? DefaultEditor() : "";
    if (ComposeExternally(packet, owner, message, title, mode, fallback) != 0) {
        QApplication::beep();
    }
}

} // namespace zor
