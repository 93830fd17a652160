/*
 * Keeps up- and down-votes, poll votes and new polls as ordinary records of the reply store.
 * VoteInPoll, VoteOnMessage and PostPoll check a request and build a text of "[vote:id]" or
 * "[poll:id]" and key lines; StoreVoteRecord then wraps it in a header and whole blocks for
 * AddReply. Reading goes back through StoredVoteOf, which parses that text again on each call, so
 * the replies conference is the only list of pending votes. Where a vote takes the place of an
 * earlier one, the new record is stored first and the old one removed after. The last two
 * functions carry stored texts to and from sections named by an offset.
 */
#include "packet/ReplyVotes.h"

#include "core/TextUtil.h"
#include "packet/HeadersFile.h"
#include "packet/MessageFile.h"
#include "packet/ReplyStore.h"
#include "platform/MessageBox.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zor {

namespace {

// The header keeps 25 characters of a subject.
constexpr std::size_t SubjectField = 25;

// A Message-ID is made of the time, this serial and the conference; a vote stored in the same
// second gets the next serial.
std::atomic<unsigned> g_voteSerial{0};

// Cuts text to N - 1 characters, so the last byte of the field stays 0.
template <std::size_t N> void SetField(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A value on one line: a line end in it would start another key.
std::string OneLine(std::string_view text) {
    std::string line(text);
    // Replaces one character by one blank, so a text made only of line ends trims to nothing;
    // CheckNewPoll and PostPoll count on that to recognise blank answers.
    std::replace_if(
        line.begin(), line.end(),
        [](char c) { return c == '\r' || c == '\n' || c == QwkLineEnd || c == '\0'; }, ' ');
    return std::string(TrimLineBlanks(line));
}

// Reads the leading digits and ignores what follows: "3 votes" gives 3. Text without a number, or
// a number too large for int, gives 0, because from_chars then leaves `number` alone.
int NumberOf(std::string_view text, int base = 10) {
    // from_chars knows no "0x": it would read the 0, stop at the x and turn "0x5" into 0.
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    int number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number, base);
    return number;
}

// The lines of a stored vote's text, without the blocks' fill.
std::vector<std::string_view> StoredLines(std::string_view text) {
    // The views point into the caller's text, which must outlive them. Empty lines are dropped, so
    // callers may take front() of a returned line unchecked.
    std::vector<std::string_view> lines;
    text = WithoutBlockFill(text);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of(std::string_view("\n\xE3", 2), at);
        // Without a further line end the search gives npos; the limit keeps an unterminated last
        // line and lets end + 1 finish the loop.
        end = std::min(end, text.size());
        const std::string_view line = TrimLineBlanks(text.substr(at, end - at));
        if (!line.empty()) {
            lines.push_back(line);
        }
        at = end + 1;
    }
    return lines;
}

// "Key: value" or "Key = value".
std::pair<std::string_view, std::string_view> SplitKey(std::string_view line) {
    // Splits at the first sign only, so "PollAnswer0: Yes = good" keeps "Yes = good" as its value.
    // A line without a key gives an empty pair, which ReadStoredVote skips.
    const auto split = line.find_first_of(":=");
    if (split == std::string_view::npos || split == 0) {
        return {};
    }
    return {TrimLineBlanks(line.substr(0, split)), TrimLineBlanks(line.substr(split + 1))};
}

