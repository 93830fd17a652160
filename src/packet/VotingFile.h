// VOTING.DAT, Synchronet's polls and votes: "[<hex offset>]" names the header of a record in
// MESSAGES.DAT, then "[poll:<id>]" (PollAnswerN, MaxVotes, CommentN, the whole Subject, Utf8),
// "[vote:<id>]" (Votes = 0x<bit mask of answers>, In-Reply-To: <poll id>) or "[close:<id>]"
// (In-Reply-To too).
#pragma once

#include "packet/Packet.h"
#include "packet/Poll.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// What the file's text gives: the polls in file order, and the up- and down-votes of
// messages. A vote whose Sender is `user` (letter case aside) is the user's own.
struct VotingTally {
    std::vector<Poll> m_polls;
    MessageVoteTable m_messageVotes;
};
VotingTally ParseVotingFile(std::string_view text, std::string_view user);

// Parses the file's text: polls in file order with the votes of the text counted. A vote
// for an unknown poll, with no answer the poll has, or with more answers than MaxVotes is
// not counted, nor is a vote id the text repeats; a poll id repeated keeps its first section.
// Polls after the first 4096 are left out.
std::vector<Poll> ParseVotingText(std::string_view text);

// Reads VOTING.DAT (any letter case) of `dir` after the messages are loaded: each poll whose
// record the message walk passed over becomes a message of its conference, and the packet
// keeps every poll that names a message header. 1 when the packet has the file, else 0.
int ReadVotingFileIn(Packet& packet, const std::string& dir);
// The same over the file's text.
void LoadVotingText(Packet& packet, std::string_view text);

// The poll shown with a message of the image, or nullptr.
const Poll* FindPoll(const Packet& packet, const MessageHeader& header);
// The whole subject VOTING.DAT gives the message's poll; empty for any other message.
std::string_view PollSubject(const Packet& packet, const MessageHeader& header);

// The lines shown after the poll message's text: comments, then each answer with its count,
// in QWK text (lines end with 0xE3).
std::string PollText(const Poll& poll);

} // namespace zor
