/*
 * Builds a message's header fields, fills them, reads them back and checks them, converting
 * between screen text and code page 437 on the way. The calls go in that order: creation leaves
 * Save and Cancel disabled, and filling enables them. Checking works on the values already read
 * and uses the controls only to place the focus. The conference box carries its starting index in
 * the property "conferenceIndex", which both the address field's visibility and the reading fall
 * back on while no row is selected. A poll borrows the same controls: choosing it switches some of
 * them off, and posting it takes the subject, the conference and the written lines.
 */
#include "compose/HeaderFieldControls.h"

#include "compose/Cp437Input.h"
#include "compose/VoteDialog.h"
#include "core/ReadingHost.h"
#include "core/TextUtil.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace zor {

HeaderFieldControls CreateHeaderFields(QWidget* dialog, const HeaderFieldIds& ids,
                                       const HeaderFieldPlaces& places,
                                       const QString& privateText) {
    HeaderFieldControls fields;
    fields.from = PlaceControl(dialog, new QLineEdit(dialog), ids.from, places.from);
    fields.to = PlaceControl(dialog, new QComboBox(dialog), ids.to, places.to);
    // Has to come before the loops below: a combo box has no line edit until it is editable, and
    // lineEdit() would return null.
    fields.to->setEditable(true);
    fields.subject = PlaceControl(dialog, new QLineEdit(dialog), ids.subject, places.subject);
    fields.conference =
        PlaceControl(dialog, new QComboBox(dialog), ids.conference, places.conference);
    fields.tagline = PlaceControl(dialog, new QComboBox(dialog), ids.tagline, places.tagline);
    fields.tagline->setEditable(true);
    fields.isPrivate =
        PlaceControl(dialog, new QCheckBox(privateText, dialog), ids.isPrivate, places.isPrivate);
    // The record keeps 25 characters of each; more would be cut off silently.
    for (QLineEdit* field : {fields.from, fields.to->lineEdit(), fields.subject}) {
        field->setMaxLength(int(HeaderFieldLength));
    }
    // The tagline gets the character check but no length limit, so it is missing from the loop
    // above.
    for (QLineEdit* field :
         {fields.from, fields.to->lineEdit(), fields.subject, fields.tagline->lineEdit()}) {
        KeepToCp437(field);
    }
    fields.save = PlaceControl(dialog, new QPushButton(QStringLiteral("&Save"), dialog), ids.save,
                               places.save);
    fields.save->setDefault(true);
    fields.save->setEnabled(false);
    fields.cancel = PlaceControl(dialog, new QPushButton(QStringLiteral("Cancel"), dialog),
                                 ids.cancel, places.cancel);
    fields.cancel->setEnabled(false);
    fields.addressLabel = PlaceControl(dialog, new QLabel(QStringLiteral("A&t:"), dialog),
                                       ids.addressLabel, places.addressLabel);
    fields.address = PlaceControl(dialog, new QLineEdit(dialog), ids.address, places.address);
    fields.address->setPlaceholderText(QStringLiteral("zone:net/node.point"));
    fields.address->setMaxLength(23); // 65535:65535/65535.65535
    // The buddy makes the label's mnemonic, Alt+T, move the focus into the address field.
    fields.addressLabel->setBuddy(fields.address);
    // Tab goes from To to where it goes, as the fields read.
    QWidget::setTabOrder(fields.to, fields.address);
    QWidget::setTabOrder(fields.address, fields.subject);
    // Both stay hidden unless FillHeaderFields gets conferences that need an address and
    // FollowConference shows them.
    fields.addressLabel->hide();
    fields.address->hide();
    return fields;
}

