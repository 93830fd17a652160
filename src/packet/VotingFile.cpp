/*
 * Turns the text of VOTING.DAT into polls with counted votes and ties them to the packet's
 * messages. VotingReader walks the lines and gathers polls, votes and closes in VotingRecords;
 * Count applies them only after the last line, so a vote may stand before its poll. LoadVotingText
 * then keeps the polls that name a message header, sorts them by block and stores them in the
 * packet, where FindPoll relies on that order. The records hold views into the text, which must
 * stay in place until the counting is done.
 */
#include "packet/VotingFile.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/TextUtil.h"
#include "packet/HeadersFile.h"
#include "packet/MessageFile.h"
#include "platform/Cp437.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace zor {

namespace {

// A vote is some 200 bytes; a file far beyond what the packet's messages could carry is
// damaged.
constexpr std::size_t MinVotingFileLimit = std::size_t{16} << 20;
// The limit grows past its minimum above 8192 messages (16 MiB / 2048): 10000 messages allow
// 20,480,000 bytes.
constexpr std::size_t VotingBytesPerMessage = 2048;
// Longer answers and comments are cut here.
constexpr std::size_t MaxVotingValue = 256;
// Each poll holds its answers: a file of nothing but poll sections must not take the memory.
constexpr std::size_t MaxPolls = 4096;

// The number after `prefix` in `key` ("PollAnswer3"), or -1.
int NumberAfter(std::string_view key, std::string_view prefix) {
    // A key that is only the prefix has no number. The digits must reach the end of the key, so
    // "PollAnswer3x" gives -1 too. A minus sign is accepted ("PollAnswer-5" gives -5), so callers
    // test for >= 0 and not for -1 alone.
    if (key.size() <= prefix.size() || !StartsWithNoCase(key, prefix)) {
        return -1;
    }
    int number = -1;
    const std::string_view digits = key.substr(prefix.size());
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc{} && end == digits.data() + digits.size() ? number : -1;
}

// "0x1f" (or without 0x): the answers picked; 0 when it is no 16-bit mask.
std::uint32_t ParseMask(std::string_view text) {
    // from_chars takes no "0x" in base 16, so it is cut off first. "0x1f" becomes 31, the bits of
    // answers 0 to 4.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    std::uint32_t mask = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mask, 16);
    // The 0 returned for bad text or a mask above 0xFFFF picks no answer, and Count passes over
    // such a ballot.
    return error == std::errc{} && end == text.data() + text.size() && mask <= 0xFFFF ? mask : 0;
}

enum class Kind { None, Poll, Vote, Close };

// One [vote:] section. The views point into the file's text. The reader also uses m_poll to hold
// the In-Reply-To of a [close:] section.
struct Vote {
    std::string_view m_poll; // or the message voted on
    std::string_view m_sender;
    std::uint32_t m_mask = 0;
    int m_updown = 0; // +1 "Upvote = true", -1 "Downvote = true"
};

// What the walk over the text collects before the votes are counted.
struct VotingRecords {
    std::vector<Poll> m_polls;
    // Poll id to index in m_polls. An index stays right while the vector grows, where a pointer
    // would not.
    std::unordered_map<std::string_view, std::size_t> m_pollById;
    std::vector<Vote> m_votes;
    std::vector<std::string_view> m_closes; // the polls they close
    // Ids already taken, so that a repeated vote section is not counted twice.
    std::unordered_set<std::string_view> m_voteIds;
};

// Works on one section at a time: Section stores the previous one through Close and starts afresh,
// Key fills the fields, and Close moves the result into the records.
class VotingReader {
public:
    explicit VotingReader(VotingRecords& records) : m_records(records) {}