// Unknown keys, Sender and WhenWritten among them, are ignored, and a repeated key overwrites the
// earlier value. The kind must be set before the call, since an Upvote or Downvote line changes
// it.
void ReadKey(StoredVote& vote, std::string_view key, std::string_view value) {
    // The answer's index counted from 0, so "PollAnswer2" gives 2; -1 for other keys and for a
    // bare "PollAnswer".
    const auto answer = [&key] {
        constexpr std::string_view prefix = "PollAnswer";
        return key.size() > prefix.size() && StartsWithNoCase(key, prefix)
                   ? NumberOf(key.substr(prefix.size()))
                   : -1;
    }();
    if (EqualsNoCase(key, "In-Reply-To")) {
        vote.m_replyTo = value;
    } else if (EqualsNoCase(key, "Conference")) {
        vote.m_conference = static_cast<std::uint16_t>(NumberOf(value));
    } else if (EqualsNoCase(key, "Votes")) {
        // Keeps 16 bits, one for each answer: "0x12345" becomes 0x2345.
        vote.m_mask = static_cast<std::uint32_t>(NumberOf(value, 16)) & 0xFFFFu;
    } else if (EqualsNoCase(key, "Upvote") && EqualsNoCase(value, "true")) {
        vote.m_kind = VoteKind::UpVote;
    } else if (EqualsNoCase(key, "Downvote") && EqualsNoCase(value, "true")) {
        vote.m_kind = VoteKind::DownVote;
    } else if (EqualsNoCase(key, "Subject")) {
        vote.m_subject = value;
    } else if (EqualsNoCase(key, "MaxVotes")) {
        vote.m_maxVotes = NumberOf(value);
    } else if (EqualsNoCase(key, "Results")) {
        vote.m_results = NumberOf(value);
    } else if (answer >= 0 && answer < MaxPollAnswers) {
        // Answers may come in any order: PollAnswer2 read first makes three entries, the first two
        // empty until their lines come. max() keeps a lower index from shrinking the list, and the
        // range test above keeps a number in the text from growing it without limit.
        vote.m_answers.resize(std::max(vote.m_answers.size(), std::size_t(answer) + 1));
        vote.m_answers[std::size_t(answer)] = value;
    }
}

// Makes no range check: m_conferences must already reach RepliesConference.
const Conference& RepliesOf(const Packet& packet) {
    return packet.m_conferences[RepliesConference];
}

bool IsMessageVote(VoteKind kind) {
    return kind == VoteKind::UpVote || kind == VoteKind::DownVote;
}

// The position in the replies conference of the stored vote on `target`, an up- or down-vote
// (`messageVote`) or a vote in a poll; -1 when there is none.
std::int32_t StoredVotePosition(const Packet& packet, std::string_view target, bool messageVote) {
    // An empty target would match a vote whose text has no In-Reply-To line.
    if (packet.m_conferences.size() <= std::size_t(RepliesConference) || target.empty()) {
        return -1;
    }
    const auto count = std::int32_t(RepliesOf(packet).m_index.size());
    for (std::int32_t position = 0; position < count; ++position) {
        const MessageHeader* header = nullptr;
        if (GetHeader(packet, RepliesConference, position, header) != 0) {
            continue;
        }
        const StoredVote vote = StoredVoteOf(packet, *header);
        // Up- and down-votes count as one family, so an up-vote finds the down-vote it is to
        // replace. A poll vote on the same Message-ID is kept apart from them.
        const bool family =
            messageVote ? IsMessageVote(vote.m_kind) : vote.m_kind == VoteKind::PollVote;
        if (family && vote.m_replyTo == target) {
            return position;
        }
    }
    return -1;
}

// Ordinary replies yield an empty id from StoredVoteOf and so do not match a real one.
bool IdStored(const Packet& packet, std::string_view id) {
    const auto count = std::int32_t(RepliesOf(packet).m_index.size());
    for (std::int32_t position = 0; position < count; ++position) {
        const MessageHeader* header = nullptr;
        if (GetHeader(packet, RepliesConference, position, header) == 0 &&
            StoredVoteOf(packet, *header).m_id == id) {
            return true;
        }
    }
    return false;
}

// A Message-ID never given before: <time.serial.conference@bbsid>.
std::string NewMessageId(const Packet& packet, std::uint16_t conference) {
    // The serial starts again at 1 with the program, so an id kept from an earlier run could come
    // up again; the store is searched for that. Each try takes a new serial, which makes the loop
    // end.
    for (;;) {
        const std::string id = "<" + std::to_string(std::time(nullptr)) + "." +
                               std::to_string(++g_voteSerial) + "." + std::to_string(conference) +
                               "@" + packet.m_bbs.m_bbsId + ">";
        if (!IdStored(packet, id)) {
            return id;
        }
    }
}

// "20270104213000+0100": the form the board's own VOTING.DAT gives WhenWritten.
std::string WhenWrittenNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Gives 14 digits of local time and %z, the offset from UTC without a colon.
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S%z", &local);
    return text;
}

