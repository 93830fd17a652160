// Votes and new polls among the replies. The store keeps each as a record of status 'V' whose
// text holds the VOTING.DAT section it stands for, one key a line; the reply packet carries a
// one-block header named by an empty "[<hex offset>]" section of its VOTING.DAT, followed at
// once by that section, as Synchronet reads it.
#pragma once

#include "packet/Packet.h"
#include "resources/Texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zor {

constexpr char VoteStatus = 'V';

enum class VoteKind { None, PollVote, UpVote, DownVote, NewPoll };

// A stored vote or poll as its record's text gives it.
struct StoredVote {
    VoteKind m_kind = VoteKind::None;
    std::string m_id;         // its own Message-ID
    std::string m_replyTo;    // the poll or message voted on
    std::uint32_t m_mask = 0; // a poll vote's answers
    std::uint16_t m_conference = 0;
    // A new poll's question, answers, votes each user has and who sees the tally.
    std::string m_subject;
    std::vector<std::string> m_answers;
    std::int32_t m_maxVotes = 0;
    std::int32_t m_results = 0;
};

// A poll the user writes (code page 437 texts).
struct NewPoll {
    std::string m_question;
    std::vector<std::string> m_answers;
    std::int32_t m_maxVotes = 1;
    // Who sees the tally: 0 voters at once, 1 everyone, 2 everyone once closed, 3 only the
    // pollster.
    std::int32_t m_results = 0;
    int m_conference = -1; // its conference table index
};

bool IsVoteRecord(const MessageHeader& header);
StoredVote ReadStoredVote(std::string_view text);
// The stored vote or poll of a vote record of the store; kind None for any other header.
StoredVote StoredVoteOf(const Packet& packet, const MessageHeader& header);

// The reason a vote with these answers cannot go to the poll, or none.
std::optional<Text> CheckPollVote(const Poll& poll, std::uint32_t mask);
// The reason the poll cannot be posted, or none.
std::optional<Text> CheckNewPoll(const NewPoll& poll);
// Whether the board reads polls and votes back from this packet's REP: it sent HEADERS.DAT
// (the Message-IDs votes name), polls or votes.
bool PacketTakesPolls(const Packet& packet);

// Stores the user's vote in the poll: `mask` picks its answers. A vote the store holds for
// that poll already is replaced. 0 stored; -1 refused, the reason shown (Text 170, 171, 172,
// 178).
int VoteInPoll(Packet& packet, const Poll& poll, std::uint32_t mask);
// Stores an up- or down-vote of `message`: a message of the packet, or a stored up- or
// down-vote (whose message is voted on anew). A vote the store holds for that message is
// replaced. 0 stored; -1 refused, the reason shown (Text 173, 178).
int VoteOnMessage(Packet& packet, const MessageHeader& message, bool up);
// Stores a new poll; `edited`, a stored poll, is removed once it is. 0 stored; -1 refused,
// the reason shown.
int PostPoll(Packet& packet, const NewPoll& poll, const MessageHeader* edited = nullptr);

// The poll shown with a message of the image (by its block), or nullptr.
const Poll* FindPollById(const Packet& packet, std::string_view id);
// The answers of the user's vote in the poll: stored, else counted in the packet; 0 none.
std::uint32_t OwnPollVote(const Packet& packet, const Poll& poll);
// What is shown under the poll message's text: the tally, then "You voted: ..." when the
// user has.
std::string ShownPollText(const Packet& packet, const Poll& poll);
// What is shown under a stored vote or poll (whose text is its section): "You voted: ..." with
// the answers, or the new poll's answers; empty for any other message.
std::string StoredVoteSummary(const Packet& packet, const MessageHeader& header);
// "3 up, 1 down" with the user's own vote, for a message that has votes; else empty.
std::string MessageVotesText(const Packet& packet, const MessageHeader& header);

// The VOTING.DAT sections of a vote record whose header is at `offset` of the reply file,
// with CRLF line ends; empty when its text holds no section.
std::string BoardVotingSections(std::size_t offset, std::string_view storedText);
// A reply packet's VOTING.DAT as the store keeps its votes: the text of each vote or poll by
// the offset of its header in the reply file.
using StoredVoteTexts = std::unordered_map<std::size_t, std::string>;
StoredVoteTexts ReadStoredVoteTexts(std::string_view voting);

} // namespace zor
