// The Vote dialog (the answers of a poll as check boxes, or as radio buttons where a vote takes
// one answer) and the Write New Poll dialog, and the main window's vote commands that open
// them.
#pragma once

#include "packet/Packet.h"
#include "packet/ReplyVotes.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace zor {

// What a vote picks from.
struct VoteChoices {
    std::string m_question;             // code page 437, as every text here
    std::vector<std::string> m_answers; // by answer number; an empty one is not offered
    std::int32_t m_maxVotes = 0;        // 0: any number
    std::uint32_t m_picked = 0;         // the answers ticked at first
    // The reason the picked answers cannot be sent, or none.
    std::function<std::optional<Text>(std::uint32_t)> m_check;
};

class VoteDialog : public QDialog {
    Q_OBJECT
public:
    VoteDialog(const VoteChoices& choices, QWidget* owner);
    // The answers ticked, bit n for answer n.
    std::uint32_t Picked() const;

private:
    void Vote();

    const VoteChoices& m_choices;
    std::vector<std::pair<int, QAbstractButton*>> m_answers;
};

class PollDialog : public QDialog {
    Q_OBJECT
public:
    // `edited`: a stored poll the dialog changes (its fields shown), or nullptr for a new one.
    PollDialog(Packet& packet, const MessageHeader* edited, QWidget* owner);
    // Shows the question, the answers and the conference (a table index) of `poll` instead.
    void Prefill(const NewPoll& poll);

private:
    NewPoll Poll() const;
    void Post();

    Packet& m_packet;
    const MessageHeader* m_edited;
    QLineEdit* m_question = nullptr;
    QPlainTextEdit* m_answers = nullptr;
    QSpinBox* m_maxVotes = nullptr;
    QComboBox* m_results = nullptr;
    QComboBox* m_conference = nullptr;
};

// Vote (on a poll), Up-vote and Down-vote (on a message) and Write New Poll; Edit Reply on a
// stored vote or poll comes here too. True when the store changed.
bool VoteCommand(Packet& packet, QWidget* owner);
bool MessageVoteCommand(Packet& packet, bool up);
// `start`: what Write New was given for the poll, shown at first.
bool WriteNewPollCommand(Packet& packet, QWidget* owner, const NewPoll* start = nullptr);
bool EditVoteCommand(Packet& packet, const MessageHeader& stored, QWidget* owner);

} // namespace zor