namespace {

// The address field goes with the conferences that need it.
void FollowConference(const HeaderFieldControls& fields, const std::vector<int>& netmail) {
    // The lambda holds copies of the control pointers and of the list, because it runs on later
    // selections, long after the caller's values have gone.
    const auto update = [fields, netmail] {
        // With no row selected currentData() is empty and would read as index 0, so the index kept
        // by FillHeaderFields is used instead.
        const QVariant chosen = fields.conference->currentIndex() >= 0
                                    ? fields.conference->currentData()
                                    : fields.conference->property("conferenceIndex");
        const bool wanted =
            std::find(netmail.begin(), netmail.end(), chosen.toInt()) != netmail.end();
        fields.addressLabel->setVisible(wanted);
        fields.address->setVisible(wanted);
    };
    // The conference was selected before the signal is connected, so the first state has to be set
    // by hand.
    update();
    // With the address field as context, the connection ends when that field is destroyed.
    QObject::connect(fields.conference, &QComboBox::currentIndexChanged, fields.address, update);
}

} // namespace

void FillHeaderFields(const HeaderFieldControls& fields, const HeaderFieldValues& values) {
    // Without values the window can only be left, so Cancel is the one button that becomes usable.
    if (!values.filled) {
        fields.cancel->setEnabled(true);
        return; // Save stays disabled
    }
    for (const std::string& name : values.toList) {
        fields.to->addItem(Cp437ToScreen(name));
    }
    // Long fields where the packet supports them (HEADERS.DAT, QWKE), else the record's 25.
    for (QLineEdit* field : {fields.from, fields.to->lineEdit(), fields.subject}) {
        // The limit is raised before the texts are set, since a line edit cuts a text longer than
        // its current limit. A subject of 40 characters would otherwise arrive with 25.
        field->setMaxLength(int(values.fieldLength));
    }
    // Set after the list is filled, because the first item added to an empty combo box is selected
    // and puts its own text into the field.
    fields.to->setEditText(Cp437ToScreen(values.to));
    fields.from->setText(Cp437ToScreen(values.from));
    // A single name is already in the field, so completion is offered only from two names on.
    if (values.fromList.size() > 1) {
        QStringList names;
        for (const std::string& name : values.fromList) {
            names << Cp437ToScreen(name);
        }
        auto* completer = new QCompleter(names, fields.from);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        fields.from->setCompleter(completer);
    }
    fields.subject->setText(Cp437ToScreen(values.subject));
    fields.isPrivate->setChecked(values.isPrivate);
    for (const ConferenceChoice& choice : values.conferences) {
        fields.conference->addItem(Cp437ToScreen(choice.name), choice.index);
    }
    // A conference outside the list shows its name with nothing selected.
    fields.conference->setProperty("conferenceIndex", values.conference);
    fields.conference->setPlaceholderText(Cp437ToScreen(values.conferenceName));
    // findData returns -1 for a conference that is not in the list. That also undoes the selection
    // the first added item received, and so lets the placeholder show.
    fields.conference->setCurrentIndex(fields.conference->findData(values.conference));
    for (const std::string& tagline : values.taglines) {
        fields.tagline->addItem(Cp437ToScreen(tagline));
    }
    fields.tagline->setEditText(Cp437ToScreen(values.tagline));
    fields.address->setText(QString::fromLatin1(values.address));
    if (!values.addressConferences.empty()) {
        FollowConference(fields, values.addressConferences);
    }
    fields.save->setEnabled(true);
    fields.cancel->setEnabled(true);
}

// Returns the fields as they stand, without checking them; callers that need complete fields pass
// the result to ConfirmHeaderFields.
ReplyFields ReadHeaderFields(const HeaderFieldControls& fields) {
    ReplyFields reply;
    reply.from = ScreenToCp437(fields.from->text());
    reply.to = ScreenToCp437(fields.to->currentText());
    reply.subject = ScreenToCp437(fields.subject->text());
    reply.tagline = ScreenToCp437(fields.tagline->currentText());
    reply.isPrivate = fields.isPrivate->isChecked();
    reply.address = fields.address->text().toStdString();
    const QComboBox* conference = fields.conference;
    // The same fallback as in FollowConference: for a conference outside the list this returns the
    // index it was filled with, which CheckHeaderFields then judges.
    reply.conference = conference->currentIndex() >= 0
                           ? conference->currentData().toInt()
                           : conference->property("conferenceIndex").toInt();
    return reply;
}