// What a vote is about.
struct VoteTarget {
    // Left empty by PostPoll: only StoreVote writes it, as In-Reply-To.
    std::string m_id; // the Message-ID of the poll or message
    std::uint16_t m_conference = 0;
    std::string m_to;      // its author
    std::string m_subject; // its subject
};

// The lines every section carries after its name.
std::string CommonLines(const Packet& packet, std::uint16_t conference) {
    const char end = QwkLineEnd;
    // The user name goes through OneLine, so it cannot add a key of its own. Of these lines
    // ReadKey takes back only Conference.
    return "Sender: " + OneLine(packet.m_bbs.m_userName) + end +
           "WhenWritten: " + WhenWrittenNow() + end + "Conference: " + std::to_string(conference) +
           end;
}

// Stores a vote record: header, then the section text; `replaced` (a position of the replies
// conference, or -1) goes once it is stored.
int StoreVoteRecord(Packet& packet, const VoteTarget& target, std::string_view prefix,
                    std::string text, std::int32_t replaced) {
    // One block for the header and at least one for the text. 200 characters give (128 + 200 +
    // 128) / 128 = 3 blocks, 384 bytes, the last 56 of them blanks; exactly 128 characters also
    // give 3, the last block being all blanks.
    const std::size_t blocks = (BlockSize + text.size() + BlockSize) / BlockSize;
    std::string record(BlockSize, '\0');
    record += text;
    record.resize(blocks * BlockSize, ' ');
    // Refers into the buffer of `record`, so the record must have its final size before this and
    // must not grow after it.
    auto& header = *reinterpret_cast<MessageHeader*>(record.data());
    header.m_status = VoteStatus;
    SetField(header.m_number, std::to_string(target.m_conference));
    const std::tm now = LocalNow();
    SetField(header.m_date, QwkDate(now));
    SetField(header.m_time, QwkTime(now));
    SetField(header.m_to, target.m_to);
    SetField(header.m_from, packet.m_bbs.m_userName);
    // The prefix counts towards the 25 characters: "Down-vote: " takes 11 and leaves 14 for the
    // subject.
    SetField(header.m_subject, (std::string(prefix) + target.m_subject).substr(0, SubjectField));
    SetField(header.m_reference, "0");
    SetField(header.m_blocks, std::to_string(blocks));
    header.SetConferenceNumber(target.m_conference);
    // Only a negative result is a failure: with ReplyNotRecoverable the vote is in the store, and
    // the one it replaces must still go.
    if (AddReply(packet, std::span<const char>(record.data(), record.size())) < 0) {
        return -1;
    }
    // Comes after AddReply, so a failed store leaves the earlier vote in place. `replaced` was
    // found before the store grew, which relies on AddReply keeping the positions of earlier
    // replies.
    if (replaced >= 0) {
        KillReplyAt(packet, replaced);
    }
    return 0;
}

// `mask` is written only for a poll vote; VoteOnMessage passes 0.
int StoreVote(Packet& packet, const VoteTarget& target, VoteKind kind, std::uint32_t mask) {
    const char end = QwkLineEnd;
    const std::string id = NewMessageId(packet, target.m_conference);
    std::string text = "[vote:" + id + "]" + end + "In-Reply-To: " + OneLine(target.m_id) + end +
                       CommonLines(packet, target.m_conference);
    char votes[32];
    // Bit n stands for answer n + 1: the first and third answers make mask 5, written "Votes =
    // 0x5", which ReadKey reads back as hexadecimal.
    std::snprintf(votes, sizeof votes, "Votes = 0x%x", unsigned(mask));
    text += kind == VoteKind::PollVote ? std::string(votes)
            : kind == VoteKind::UpVote ? std::string("Upvote = true")
                                       : std::string("Downvote = true");
    text += end;
    const std::string_view prefix = kind == VoteKind::PollVote ? "Vote: "
                                    : kind == VoteKind::UpVote ? "Up-vote: "
                                                               : "Down-vote: ";
    // Searched before the new record is stored, so the position found can only be that of an
    // earlier vote on the same target.
    return StoreVoteRecord(packet, target, prefix, std::move(text),
                           StoredVotePosition(packet, target.m_id, IsMessageVote(kind)));
}

