// A poll of the packet (VOTING.DAT) with the tally of the votes the packet carries.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zor {

// Answers a vote can pick: the mask has 16 bits.
constexpr int MaxPollAnswers = 16;

struct PollAnswer {
    std::string m_text;
    std::int32_t m_votes = 0;
};

struct Poll {
    std::int32_t m_block = -1; // its header in the message image, -1: none named
    std::string m_id;
    std::string m_subject; // its whole "Subject", in code page 437; empty when none is given
    std::vector<std::string> m_comments;
    std::vector<PollAnswer> m_answers; // by answer number; an answer not given has no text
    std::int32_t m_maxVotes = 0;       // 0: not given
    std::int32_t m_ballots = 0;        // votes counted
    bool m_closed = false;
    std::int32_t m_results = 0;  // who sees the tally, as the board's "Results" gives it
    std::uint32_t m_ownVote = 0; // the answers of the user's vote counted here, 0: none
    std::string m_shown;         // the lines shown under the message's text, in QWK text
};

// The up- and down-votes VOTING.DAT gives one message.
struct MessageVotes {
    std::int32_t m_up = 0;
    std::int32_t m_down = 0;
    int m_own = 0; // +1 or -1: the user's vote is among them
};

// By the Message-ID of the message voted on.
using MessageVoteTable = std::unordered_map<std::string, MessageVotes>;

} // namespace zor
