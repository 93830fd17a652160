/*
 * Runs the vote and poll dialogs and the commands that open them. A command looks up the current
 * message or a stored vote, hands its data to VoteDialog or PollDialog, and runs that modally. Ok
 * does not close either dialog by itself: Vote and Post check the input first and keep the dialog
 * open when it is refused. Picked answers travel as a bit mask, bit n for answer n, from the
 * buttons to the packet calls, whose result 0 means success. Packet text is code page 437 and is
 * converted on its way to and from the widgets.
 */
#include "compose/VoteDialog.h"

#include "packet/VotingFile.h"
#include "platform/MessageBox.h"
#include "platform/QtCp437.h"
#include "platform/QtWindowMessage.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <bit>

namespace zor {

namespace {

constexpr int VotesHelpPanel = 1102;
// The longest question and answer the dialog takes: VOTING.DAT keys of one line.
constexpr int MaxPollText = 250;

// Who sees the tally, in the order of the board's "Results" values.
constexpr const char* ResultsChoices[] = {
    "Voters, once they have voted",
    "Everyone",
    "Everyone, once the poll is closed",
    "Only you",
};

// Only Cancel is wired here. The caller connects accepted to its own check, so that Ok cannot
// close the dialog on input that is refused.
QDialogButtonBox* AddButtons(QDialog* dialog, QVBoxLayout* layout, const QString& okText) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(okText);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

// The answers as the poll dialog edits them, one a line.
QString AnswerLines(const std::vector<std::string>& answers) {
    // Every answer gets a line break, so the text ends in an empty line; PollDialog::Poll skips
    // blank lines, so no extra answer comes back from it.
    QString lines;
    for (const std::string& answer : answers) {
        lines += Cp437ToScreen(answer) + QLatin1Char('\n');
    }
    return lines;
}

// The check keeps a reference to `poll`, so the result must not outlive it. Empty answers are
// copied too, because an answer's place in the list is its bit in the mask.
VoteChoices PollChoices(const Poll& poll, std::uint32_t picked) {
    VoteChoices choices;
    choices.m_question = poll.m_subject;
    for (const PollAnswer& answer : poll.m_answers) {
        choices.m_answers.push_back(answer.m_text);
    }
    choices.m_maxVotes = poll.m_maxVotes;
    choices.m_picked = picked;
    choices.m_check = [&poll](std::uint32_t mask) { return CheckPollVote(poll, mask); };
    return choices;
}

// Cancel gives nullopt, which is not the same as 0, an accepted dialog with nothing ticked.
std::optional<std::uint32_t> RunVoteDialog(const VoteChoices& choices, QWidget* owner) {
    VoteDialog dialog(choices, owner);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Picked();
}

// Votes in `poll`, the answers of the user's vote ticked at first.
bool VoteInPollDialog(Packet& packet, const Poll& poll, QWidget* owner) {
    // A closed poll is reported as closed even when the user has voted in it as well.
    if (poll.m_closed || poll.m_ownVote != 0) {
        ShowMessage(packet.m_owner, poll.m_closed ? Text::VotePollClosed : Text::VotedAlready,
                    MB_OK | MB_INFORMATION);
        return false;
    }
    // The temporary VoteChoices lives to the end of this statement, which covers the whole modal
    // run of the dialog that refers to it.
    const std::optional<std::uint32_t> mask =
        RunVoteDialog(PollChoices(poll, OwnPollVote(packet, poll)), owner);
    return mask && VoteInPoll(packet, poll, *mask) == 0;
}

} // namespace

// Keeps `choices` by reference, so the caller's object must outlive the dialog. A limit of 1 gives
// radio buttons; any other gives check boxes, with a hint only above 1, since 0 sets no limit.
VoteDialog::VoteDialog(const VoteChoices& choices, QWidget* owner)
    : QDialog(owner), m_choices(choices) {
    setObjectName(QStringLiteral("voteDialog"));
    setWindowTitle(QStringLiteral("Vote"));
    AssociateHelpPanel(this, VotesHelpPanel);
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(Cp437ToScreen(choices.m_question), this);
    question->setWordWrap(true);
    question->setTextFormat(Qt::PlainText);
    layout->addWidget(question);
    const bool one = choices.m_maxVotes == 1;
    if (choices.m_maxVotes > 1) {
        layout->addWidget(
            new QLabel(QStringLiteral("Tick up to %1 answers.").arg(choices.m_maxVotes), this));
    }
    // Radio buttons share a group, where the arrow keys move; Tab walks the check boxes.
    auto* group = one ? new QButtonGroup(this) : nullptr;
    // n is the answer's own number and gives its bit and object name, while the label counts the
    // buttons shown. With the answers Yes, an empty one and No, the labels read 1 and 2 but the
    // bits are 0 and 2, so picking No gives the mask 4.
    for (std::size_t n = 0; n < choices.m_answers.size(); ++n) {
        if (choices.m_answers[n].empty()) {
            continue;
        }
        // The single & makes a shortcut key of the digit; those within the answer are doubled so
        // that Qt shows them as text.
        const QString text = QStringLiteral("&%1. ").arg(m_answers.size() + 1) +
                             Cp437ToScreen(choices.m_answers[n]).replace('&', "&&");
        QAbstractButton* button = one ? static_cast<QAbstractButton*>(new QRadioButton(text, this))
                                      : new QCheckBox(text, this);
        button->setObjectName(QStringLiteral("answer%1").arg(n));
        // The shift binds tighter than &, so this tests bit n: a mask of 5 ticks answers 0 and 2.
        button->setChecked((choices.m_picked >> n & 1u) != 0);
        if (group != nullptr) {
            group->addButton(button);
        }
        layout->addWidget(button);
        m_answers.emplace_back(int(n), button);
    }
    if (!m_answers.empty()) {
        m_answers.front().second->setFocus();
    }
    QDialogButtonBox* buttons = AddButtons(this, layout, QStringLiteral("&Vote"));
    connect(buttons, &QDialogButtonBox::accepted, this, &VoteDialog::Vote);
    adjustSize(); // centred at the size it opens with
    CentreOnOwner(this);
}

// Reads the buttons anew on each call, so it serves both the check in Vote and the caller once
// exec has returned. An answer without a button leaves its bit 0.
std::uint32_t VoteDialog::Picked() const {
    std::uint32_t mask = 0;
    for (const auto& [n, button] : m_answers) {
        mask |= button->isChecked() ? 1u << n : 0u;
    }
    return mask;
}

// Where no check was given, as for an up-vote or down-vote, any mask is accepted, even 0; the
// caller has to deal with that.
void VoteDialog::Vote() {
    if (const std::optional<Text> reason =
            m_choices.m_check ? m_choices.m_check(Picked()) : std::nullopt) {
        ShowMessage(RegisterPlainWindow(this), *reason, MB_OK | MB_INFORMATION,
                    int(m_choices.m_maxVotes));
        return;
    }
    accept();
}

// Post uses both `packet` and `edited` later, so they must outlive the dialog. Without `edited`
// the fields start from a default StoredVote.
PollDialog::PollDialog(Packet& packet, const MessageHeader* edited, QWidget* owner)
    : QDialog(owner), m_packet(packet), m_edited(edited) {
    setObjectName(QStringLiteral("pollDialog"));
    setWindowTitle(QStringLiteral("Write New Poll"));
    AssociateHelpPanel(this, VotesHelpPanel);
    const StoredVote stored = edited != nullptr ? StoredVoteOf(packet, *edited) : StoredVote{};
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_question = new QLineEdit(Cp437ToScreen(stored.m_subject), this);
    m_question->setObjectName(QStringLiteral("question"));
    m_question->setMaxLength(MaxPollText);
    form->addRow(QStringLiteral("&Question:"), m_question);
    m_answers = new QPlainTextEdit(AnswerLines(stored.m_answers), this);
    m_answers->setObjectName(QStringLiteral("answers"));
    m_answers->setTabChangesFocus(true);
    m_answers->setPlaceholderText(QStringLiteral("One answer to a line"));
    form->addRow(QStringLiteral("&Answers:"), m_answers);
    m_maxVotes = new QSpinBox(this);
    m_maxVotes->setObjectName(QStringLiteral("maxVotes"));
    m_maxVotes->setRange(1, MaxPollAnswers);
    // A stored limit below 1 shows as 1; the range set above caps a larger one at MaxPollAnswers.
    m_maxVotes->setValue(std::max(stored.m_maxVotes, 1));
    form->addRow(QStringLiteral("&Votes each user has:"), m_maxVotes);
    m_results = new QComboBox(this);
    m_results->setObjectName(QStringLiteral("results"));
    for (const char* choice : ResultsChoices) {
        m_results->addItem(QString::fromLatin1(choice));
    }
    // The list index is itself the stored value, so the choices must keep their order. A value out
    // of range goes to the nearest choice: 7 selects the last.
    m_results->setCurrentIndex(std::clamp(stored.m_results, 0, 3));
    form->addRow(QStringLiteral("&Who sees the results:"), m_results);
    m_conference = new QComboBox(this);
    m_conference->setObjectName(QStringLiteral("conference"));
    const int current = packet.m_currentConference;
    for (std::size_t k = FirstPacketConference; k < packet.m_conferences.size(); ++k) {
        const Conference& conference = packet.m_conferences[k];
        // Read as a signed 16-bit number, 65535 is -1, so such a conference is not offered.
        if (static_cast<std::int16_t>(conference.m_number) < 0) {
            continue;
        }
        // Skipped conferences make the list position differ from the table index, so the index
        // goes along as item data for Poll and Prefill.
        m_conference->addItem(Cp437ToScreen(conference.m_name), int(k));
        // A stored poll is matched by conference number, a new one by table index. Without a match
        // the box stays on its first item.
        const bool chosen =
            edited != nullptr ? conference.m_number == stored.m_conference : int(k) == current;
        if (chosen) {
            m_conference->setCurrentIndex(m_conference->count() - 1);
        }
    }
    form->addRow(QStringLiteral("&Conference:"), m_conference);
    QDialogButtonBox* buttons = AddButtons(this, layout, QStringLiteral("&Post"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PollDialog::Post);
    m_question->setFocus();
    adjustSize();
    CentreOnOwner(this);
}

// The vote limit and the results choice keep what the constructor set. A conference that is not in
// the list leaves the selection as it was.
void PollDialog::Prefill(const NewPoll& poll) {
    m_question->setText(Cp437ToScreen(poll.m_question));
    m_answers->setPlainText(AnswerLines(poll.m_answers));
    if (const int at = m_conference->findData(poll.m_conference); at != -1) {
        m_conference->setCurrentIndex(at);
    }
}

NewPoll PollDialog::Poll() const {
    NewPoll poll;
    poll.m_question = ScreenToCp437(m_question->text());
    // The text box has no length limit of its own, unlike the question, so each answer is trimmed
    // and then cut to MaxPollText here.
    for (const QString& line : m_answers->toPlainText().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            poll.m_answers.push_back(ScreenToCp437(line.trimmed().left(MaxPollText)));
        }
    }
    poll.m_maxVotes = m_maxVotes->value();
    poll.m_results = m_results->currentIndex();
    // An empty conference list has no current data, which becomes -1 instead of the table index 0.
    poll.m_conference =
        m_conference->currentData().isValid() ? m_conference->currentData().toInt() : -1;
    return poll;
}

// A refused check and a failed PostPoll both leave the dialog open with its text, so the user can
// correct it or try again.
void PollDialog::Post() {
    const NewPoll poll = Poll();
    if (const std::optional<Text> reason = CheckNewPoll(poll)) {
        ShowMessage(RegisterPlainWindow(this), *reason, MB_OK | MB_INFORMATION);
        return;
    }
    if (PostPoll(m_packet, poll, m_edited) == 0) {
        accept();
    }
}

bool VoteCommand(Packet& packet, QWidget* owner) {
    const MessageHeader* header = nullptr;
    if (GetCurrentHeader(std::as_const(packet), header) != 0) {
        return false;
    }
    const Poll* poll = FindPoll(packet, *header);
    if (poll == nullptr) {
        ShowMessage(packet.m_owner, Text::VoteNotPoll, MB_OK | MB_INFORMATION);
        return false;
    }
    return VoteInPollDialog(packet, *poll, owner);
}

bool MessageVoteCommand(Packet& packet, bool up) {
    const MessageHeader* header = nullptr;
    return GetCurrentHeader(std::as_const(packet), header) == 0 &&
           VoteOnMessage(packet, *header, up) == 0;
}

bool WriteNewPollCommand(Packet& packet, QWidget* owner, const NewPoll* start) {
    PollDialog dialog(packet, nullptr, owner);
    // The fields must be set before exec, which returns only once the dialog has closed.
    if (start != nullptr) {
        dialog.Prefill(*start);
    }
    return dialog.exec() == QDialog::Accepted;
}

// Reopens a stored item by its kind: a poll vote through the poll it refers to, a message vote as
// a choice of two answers, a poll in PollDialog with its stored header.
bool EditVoteCommand(Packet& packet, const MessageHeader& stored, QWidget* owner) {
    const StoredVote vote = StoredVoteOf(packet, stored);
    switch (vote.m_kind) {
    case VoteKind::PollVote:
        if (const Poll* poll = FindPollById(packet, vote.m_replyTo)) {
            return VoteInPollDialog(packet, *poll, owner);
        }
        ShowMessage(packet.m_owner, Text::VotePollMissing, MB_OK | MB_INFORMATION);
        return false;
    case VoteKind::UpVote:
    case VoteKind::DownVote: {
        VoteChoices choices;
        choices.m_question = std::string(FieldText(stored.m_subject));
        // The order fixes the masks: Up-vote is bit 0, so 1, and Down-vote is bit 1, so 2.
        choices.m_answers = {"Up-vote", "Down-vote"};
        choices.m_maxVotes = 1;
        choices.m_picked = vote.m_kind == VoteKind::UpVote ? 1u : 2u;
        const std::optional<std::uint32_t> mask = RunVoteDialog(choices, owner);
        // The dialog has no check here and may be accepted with nothing picked; without the test
        // for 0 that would count as a down-vote.
        return mask && *mask != 0 && VoteOnMessage(packet, stored, *mask == 1u) == 0;
    }
    case VoteKind::NewPoll: {
        PollDialog dialog(packet, &stored, owner);
        return dialog.exec() == QDialog::Accepted;
    }
    case VoteKind::None:
        break;
    }
    return false;
}

} // namespace zor