// The message of the image at `block`, or nullptr.
const MessageHeader* ImageHeader(const Packet& packet, std::int32_t block) {
    // A block counts as a message only where m_headerBlocks marks it; otherwise body text would be
    // read as a header. Block 3 is byte 384 of the image.
    if (block <= 0 || std::size_t(block) >= packet.m_headerBlocks.size() ||
        !packet.m_headerBlocks[std::size_t(block)]) {
        return nullptr;
    }
    return reinterpret_cast<const MessageHeader*>(packet.m_messages.data() +
                                                  std::size_t(block) * BlockSize);
}

bool Refuse(const Packet& packet, Text text, int number = 0) {
    ShowMessage(packet.m_owner, text, WarningStyle, number);
    return false;
}

// The subject after the "Vote: " a stored vote's subject begins with.
std::string_view WithoutVotePrefix(std::string_view subject) {
    // Cuts at the first ": " only, so "Up-vote: Re: Hello" gives "Re: Hello", and a vote changed
    // several times does not pile up prefixes.
    const auto colon = subject.find(": ");
    return colon == std::string_view::npos ? subject : subject.substr(colon + 2);
}

// The answers of `mask`: their texts where the poll is known, else their numbers.
std::string PickedAnswers(const Poll* poll, std::uint32_t mask) {
    std::string picked;
    for (std::size_t n = 0; n < std::size_t(MaxPollAnswers); ++n) {
        if ((mask >> n & 1u) == 0) {
            continue;
        }
        // Decided for each answer, so one empty text falls back to its number while the others
        // keep theirs. Mask 5 without a poll gives "1, 3".
        const bool known =
            poll != nullptr && n < poll->m_answers.size() && !poll->m_answers[n].m_text.empty();
        picked += (picked.empty() ? "" : ", ") +
                  (known ? poll->m_answers[n].m_text : std::to_string(n + 1));
    }
    return picked;
}

std::string YouVotedLine(const std::string& what) {
    std::string line = LoadMessageString(Text::YouVoted);
    // The loaded text must contain "%s": without it find gives npos and replace throws. `what`
    // goes in whole, whatever its length, and a percent sign in it has no effect.
    line.replace(line.find("%s"), 2, what);
    return line + QwkLineEnd;
}

} // namespace

bool IsVoteRecord(const MessageHeader& header) {
    return header.m_status == VoteStatus;
}

// Text that is no vote or poll section gives a vote with its default kind, which callers take as
// "not a vote".
StoredVote ReadStoredVote(std::string_view text) {
    StoredVote vote;
    const std::vector<std::string_view> lines = StoredLines(text);
    if (lines.empty() || lines.front().size() < 3 || lines.front().front() != '[' ||
        lines.front().back() != ']') {
        return vote;
    }
    const std::string_view name = lines.front().substr(1, lines.front().size() - 2);
    const auto colon = name.find(':');
    // Refuses "[vote:]", which has no id. The first colon splits, so an id may hold further
    // colons.
    if (colon == std::string_view::npos || colon + 1 == name.size()) {
        return vote;
    }
    const std::string_view kind = name.substr(0, colon);
    // Set before the kind is tested, so a section of another kind still returns its id.
    vote.m_id = name.substr(colon + 1);
    const bool poll = EqualsNoCase(kind, "poll");
    if (!poll && !EqualsNoCase(kind, "vote")) {
        return vote;
    }
    // A "vote" section counts as a poll vote until ReadKey meets "Upvote = true" or "Downvote =
    // true".
    vote.m_kind = poll ? VoteKind::NewPoll : VoteKind::PollVote;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto [key, value] = SplitKey(lines[i]);
        if (!key.empty()) {
            ReadKey(vote, key, value);
        }
    }
    return vote;
}

StoredVote StoredVoteOf(const Packet& packet, const MessageHeader& header) {
    // MessageTextIn is given m_replies, so a header lying in the received messages must not get
    // that far, even if its status is VoteStatus.
    if (!IsVoteRecord(header) || !InReplyStore(packet, &header)) {
        return {};
    }
    return ReadStoredVote(MessageTextIn(packet.m_replies, header));
}