    void Line(std::string_view line) {
        line = TrimLineBlanks(line);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            Section(line.substr(1, line.size() - 2));
            return;
        }
        // The first ':' or '=' splits the line, so later ones belong to the value: "Subject: a=b"
        // gives "a=b". A line without a separator or without a key is ignored.
        const auto split = line.find_first_of(":=");
        if (split == std::string_view::npos || split == 0) {
            return;
        }
        Key(TrimLineBlanks(line.substr(0, split)), TrimLineBlanks(line.substr(split + 1)));
    }
    // Must be called after the last line: no section header follows the last section to store it.
    void Finish() { Close(); }

private:
    void Section(std::string_view name) {
        Close();
        // An offset section only sets the block for the section after it. m_kind stays None, so
        // keys directly below it store nothing.
        if (const std::int32_t block = SectionBlock(name); block > 0) {
            m_block = block;
            return;
        }
        const auto colon = name.find(':');
        const std::string_view kind = name.substr(0, colon);
        // Only the first colon separates kind and id; an id may hold more of them. Without an id
        // the section is ignored, whatever its kind.
        m_id = colon == std::string_view::npos ? std::string_view{} : name.substr(colon + 1);
        m_kind = m_id.empty()                  ? Kind::None
                 : EqualsNoCase(kind, "poll")  ? Kind::Poll
                 : EqualsNoCase(kind, "vote")  ? Kind::Vote
                 : EqualsNoCase(kind, "close") ? Kind::Close
                                               : Kind::None;
        m_poll = Poll{};
        m_poll.m_block = m_block;
        // All answer slots exist from the start, so PollAnswerN can be stored by its number in any
        // order. Slots left empty are skipped when votes are counted and when the poll is shown.
        m_poll.m_answers.resize(MaxPollAnswers);
        m_vote = Vote{};
        m_utf8 = false;
        // The offset is used up by this section. A poll without an offset of its own keeps -1, and
        // LoadVotingText drops it.
        m_block = -1;
    }

    void Key(std::string_view key, std::string_view value) {
        value = value.substr(0, MaxVotingValue);
        if (m_kind == Kind::Poll) {
            if (const int n = NumberAfter(key, "PollAnswer"); n >= 0 && n < MaxPollAnswers) {
                // The first text for an answer number wins.
                if (m_poll.m_answers[std::size_t(n)].m_text.empty()) {
                    m_poll.m_answers[std::size_t(n)].m_text = value;
                }
            } else if (NumberAfter(key, "Comment") >= 0 &&
                       m_poll.m_comments.size() < MaxPollAnswers) {
                // Comments stay in the order of the file; the number in the key does not sort
                // them.
                m_poll.m_comments.emplace_back(value);
            } else if (EqualsNoCase(key, "Subject") && m_poll.m_subject.empty()) {
                m_poll.m_subject = value;
            } else if (EqualsNoCase(key, "Utf8")) {
                m_utf8 = EqualsNoCase(value, "true");
            } else if (EqualsNoCase(key, "MaxVotes")) {
                // 0 means no limit to Count, and text that is no number ends up there too.
                m_poll.m_maxVotes = std::clamp(NumberOf(value), 0, MaxPollAnswers);
            } else if (EqualsNoCase(key, "Results")) {
                m_poll.m_results = std::clamp(NumberOf(value), 0, 3);
            }
        } else if (EqualsNoCase(key, "In-Reply-To")) {
            // Stands before the test for Kind::Vote because [close:] sections need it as well.
            m_vote.m_poll = value;
        } else if (m_kind != Kind::Vote) {
            return;
        } else if (EqualsNoCase(key, "Votes")) {
            m_vote.m_mask = ParseMask(value);
        } else if (EqualsNoCase(key, "Sender")) {
            m_vote.m_sender = value;
        } else if (EqualsNoCase(value, "true") &&
                   (EqualsNoCase(key, "Upvote") || EqualsNoCase(key, "Downvote"))) {
            // When a section has both keys set to true, the later line wins.
            m_vote.m_updown = EqualsNoCase(key, "Upvote") ? +1 : -1;
        }
    }

    // Reads the leading number and ignores what follows: "3 votes" gives 3. When there is no
    // number, or it overflows an int, the result stays 0.
    static int NumberOf(std::string_view value) {
        int number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        return number;
    }

    void Close() {
        // The size is tested before the id goes into the map; otherwise a poll beyond MaxPolls
        // would leave an index past the end of m_polls. try_emplace fails for a repeated id, so
        // the first section stays.
        if (m_kind == Kind::Poll && m_records.m_polls.size() < MaxPolls &&
            m_records.m_pollById.try_emplace(m_id, m_records.m_polls.size()).second) {
            m_poll.m_id = m_id;
            // Done here and not in Key, because the Utf8 line may follow the Subject. A subject
            // that is not well-formed UTF-8 keeps its bytes in spite of the flag.
            if (m_utf8 && IsUtf8(m_poll.m_subject)) {
                m_poll.m_subject = Utf8ToCp437(m_poll.m_subject);
            }
            m_records.m_polls.push_back(std::move(m_poll));
        } else if (m_kind == Kind::Vote && m_records.m_voteIds.insert(m_id).second) {
            m_records.m_votes.push_back(m_vote);
        } else if (m_kind == Kind::Close) {
            m_records.m_closes.push_back(m_vote.m_poll);
        }
        // A second Close in a row, as after an offset section, thus stores nothing.
        m_kind = Kind::None;
    }

