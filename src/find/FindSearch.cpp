/*
 * Finds the messages that match a pattern and runs that work on a separate thread.
 * TakeSearchSource copies the indexes and replies, SearchPacket walks them, and MessageMatches
 * tries the header fields before the costlier body text. FindSearch shares a State with its
 * thread: the stop flag goes in, and the hits and the finished flag come out under the mutex. Stop
 * and TakeResults both wait for that finished flag, then drop the state.
 */
#include "find/FindSearch.h"

#include "find/MatchText.h"
#include "packet/BodyKludges.h"
#include "packet/ColourCodes.h"
#include "packet/HeadersFile.h"
#include "packet/ShownText.h"
#include "packet/TextEncoding.h"
#include "packet/VotingFile.h"
#include "platform/Threads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string_view>

namespace zor {

namespace {

constexpr unsigned kStackSize = 8192;
// How many messages ahead of the one matched the search asks for memory.
constexpr std::size_t kReadAhead = 4;

// The text of a header of the source, within the memory holding it.
std::string_view TextOf(const SearchSource& source, int conference, const MessageHeader& header) {
    return conference == RepliesConference ? MessageTextIn(source.m_replies, header)
                                           : GetMessageText(*source.m_packet, header);
}

// Whether the message text, as shown in code page 437 (without colour codes, a UTF-8 body
// converted), holds the pattern. Most bodies are plain text that the pattern may be matched on
// as stored, so only the others are decoded.
bool TextMatches(const SearchSource& source, int conference, const MessageHeader& header,
                 std::string_view body, const FindPattern& pattern) {
    // The kludges are read once: they give where the text starts and its CHRS mark.
    const LongHeader* fields =
        conference != RepliesConference ? FindLongHeader(*source.m_packet, header) : nullptr;
    const bool marked = fields != nullptr && fields->m_utf8;
    const BodyKludges kludges = ReadBodyKludges(body, marked);
    // Either the long header or the body's own mark makes a text UTF-8; a reply is never treated
    // as such here.
    const bool utf8 = conference != RepliesConference && (marked || kludges.m_utf8);
    const std::string_view text = body.substr(kludges.m_textStart);
    std::size_t position = 0;
    // A UTF-8 body is tried as stored only if the pattern allows it; otherwise it goes straight to
    // the decoded match below.
    if (!utf8 || pattern.MatchesUtf8AsCp437()) {
        if (pattern.Match(text, position)) {
            // No code up to the byte after the hit: the shown text holds the same hit, so the
            // rest of a long body need not be looked at.
            if (!HasColourCodes(text, position + pattern.Length() + 1)) {
                return true;
            }
        } else if (!HasColourCodes(text)) {
            return false;
        }
    }
    if (utf8) {
        return pattern.Match(ShownTextCp437(text, true), position);
    }
    std::string storage;
    return pattern.Match(StripColourCodes(text, storage), position);
}

// Asks for the header's two cache lines and the start of its text.
void ReadAhead(const MessageHeader* header) {
    if (header != nullptr) {
        const char* at = reinterpret_cast<const char*>(header);
        for (std::size_t line = 0; line < 3 * 64; line += 64) {
            // A prefetch is only a hint and does not fault, so reaching past the end of a short
            // last message does no harm.
            __builtin_prefetch(at + line);
        }
    }
}

bool MessageMatches(const SearchSource& source, int conference, const MessageHeader& header,
                    unsigned fields, const FindPattern& pattern) {
    // The body is needed even for a search of the header fields alone, because LongFieldsOf takes
    // it as a source too.
    const std::string_view body = TextOf(source, conference, header);
    if ((fields & (FindFlag::To | FindFlag::From | FindFlag::Subject)) != 0) {
        const LongHeader* file =
            conference == RepliesConference ? nullptr : FindLongHeader(*source.m_packet, header);
        const LongFields shown =
            LongFieldsOf(file, header, body, PollSubject(*source.m_packet, header));
        std::size_t position = 0;
        if (((fields & FindFlag::To) != 0 && pattern.Match(shown.m_to, position)) ||
            ((fields & FindFlag::From) != 0 && pattern.Match(shown.m_from, position)) ||
            ((fields & FindFlag::Subject) != 0 && pattern.Match(shown.m_subject, position))) {
            return true;
        }
    }
    return (fields & FindFlag::Message) != 0 &&
           TextMatches(source, conference, header, body, pattern);
}

} // namespace

// Copies the index of every conference, even for a search of one, so that a conference number
// indexes m_indexes directly. The packet itself is only pointed to and must stay open until the
// search ends.
SearchSource TakeSearchSource(const Packet& packet) {
    SearchSource source;
    source.m_packet = &packet;
    for (const Conference& conference : packet.m_conferences) {
        source.m_indexes.push_back(conference.m_index);
    }
    source.m_replies = packet.m_replies;
    return source;
}

std::vector<FoundMessage> SearchPacket(const SearchSource& source, const FindCriteria& criteria,
                                       int currentConference, const std::atomic<bool>& stop,
                                       const FindProgress& progress) {
    std::vector<FoundMessage> found;
    if (source.m_packet == nullptr) {
        return found;
    }
    unsigned fields = criteria.m_flags & FindFlag::Fields;
    if ((fields & FindFlag::Any) != 0) {
        // Any is spelled out as the four real fields, so the matching functions need not know it.
        fields = FindFlag::To | FindFlag::From | FindFlag::Subject | FindFlag::Message;
    }
    const FindPattern pattern(criteria.m_text, criteria.m_flags);
    const bool all = (criteria.m_flags & FindFlag::AllConferences) != 0;
    const int first = all ? 0 : currentConference;
    // With five conferences, a full search runs from 0 to 4 and a search of conference 2 from 2 to
    // 2. A current conference of -1 gives first 0 after the clamp but last -1, and 7 gives first 7
    // but last 4, so neither visits a message.
    const int last = all ? int(source.m_indexes.size()) - 1
                         : std::min(currentConference, int(source.m_indexes.size()) - 1);
    for (int conference = std::max(first, 0); conference <= last; ++conference) {
        const std::vector<std::int32_t>& index = source.m_indexes[std::size_t(conference)];
        for (std::size_t position = 0; position < index.size(); ++position) {
            // Relaxed order is enough: the flag carries no other data, and the hits are handed
            // over under the mutex.
            if (stop.load(std::memory_order_relaxed)) {
                return found;
            }
            // The next messages are read ahead: a search waits on memory, not on the matching.
            if (position + kReadAhead < index.size()) {
                ReadAhead(HeaderAtBlock(*source.m_packet, source.m_replies, conference,
                                        index[position + kReadAhead]));
            }
            const MessageHeader* header =
                HeaderAtBlock(*source.m_packet, source.m_replies, conference, index[position]);
            if (header && MessageMatches(source, conference, *header, fields, pattern)) {
                found.push_back({conference, std::int32_t(position)});
                if (progress) {
                    progress(std::int32_t(found.size()));
                }
            }
        }
    }
    return found;
}

// Held by both the window thread and the search thread through a shared_ptr, so the mutex and
// condition outlive whichever lets go first. The mutex guards `finished` and `results`; `stop` is
// atomic and needs no lock.
struct FindSearch::State {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::vector<FoundMessage> results;
};

int FindSearch::Start(const FindCriteria& criteria, int currentConference,
                      std::function<void(int, std::int32_t)> progress,
                      std::function<void(int)> done) {
    Stop();
    // The number is used up even if the thread cannot start: after search 3, a failed start takes
    // 4 and the next search is 5.
    const int serial = ++m_serial;
    auto state = std::make_shared<State>();
    // The copy is made on the calling thread, before the search thread exists, so sorting cannot
    // change an index while it is being copied.
    auto source = std::make_shared<const SearchSource>(TakeSearchSource(*criteria.m_packet));
    const int thread = StartThread(
        [state, source, criteria, currentConference, serial, progress = std::move(progress),
         done = std::move(done)] {
            std::vector<FoundMessage> hits =
                SearchPacket(*source, criteria, currentConference, state->stop,
                             [&](std::int32_t count) { progress(serial, count); });
            {
                const std::lock_guard lock(state->mutex);
                state->results = std::move(hits);
            }
            // Called after the results are stored and without the mutex held. The callback must
            // not call Stop or TakeResults for this search: both would wait for `finished`, which
            // is set only after it returns.
            done(serial);
            const std::lock_guard lock(state->mutex);
            // Set last, so once a waiting Stop returns, no progress or done callback of that
            // search can still run.
            state->finished = true;
            state->ended.notify_all();
        },
        kStackSize);
    if (thread == -1) {
        return -1;
    }
    m_state = std::move(state);
    return serial;
}

void FindSearch::Stop() {
    if (!m_state) {
        return;
    }
    // The flag is read once per message, so the wait below lasts at most for the message in hand
    // and the callbacks.
    m_state->stop = true;
    std::unique_lock lock(m_state->mutex);
    m_state->ended.wait(lock, [this] { return m_state->finished; });
    lock.unlock();
    m_state.reset();
}

bool FindSearch::Running() const {
    if (!m_state) {
        return false;
    }
    const std::lock_guard lock(m_state->mutex);
    return !m_state->finished;
}

// May wait briefly, as `done` runs shortly before `finished` is set. The hits are moved out and
// the state dropped, so a second call with the same serial returns nothing.
std::vector<FoundMessage> FindSearch::TakeResults(int serial) {
    if (!m_state || serial != m_serial) {
        return {};
    }
    std::unique_lock lock(m_state->mutex);
    m_state->ended.wait(lock, [this] { return m_state->finished; });
    std::vector<FoundMessage> results = std::move(m_state->results);
    lock.unlock();
    m_state.reset();
    return results;
}

} // namespace zor