// The order decides which reason the user sees: a closed poll is reported even when no answer was
// picked.
std::optional<Text> CheckPollVote(const Poll& poll, std::uint32_t mask) {
    if (poll.m_closed) {
        return Text::VotePollClosed;
    }
    if (mask == 0) {
        return Text::VoteNoAnswer;
    }
    // A limit of 0 or less means no limit. Mask 0xB has three bits set and is refused when
    // m_maxVotes is 2.
    if (poll.m_maxVotes > 0 && std::popcount(mask) > poll.m_maxVotes) {
        return Text::VoteTooManyAnswers;
    }
    return std::nullopt;
}

std::optional<Text> CheckNewPoll(const NewPoll& poll) {
    // Counts answers by the same OneLine test with which PostPoll skips blank ones, so a poll that
    // passes is written with at least two answers.
    const auto given = std::count_if(poll.m_answers.begin(), poll.m_answers.end(),
                                     [](const std::string& a) { return !OneLine(a).empty(); });
    if (OneLine(poll.m_question).empty() || given < 2 || given > MaxPollAnswers) {
        return Text::PollNeedsAnswers;
    }
    if (poll.m_conference < FirstPacketConference) {
        return Text::ConferenceMissing;
    }
    return std::nullopt;
}

bool PacketTakesPolls(const Packet& packet) {
    return packet.m_longHeaders.m_present || !packet.m_polls.empty() ||
           !packet.m_messageVotes.empty();
}

int VoteInPoll(Packet& packet, const Poll& poll, std::uint32_t mask) {
    const MessageHeader* message = ImageHeader(packet, poll.m_block);
    if (message == nullptr) {
        return -1;
    }
    if (const std::optional<Text> reason = CheckPollVote(poll, mask)) {
        Refuse(packet, *reason, poll.m_maxVotes);
        return -1;
    }
    // m_ownVote is the vote that came with the poll and cannot be changed. A vote still waiting in
    // the reply store is no obstacle: StoreVote replaces it.
    if (poll.m_ownVote != 0) {
        Refuse(packet, Text::VotedAlready);
        return -1;
    }
    const LongFields fields = GetLongFields(packet, *message);
    const VoteTarget target{poll.m_id, message->ConferenceNumber(), fields.m_from,
                            poll.m_subject.empty() ? fields.m_subject : poll.m_subject};
    return StoreVote(packet, target, VoteKind::PollVote, mask);
}

int VoteOnMessage(Packet& packet, const MessageHeader& message, bool up) {
    const VoteKind kind = up ? VoteKind::UpVote : VoteKind::DownVote;
    // The reader may stand on a stored vote itself; voting there changes it. The target is rebuilt
    // as copies from that record, because storing alters the reply store in which `message` lies.
    if (const StoredVote stored = StoredVoteOf(packet, message); IsMessageVote(stored.m_kind)) {
        const VoteTarget target{stored.m_replyTo, stored.m_conference,
                                std::string(FieldText(message.m_to)),
                                std::string(WithoutVotePrefix(FieldText(message.m_subject)))};
        return StoreVote(packet, target, kind, 0);
    }
    const LongHeader* fields = FindLongHeader(packet, message);
    // The user's own replies, and messages without a Message-ID for In-Reply-To to name, cannot be
    // voted on.
    if (InReplyStore(packet, &message) || fields == nullptr || fields->m_messageId.empty()) {
        Refuse(packet, Text::VoteNoMessageId);
        return -1;
    }
    const std::string id(fields->m_messageId);
    if (const auto found = packet.m_messageVotes.find(id);
        found != packet.m_messageVotes.end() && found->second.m_own != 0) {
        Refuse(packet, Text::VotedAlready);
        return -1;
    }
    const LongFields shown = GetLongFields(packet, message);
    return StoreVote(packet, {id, message.ConferenceNumber(), shown.m_from, shown.m_subject}, kind,
                     0);
}