// `fields` must be what ReadHeaderFields returned for these controls, as the focus goes to the
// control whose value failed. One problem is shown per call, and the address is looked at only
// when the other fields will do.
bool ConfirmHeaderFields(const HeaderFieldControls& controls, const ReplyFields& fields,
                         WindowHandle owner) {
    const std::optional<Text> missing =
        CheckHeaderFields(fields.from, fields.to, fields.subject, fields.conference);
    const Packet* packet = QueryPacket();
    if (!missing && packet != nullptr) {
        if (const std::optional<Text> wrong =
                CheckNetmailAddress(*packet, fields.conference, fields.address)) {
            ShowMessage(owner, *wrong, NoticeStyle);
            controls.address->setFocus();
            return false;
        }
    }
    if (!missing) {
        return true;
    }
    ShowMessage(owner, *missing, NoticeStyle);
    // Whatever is not about From, To or Subject concerns the conference, so that is the last
    // branch.
    QWidget* field = missing == Text::FromFieldMissing ? static_cast<QWidget*>(controls.from)
                     : missing == Text::ToFieldMissing ? static_cast<QWidget*>(controls.to)
                     : missing == Text::SubjectFieldMissing
                         ? static_cast<QWidget*>(controls.subject)
                         : static_cast<QWidget*>(controls.conference);
    field->setFocus();
    return false;
}

bool OffersPoll(const ComposeRequest& request) {
    return !request.message && request.mode == ComposeNewOrReply && request.packet != nullptr &&
           PacketTakesPolls(*request.packet);
}

namespace {

// A poll goes to All with neither tagline nor privacy; Save goes on to the poll's dialog.
void ChoosePoll(const HeaderFieldControls& fields, bool poll) {
    // Disabling keeps the contents, so a user who goes back to Message finds the names, tagline
    // and privacy as they were.
    for (QWidget* field : std::initializer_list<QWidget*>{fields.from, fields.to, fields.tagline,
                                                          fields.isPrivate}) {
        field->setEnabled(!poll);
    }
    fields.save->setText(poll ? QStringLiteral("&Next...") : QStringLiteral("&Save"));
}

// The written lines that are not blank: the poll's answers at first.
std::vector<std::string> WrittenLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        // The last line may lack its LF: find then gives npos, which min turns into the text's
        // end. For "Yes\n\nNo" the ends are 3, 4 and 7, the empty middle line is skipped, and `at`
        // becomes 8 and ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (const std::string_view line = TrimLineBlanks(text.substr(at, end - at));
            !line.empty()) {
            lines.emplace_back(line);
        }
        at = end + 1;
    }
    return lines;
}

} // namespace

QRadioButton* CreatePollChoice(QWidget* dialog, const HeaderFieldControls& fields,
                               const PollChoicePlaces& places) {
    PlaceUnnamed(dialog, new QLabel(QStringLiteral("Write:"), dialog), places.label);
    auto* message =
        PlaceUnnamed(dialog, new QRadioButton(QStringLiteral("&Message"), dialog), places.message);
    message->setObjectName(QStringLiteral("message"));
    message->setChecked(true);
    auto* poll = PlaceUnnamed(
        dialog, new QRadioButton(QString::fromLatin1(places.pollText), dialog), places.poll);
    poll->setObjectName(QStringLiteral("poll"));
    // In the tab order below the fields, before Save.
    QWidget::setTabOrder(fields.isPrivate, message);
    QWidget::setTabOrder(message, poll);
    // The two radio buttons exclude each other as children of one dialog, so this signal also
    // comes with false when Message is chosen again, and ChoosePoll restores the fields.
    QObject::connect(poll, &QRadioButton::toggled, dialog,
                     [fields](bool chosen) { ChoosePoll(fields, chosen); });
    return poll;
}

// Passes subject and conference on as they stand, without ConfirmHeaderFields. `start` is a local
// that lives only for the duration of the call.
bool PostPollFromFields(Packet& packet, const HeaderFieldControls& fields, std::string_view text,
                        QWidget* owner) {
    const ReplyFields read = ReadHeaderFields(fields);
    NewPoll start;
    start.m_question = read.subject;
    start.m_conference = read.conference;
    start.m_answers = WrittenLines(text);
    return WriteNewPollCommand(packet, owner, &start);
}

} // namespace zor