    VotingRecords& m_records;
    std::int32_t m_block = -1; // named by the last offset section
    Kind m_kind = Kind::None;
    bool m_utf8 = false; // the section's texts are UTF-8
    std::string_view m_id;
    Poll m_poll;
    Vote m_vote;
};

// An up- or down-vote of a message.
void CountMessageVote(const Vote& vote, std::string_view user, MessageVoteTable& table) {
    // The first vote for a message creates its entry in the table.
    MessageVotes& votes = table[std::string(vote.m_poll)];
    (vote.m_updown > 0 ? votes.m_up : votes.m_down) += 1;
    // An empty user name must not match votes that lack a Sender. If the user voted more than
    // once, the last vote is the one kept as own.
    if (!user.empty() && EqualsNoCase(vote.m_sender, user)) {
        votes.m_own = vote.m_updown;
    }
}

void Count(VotingRecords& records, std::string_view user, MessageVoteTable& messageVotes) {
    for (const Vote& vote : records.m_votes) {
        // An up- or down-vote never counts as a ballot, even when the section has a Votes mask
        // too.
        if (vote.m_updown != 0) {
            if (!vote.m_poll.empty()) {
                CountMessageVote(vote, user, messageVotes);
            }
            continue;
        }
        const auto found = records.m_pollById.find(vote.m_poll);
        if (found == records.m_pollById.end()) {
            continue;
        }
        Poll& poll = records.m_polls[found->second];
        // Bits of answers without text are dropped before the limit is checked. Mask 0x5 picks
        // answers 0 and 2; if only answer 0 has text, `picked` is 1 and the ballot counts as one
        // pick.
        std::uint32_t picked = 0;
        for (int n = 0; n < MaxPollAnswers; ++n) {
            if ((vote.m_mask >> n & 1u) != 0 && !poll.m_answers[std::size_t(n)].m_text.empty()) {
                picked |= 1u << n;
            }
        }
        const int count = std::popcount(picked);
        // A ballot over the limit is dropped whole, not cut down: with MaxVotes 1, two picks count
        // for neither answer.
        if (count == 0 || (poll.m_maxVotes > 0 && count > poll.m_maxVotes)) {
            continue;
        }
        for (int n = 0; n < MaxPollAnswers; ++n) {
            poll.m_answers[std::size_t(n)].m_votes += int(picked >> n & 1u);
        }
        ++poll.m_ballots;
        if (!user.empty() && EqualsNoCase(vote.m_sender, user)) {
            poll.m_ownVote = picked;
        }
    }
    // Closing only sets a flag, so votes for a closed poll are counted wherever the close stands
    // in the file.
    for (const std::string_view closed : records.m_closes) {
        if (const auto found = records.m_pollById.find(closed); found != records.m_pollById.end()) {
            records.m_polls[found->second].m_closed = true;
        }
    }
}

} // namespace

VotingTally ParseVotingFile(std::string_view text, std::string_view user) {
    VotingRecords records;
    VotingReader reader(records);
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a line feed ends at the end of the text; `at` then passes the size
        // and the loop stops.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        reader.Line(text.substr(at, end - at));
        at = end + 1;
    }
    reader.Finish();
    VotingTally tally;
    Count(records, user, tally.m_messageVotes);
    tally.m_polls = std::move(records.m_polls);
    return tally;
}

std::vector<Poll> ParseVotingText(std::string_view text) {
    // With no user name, no vote is marked as the user's own.
    return ParseVotingFile(text, {}).m_polls;
}

int ReadVotingFileIn(Packet& packet, const std::string& dir) {
    packet.m_polls.clear();
    const std::string path = FindPacketFile(dir, "VOTING.DAT");
    std::vector<char> data;
    const std::size_t limit =
        std::max(MinVotingFileLimit, std::size_t(packet.m_messageCount) * VotingBytesPerMessage);
    if (path.empty() || ReadWholeFile(path, false, data, limit) != 0) {
        return 0;
    }
    LoadVotingText(packet, std::string_view(data.data(), data.size()));
    return 1;
}