// `edited` is the stored poll to replace. When it is null or not in the reply store, the new poll
// is simply added.
int PostPoll(Packet& packet, const NewPoll& poll, const MessageHeader* edited) {
    std::uint16_t number = 0;
    if (const std::optional<Text> reason = CheckNewPoll(poll)) {
        Refuse(packet, *reason);
        return -1;
    }
    if (GetConferenceNumber(packet, poll.m_conference, number) != 0) {
        return -1;
    }
    const char end = QwkLineEnd;
    std::string text = "[poll:" + NewMessageId(packet, number) + "]" + end +
                       "Subject: " + OneLine(poll.m_question) + end + CommonLines(packet, number);
    std::int32_t answers = 0;
    for (const std::string& answer : poll.m_answers) {
        if (!OneLine(answer).empty()) {
            // Only answers with text advance the number, so "Yes", "", "No" become PollAnswer0 and
            // PollAnswer1 without a gap.
            text += "PollAnswer" + std::to_string(answers++) + ": " + OneLine(answer) + end;
        }
    }
    // std::clamp needs its upper bound not below the lower one; CheckNewPoll made sure of at least
    // two answers. With three answers a limit of 9 becomes 3, and 0 becomes 1.
    text += "MaxVotes = " + std::to_string(std::clamp(poll.m_maxVotes, 1, answers)) + end;
    text += "Results = " + std::to_string(std::clamp(poll.m_results, 0, 3)) + end;
    std::int32_t replaced = -1;
    if (edited != nullptr && InReplyStore(packet, edited)) {
        const auto& index = RepliesOf(packet).m_index;
        // The index holds block numbers, so the header's byte offset is turned into one: 640 / 128
        // = 5. This is done before storing, while `edited` still points into the current
        // m_replies.
        const auto block = std::int32_t(
            (reinterpret_cast<const char*>(edited) - packet.m_replies.data()) / BlockSize);
        const auto at = std::find(index.begin(), index.end(), block);
        replaced = at == index.end() ? -1 : std::int32_t(at - index.begin());
    }
    return StoreVoteRecord(packet, {{}, number, "All", OneLine(poll.m_question)},
                           "Poll: ", std::move(text), replaced);
}

// The pointer leads into m_polls and holds only while that list is unchanged.
const Poll* FindPollById(const Packet& packet, std::string_view id) {
    const auto found = std::find_if(packet.m_polls.begin(), packet.m_polls.end(),
                                    [id](const Poll& poll) { return poll.m_id == id; });
    return found != packet.m_polls.end() ? &*found : nullptr;
}

// A vote waiting in the replies conference goes before the one that came with the poll; 0 means
// neither exists.
std::uint32_t OwnPollVote(const Packet& packet, const Poll& poll) {
    const std::int32_t position = StoredVotePosition(packet, poll.m_id, false);
    const MessageHeader* header = nullptr;
    if (position >= 0 && GetHeader(packet, RepliesConference, position, header) == 0) {
        return StoredVoteOf(packet, *header).m_mask;
    }
    return poll.m_ownVote;
}

std::string ShownPollText(const Packet& packet, const Poll& poll) {
    const std::uint32_t mask = OwnPollVote(packet, poll);
    return mask == 0 ? poll.m_shown : poll.m_shown + YouVotedLine(PickedAnswers(&poll, mask));
}

std::string StoredVoteSummary(const Packet& packet, const MessageHeader& header) {
    const StoredVote vote = StoredVoteOf(packet, header);
    std::string text(1, QwkLineEnd);
    switch (vote.m_kind) {
    case VoteKind::PollVote:
        // When the packet does not hold the poll, FindPollById gives nullptr and the answers
        // appear as numbers.
        return text +
               YouVotedLine(PickedAnswers(FindPollById(packet, vote.m_replyTo), vote.m_mask));
    case VoteKind::UpVote:
    case VoteKind::DownVote:
        return text + YouVotedLine(vote.m_kind == VoteKind::UpVote ? "up" : "down");
    case VoteKind::NewPoll:
        for (std::size_t n = 0; n < vote.m_answers.size(); ++n) {
            // Shown from 1, although the stored keys count from 0.
            text += "  " + std::to_string(n + 1) + ". " + vote.m_answers[n] + QwkLineEnd;
        }
        if (vote.m_maxVotes > 1) {
            char line[128];
            std::snprintf(line, sizeof line, LoadMessageString(Text::PollMaxAnswers).c_str(),
                          int(vote.m_maxVotes));
            text += std::string(line) + QwkLineEnd;
        }
        return text;
    case VoteKind::None:
        break;
    }
    return {};
}

std::string MessageVotesText(const Packet& packet, const MessageHeader& header) {
    const LongHeader* fields = FindLongHeader(packet, header);
    if (fields == nullptr || fields->m_messageId.empty() || InReplyStore(packet, &header)) {
        return {};
    }
    const std::string id(fields->m_messageId);
    const auto found = packet.m_messageVotes.find(id);
    // A copy, so that laying the stored vote over it leaves the packet's own data as it was.
    MessageVotes votes = found != packet.m_messageVotes.end() ? found->second : MessageVotes{};
    const std::int32_t position = StoredVotePosition(packet, id, true);
    const MessageHeader* stored = nullptr;
    if (position >= 0 && GetHeader(packet, RepliesConference, position, stored) == 0) {
        // Changes only the user's own mark; the up and down totals stay as the packet gave them,
        // without the waiting vote.
        votes.m_own = StoredVoteOf(packet, *stored).m_kind == VoteKind::UpVote ? +1 : -1;
    }
    // A message without votes in the packet still gets a line, with both totals 0, once the user
    // has a vote waiting for it.
    if (found == packet.m_messageVotes.end() && votes.m_own == 0) {
        return {};
    }
    char text[128];
    std::snprintf(text, sizeof text, LoadMessageString(Text::MessageVotes).c_str(), int(votes.m_up),
                  int(votes.m_down));
    std::string shown = text;
    if (votes.m_own != 0) {
        shown += LoadMessageString(votes.m_own > 0 ? Text::YouVotedUp : Text::YouVotedDown);
    }
    return shown;
}

// Puts a section with nothing but the offset as its name before the stored text: offset 384 gives
// "[180]". Text that does not begin with a section name gives an empty string.
std::string BoardVotingSections(std::size_t offset, std::string_view storedText) {
    const std::vector<std::string_view> lines = StoredLines(storedText);
    if (lines.empty() || lines.front().front() != '[') {
        return {};
    }
    char name[32];
    std::snprintf(name, sizeof name, "[%zx]\r\n", offset);
    std::string out = name;
    for (const std::string_view line : lines) {
        out.append(line) += "\r\n";
    }
    return out;
}

// Reverses BoardVotingSections: "[180]" followed by "[vote:id]" and its lines gives the entry 384,
// holding the text from "[vote:id]" on with QwkLineEnd as line end.
StoredVoteTexts ReadStoredVoteTexts(std::string_view voting) {
    StoredVoteTexts texts;
    std::optional<std::size_t> named; // the offset the section before named
    std::string* text = nullptr;      // the section of interest being read
    for (std::size_t at = 0; at < voting.size();) {
        const std::size_t end = std::min(voting.find('\n', at), voting.size());
        const std::string_view line = TrimLineBlanks(voting.substr(at, end - at));
        at = end + 1;
        if (line.size() < 2 || line.front() != '[' || line.back() != ']') {
            // Lines are dropped while no section of interest is open, so the contents of other
            // sections leave no trace.
            if (text != nullptr && !line.empty()) {
                text->append(line) += QwkLineEnd;
            }
            continue;
        }
        const std::string_view name = line.substr(1, line.size() - 2);
        std::size_t offset = 0;
        const auto [stop, error] =
            std::from_chars(name.data(), name.data() + name.size(), offset, 16);
        text = nullptr;
        // The whole name must be a hexadecimal number; a name such as "beef:1" begins like one but
        // stops at the colon.
        if (error == std::errc{} && stop == name.data() + name.size()) {
            named = offset;
            continue;
        }
        // The section right after the empty offset section is the one of interest.
        if (named && texts.try_emplace(*named).second) {
            // try_emplace succeeds only for a new offset, so when an offset comes twice the first
            // section stays and the later one is skipped with its lines.
            text = &texts[*named];
            text->append(line) += QwkLineEnd;
        }
        // An offset serves one section only; a further section without an offset of its own is
        // ignored.
        named.reset();
    }
    return texts;
}

} // namespace zor