void LoadVotingText(Packet& packet, std::string_view text) {
    packet.m_polls.clear();
    packet.m_messageVotes.clear();
    try {
        VotingTally tally = ParseVotingFile(text, packet.m_bbs.m_userName);
        packet.m_messageVotes = std::move(tally.m_messageVotes);
        std::vector<Poll>& polls = tally.m_polls;
        std::vector<std::int32_t> blocks;
        for (const Poll& poll : polls) {
            // Only blocks inside the packet's table are passed on; block 0 and the -1 of polls
            // without an offset are left out.
            if (poll.m_block > 0 && std::size_t(poll.m_block) < packet.m_headerBlocks.size()) {
                blocks.push_back(poll.m_block);
            }
        }
        AdmitRecords(packet, blocks);
        // The table is read after AdmitRecords, so records it has just admitted count as headers.
        // The range tests must come first, as they guard the index.
        std::erase_if(polls, [&packet](const Poll& poll) {
            return poll.m_block <= 0 || std::size_t(poll.m_block) >= packet.m_headerBlocks.size() ||
                   !packet.m_headerBlocks[std::size_t(poll.m_block)];
        });
        const auto byBlock = [](const Poll& a, const Poll& b) { return a.m_block < b.m_block; };
        // FindPoll's binary search needs this order. The sort must be stable: polls of the same
        // block stay in file order, so the one std::unique keeps is the first in the file.
        std::stable_sort(polls.begin(), polls.end(), byBlock);
        for (Poll& poll : polls) {
            poll.m_shown = PollText(poll);
        }
        // One poll for each message: the first.
        polls.erase(
            std::unique(polls.begin(), polls.end(),
                        [](const Poll& a, const Poll& b) { return a.m_block == b.m_block; }),
            polls.end());
        packet.m_polls = std::move(polls);
    } catch (const std::bad_alloc&) {
        packet.m_polls.clear(); // the polls show as they came, without their answers
        packet.m_messageVotes.clear();
    }
}

const Poll* FindPoll(const Packet& packet, const MessageHeader& header) {
    const char* at = reinterpret_cast<const char*>(&header);
    const char* image = packet.m_messages.data();
    // Only a header inside the message image has a block number; a copy held elsewhere finds no
    // poll.
    if (packet.m_polls.empty() || at < image || at >= image + packet.m_messages.size()) {
        return nullptr;
    }
    // The header at offset 3 * BlockSize is block 3, the number m_block holds.
    const auto block = std::int32_t(std::size_t(at - image) / BlockSize);
    const auto found =
        std::lower_bound(packet.m_polls.begin(), packet.m_polls.end(), block,
                         [](const Poll& poll, std::int32_t value) { return poll.m_block < value; });
    // lower_bound gives the first poll at or after the block, so the block itself must still be
    // compared.
    return found != packet.m_polls.end() && found->m_block == block ? &*found : nullptr;
}

std::string_view PollSubject(const Packet& packet, const MessageHeader& header) {
    const Poll* poll = FindPoll(packet, header);
    // The view points into packet.m_polls and is stale once the polls are loaded anew.
    return poll != nullptr ? std::string_view(poll->m_subject) : std::string_view();
}

std::string PollText(const Poll& poll) {
    // The leading line end sets the poll off from the text before it.
    std::string text(1, QwkLineEnd);
    for (const std::string& comment : poll.m_comments) {
        text += comment + QwkLineEnd;
    }
    // Room for an answer of MaxVotingValue bytes with its count and number in front; snprintf cuts
    // anything longer.
    char line[MaxVotingValue + 64];
    // The loaded string is itself the format and gets one int, so its wording must keep a matching
    // conversion.
    std::snprintf(line, sizeof line, LoadMessageString(Text::PollVotes).c_str(),
                  int(poll.m_ballots));
    text += std::string(line) + QwkLineEnd;
    for (std::size_t n = 0; n < poll.m_answers.size(); ++n) {
        const PollAnswer& answer = poll.m_answers[n];
        if (!answer.m_text.empty()) {
            // Answers are numbered from 1 on screen: PollAnswer0 "Yes" with 5 votes shows as "
            // 5   1. Yes". Empty slots are skipped without renumbering the rest.
            std::snprintf(line, sizeof line, "%6d  %2d. %s", int(answer.m_votes), int(n + 1),
                          answer.m_text.c_str());
            text += std::string(line) + QwkLineEnd;
        }
    }
    // Neither 0 (no limit) nor 1 gets a line of its own.
    if (poll.m_maxVotes > 1) {
        std::snprintf(line, sizeof line, LoadMessageString(Text::PollMaxAnswers).c_str(),
                      int(poll.m_maxVotes));
        text += std::string(line) + QwkLineEnd;
    }
    if (poll.m_closed) {
        text += LoadMessageString(Text::PollClosed) + QwkLineEnd;
    }
    return text;
}

} // namespace zor
