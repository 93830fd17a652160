#include "reading/MessageOrder.h"

#include "core/StatusText.h"
#include "core/TextUtil.h"
#include "packet/HeadersFile.h"
#include "reading/MessageThreads.h"
#include "reading/ReferenceChains.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zor {

namespace {

std::atomic<ToneHook> g_toneHook{nullptr};

constexpr std::size_t SubjectLength = 25;

// An index entry that addresses no header sorts and compares as an empty one, so it is kept
// in the list rather than lost.
const MessageHeader& HeaderAt(const Packet& packet, int conference, std::int32_t position) {
    static const MessageHeader empty{};
    const MessageHeader* header = nullptr;
    return GetHeader(packet, conference, position, header) == 0 && header ? *header : empty;
}

struct ThreadIds {
    std::string_view m_messageId;
    std::string_view m_inReplyTo;
};

ThreadIds MessageIdsOf(const Packet& packet, const MessageHeader& header) {
    const LongHeader* fields = FindLongHeader(packet, header);
    return fields ? ThreadIds{fields->m_messageId, fields->m_inReplyTo} : ThreadIds{};
}

std::string_view NormalizedSubject(const MessageHeader& header) {
    return SkipReplyPrefix(
        std::string_view(header.m_subject, strnlen(header.m_subject, SubjectLength)));
}

unsigned char LowerAscii(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, LowerAscii, LowerAscii);
}

// What the comparisons need of one index entry, copied out of its header once: the headers
// lie scattered over the message image, and reaching them on every comparison is mostly
// cache misses.
struct SortItem {
    char m_key[26];        // from, to or the normalized subject: lower case, zero-padded
    std::uint8_t m_length; // of the subject
    char m_date[15];       // date (9 bytes) then time (6 bytes), lower case and zero-padded
    std::int32_t m_block;
    std::int32_t m_number;
    std::int32_t m_reference;
    std::int32_t m_rank;    // of the subject among the conference's subjects
    std::int32_t m_chainUp; // how many places back its reference chain's parent stands; 0: none

    std::string_view Subject() const { return {m_key, m_length}; }
};

enum class MainKey { From, To, Subject, Date, Number };

// Letter case folded now, so that comparing is a plain byte comparison.
void CopyLower(char* target, const char* field, std::size_t size) {
    for (std::size_t i = 0; i < size && field[i] != 0; ++i) {
        target[i] = static_cast<char>(LowerAscii(field[i]));
    }
}

SortItem MakeItem(const MessageHeader& header, std::int32_t block, MainKey key) {
    SortItem item{};
    if (key == MainKey::From || key == MainKey::To) {
        CopyLower(item.m_key, key == MainKey::From ? header.m_from : header.m_to,
                  sizeof header.m_from);
    } else if (key == MainKey::Subject) {
        // The subject comparison ignores letter case too.
        const std::string_view subject = NormalizedSubject(header);
        CopyLower(item.m_key, subject.data(), subject.size());
        item.m_length = static_cast<std::uint8_t>(subject.size());
    }
    CopyLower(item.m_date, header.m_date, sizeof header.m_date);
    CopyLower(item.m_date + sizeof header.m_date, header.m_time, sizeof header.m_time);
    item.m_block = block;
    item.m_number = ParseDecimalField(header.m_number);
    item.m_reference = ParseDecimalField(header.m_reference);
    return item;
}

int CompareText(const SortItem& a, const SortItem& b) {
    return std::memcmp(a.m_key, b.m_key, sizeof a.m_key);
}

// The stored MM-DD-YY texts, so month first, then day, then year.
int CompareDate(const SortItem& a, const SortItem& b) {
    return std::memcmp(a.m_date, b.m_date, sizeof a.m_date);
}

// Stable. One instance per comparison, so that it is inlined.
template <int (*Compare)(const SortItem&, const SortItem&)> void SortBy(std::span<SortItem> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const SortItem& a, const SortItem& b) { return Compare(a, b) < 0; });
}

// Positions of `items` in stable order of a number field: (number, position) pairs are
// sorted, 8 bytes each instead of whole items.
template <std::int32_t SortItem::*Key>
std::vector<std::uint32_t> StableOrder(std::span<const SortItem> items) {
    std::vector<std::uint64_t> keys(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::uint32_t biased = std::uint32_t(items[i].*Key) ^ 0x80000000u;
        keys[i] = (std::uint64_t(biased) << 32) | i;
    }
    std::sort(keys.begin(), keys.end());
    return std::vector<std::uint32_t>(keys.begin(), keys.end()); // the positions, truncated
}

// items[i] = old items[positions[i]]
template <typename Position>
void Permute(std::span<SortItem> items, const std::vector<Position>& positions) {
    const std::vector<SortItem> old(items.begin(), items.end());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        items[i] = old[std::size_t(positions[i])];
    }
}

template <std::int32_t SortItem::*Key> void SortByKey(std::span<SortItem> items) {
    Permute(items, StableOrder<Key>(items));
}

using Sorter = void (*)(std::span<SortItem>);

// By subject: equal subjects are ranked once, so the subject comparison runs over the
// distinct subjects only and the messages are then sorted by rank. The comparison's
// tolerance makes "same subject" not transitive, so it is no strict weak order: an unguarded
// quicksort can run off the list, while libstdc++'s merging stable_sort stays within it.
void SortSubjects(std::span<SortItem> items) {
    std::unordered_map<std::string_view, std::int32_t> known;
    known.reserve(items.size());
    std::vector<std::string_view> subjects;
    for (SortItem& item : items) {
        const auto [it, added] = known.try_emplace(item.Subject(), std::int32_t(subjects.size()));
        if (added) {
            subjects.push_back(item.Subject());
        }
        item.m_rank = it->second;
    }
    std::vector<std::int32_t> order(subjects.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&subjects](std::int32_t a, std::int32_t b) {
        return CompareSubjects(subjects[std::size_t(a)], subjects[std::size_t(b)]) < 0;
    });
    std::vector<std::int32_t> rank(subjects.size());
    for (std::size_t r = 0; r < order.size(); ++r) {
        rank[std::size_t(order[r])] = std::int32_t(r);
    }
    for (SortItem& item : items) {
        item.m_rank = rank[std::size_t(item.m_rank)];
    }
    SortByKey<&SortItem::m_rank>(items);
}

struct OrderRule {
    int m_order;
    MainKey m_key;
    Sorter m_main;
    Sorter m_run;         // inside each subject run, or nullptr
    bool m_chains;        // the run, in reference order, is then threaded
    bool m_byIds = false; // the chains are then rethreaded by Message-ID
};

constexpr OrderRule Rules[] = {
    {OrderFrom, MainKey::From, SortBy<CompareText>, nullptr, false},
    {OrderTo, MainKey::To, SortBy<CompareText>, nullptr, false},
    {OrderSubject, MainKey::Subject, SortSubjects, nullptr, false},
    {OrderDate, MainKey::Date, SortBy<CompareDate>, nullptr, false},
    {OrderNumber, MainKey::Number, SortByKey<&SortItem::m_number>, nullptr, false},
    {OrderSubjectNumber, MainKey::Subject, SortSubjects, SortByKey<&SortItem::m_number>, false},
    {OrderSubjectDate, MainKey::Subject, SortSubjects, SortBy<CompareDate>, false},
    {OrderSubjectReference, MainKey::Subject, SortSubjects, SortByKey<&SortItem::m_reference>,
     false},
    {OrderSubjectChain, MainKey::Subject, SortSubjects, SortByKey<&SortItem::m_reference>, true},
    {OrderThread, MainKey::Subject, SortSubjects, SortByKey<&SortItem::m_reference>, true, true},
};

// Lacking memory, the run keeps its subject order. True when the run has no root, so that its
// chains could not all be followed. With `noteParents` each item learns m_chainUp.
bool ThreadRun(std::span<SortItem> run, bool noteParents) {
    try {
        const std::vector<std::uint32_t> byReference = StableOrder<&SortItem::m_reference>(run);
        std::vector<ChainKey> keys;
        keys.reserve(run.size());
        for (const std::uint32_t position : byReference) {
            const SortItem& item = run[position];
            keys.push_back({item.m_block, item.m_number, item.m_reference});
        }
        std::vector<std::int32_t> order;
        std::vector<std::int32_t> parents;
        const bool broken =
            OrderReferenceChains(keys, order, noteParents ? &parents : nullptr) != 0;
        std::vector<std::int32_t> ups;
        if (noteParents) {
            std::vector<std::int32_t> placeOf(order.size());
            for (std::size_t k = 0; k < order.size(); ++k) {
                placeOf[std::size_t(order[k])] = std::int32_t(k);
            }
            for (std::size_t k = 0; k < order.size(); ++k) {
                const std::int32_t parent = parents[std::size_t(order[k])];
                ups.push_back(parent >= 0 ? std::int32_t(k) - placeOf[std::size_t(parent)] : 0);
            }
        }
        for (std::int32_t& position : order) {
            position = std::int32_t(byReference[std::size_t(position)]);
        }
        Permute(run, order);
        for (std::size_t k = 0; k < ups.size(); ++k) {
            run[k].m_chainUp = ups[k];
        }
        return broken;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The number of runs whose chains could not all be followed.
int SortRuns(std::span<SortItem> items, const OrderRule& rule) {
    int broken = 0;
    for (std::size_t start = 0; start < items.size();) {
        std::size_t end = start + 1;
        while (end < items.size() &&
               (items[end].m_rank == items[start].m_rank ||
                CompareSubjects(items[start].Subject(), items[end].Subject()) == 0)) {
            ++end;
        }
        if (end - start >= 2) {
            const std::span<SortItem> run = items.subspan(start, end - start);
            if (rule.m_chains) {
                broken += ThreadRun(run, rule.m_byIds) ? 1 : 0;
            } else {
                rule.m_run(run);
            }
        }
        start = end;
    }
    return broken;
}

// The threads of a conference the chains have ordered, by the Message-IDs of its messages.
// Lacking memory, the chains' order stays.
void ThreadByMessageIds(Packet& packet, int conference, std::span<const SortItem> items) {
    std::vector<std::int32_t>& index = packet.m_conferences[std::size_t(conference)].m_index;
    try {
        std::vector<ThreadKey> keys(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ThreadIds ids =
                MessageIdsOf(packet, HeaderAt(packet, conference, std::int32_t(i)));
            const std::int32_t up = items[i].m_chainUp;
            keys[i] = {ids.m_messageId, ids.m_inReplyTo, items[i].m_number,
                       up > 0 ? std::int32_t(i) - up : -1};
        }
        const std::vector<std::int32_t> order = OrderMessageThreads(keys);
        const std::vector<std::int32_t> chained = index;
        for (std::size_t i = 0; i < order.size(); ++i) {
            index[i] = chained[std::size_t(order[i])];
        }
    } catch (const std::bad_alloc&) {
        // The chains' order stays: the index is written only once all is known.
    }
}

// The index is rewritten only at the end: lacking memory, the conference stays as it was.
// Touches no other conference and only reads the headers, so conferences may be sorted at
// the same time. Returns what SortRuns returns.
int SortConference(Packet& packet, int conference, const OrderRule& rule) {
    std::vector<std::int32_t>& index = packet.m_conferences[std::size_t(conference)].m_index;
    try {
        // The headers are fetched ahead of use: in a shuffled index nearly every one is a
        // cache miss.
        constexpr std::size_t Ahead = 16;
        std::vector<const MessageHeader*> headers(index.size());
        for (std::size_t i = 0; i < index.size(); ++i) {
            headers[i] = &HeaderAt(packet, conference, std::int32_t(i));
        }
        std::vector<SortItem> items;
        items.reserve(index.size());
        for (std::size_t i = 0; i < index.size(); ++i) {
            if (i + Ahead < index.size()) {
                // A header may straddle three cache lines.
                const char* ahead = reinterpret_cast<const char*>(headers[i + Ahead]);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + BlockSize / 2);
                __builtin_prefetch(ahead + BlockSize - 1);
            }
            items.push_back(MakeItem(*headers[i], index[i], rule.m_key));
        }
        rule.m_main(items);
        const int broken = rule.m_run ? SortRuns(items, rule) : 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            index[i] = items[i].m_block;
        }
        if (rule.m_byIds) {
            ThreadByMessageIds(packet, conference, items);
        }
        return broken;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Sorts the conferences on up to one thread per processor, the largest first so that no
// thread is left with a big one at the end. Returns the runs whose chains broke.
int SortConferences(Packet& packet, const OrderRule& rule) {
    std::vector<int> work;
    for (std::size_t c = 0; c < packet.m_conferences.size(); ++c) {
        if (packet.m_conferences[c].m_index.size() >= 2) {
            work.push_back(int(c));
        }
    }
    std::ranges::stable_sort(work, std::greater{}, [&packet](int c) {
        return packet.m_conferences[std::size_t(c)].m_index.size();
    });
    std::atomic<std::size_t> next{0};
    std::atomic<int> broken{0};
    const auto sortSome = [&] {
        for (std::size_t i; (i = next++) < work.size();) {
            broken += SortConference(packet, work[i], rule);
        }
    };
    const std::size_t helpers =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), work.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < helpers; ++t) {
        try {
            threads.emplace_back(sortSome);
        } catch (const std::system_error&) {
            break; // the threads there are, and this one, do the rest
        }
    }
    sortSome();
    for (std::thread& thread : threads) {
        thread.join();
    }
    return broken;
}

// Whether `reply` answers the message of `number` and `id`: by its In-Reply-To where both
// carry Message-IDs, else by its reference.
bool Answers(const Packet& packet, const MessageHeader& reply, std::int32_t number,
             std::string_view id) {
    const std::string_view inReplyTo = MessageIdsOf(packet, reply).m_inReplyTo;
    if (!inReplyTo.empty() && !id.empty()) {
        return inReplyTo == id;
    }
    return number != 0 && ParseDecimalField(reply.m_reference) == number;
}

// The current conference's count, position and header, or false without a current message.
bool GetCurrent(const Packet& packet, std::int32_t& count, std::int32_t& position,
                const MessageHeader*& header) {
    return GetMessageCount(packet, -1, count) == 0 && GetCurrentPosition(packet, position) == 0 &&
           GetCurrentHeader(packet, header) == 0;
}

} // namespace

int SortMessages(Packet& packet, int order, WindowHandle mainWindow) {
    const auto rule = std::ranges::find(Rules, order, &OrderRule::m_order);
    if (rule == std::end(Rules)) {
        return -1;
    }
    SendStatusText(mainWindow, StatusWords("Sorting..."));
    // Sounded here, on the caller's thread, not on the sorting ones.
    for (int broken = SortConferences(packet, *rule); broken > 0; --broken) {
        if (const ToneHook hook = g_toneHook.load()) {
            hook(440, 1000);
        }
    }
    return 0;
}

namespace {

// The new position of each old one: the places of the same block are paired, by
// occurrence, so that a block listed twice still maps one to one.
std::vector<std::int32_t> NewPositions(const std::vector<std::int32_t>& before,
                                       const std::vector<std::int32_t>& after) {
    const auto byBlock = [](const std::vector<std::int32_t>& index) {
        std::vector<std::pair<std::int32_t, std::int32_t>> places(index.size());
        for (std::size_t i = 0; i < index.size(); ++i) {
            places[i] = {index[i], std::int32_t(i)};
        }
        std::sort(places.begin(), places.end());
        return places;
    };
    const auto old = byBlock(before);
    const auto now = byBlock(after);
    std::vector<std::int32_t> moved(before.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        moved[std::size_t(old[i].second)] = now[i].second;
    }
    return moved;
}

} // namespace

int ResortMessages(Packet& packet, int order, WindowHandle mainWindow, PositionMap& moved) {
    moved.Table().clear();
    std::vector<std::vector<std::int32_t>> before;
    try {
        for (const Conference& conference : packet.m_conferences) {
            before.push_back(conference.m_index);
        }
    } catch (const std::bad_alloc&) {
        return SortMessages(packet, order, mainWindow); // the positions stay as numbers
    }
    if (const int r = SortMessages(packet, order, mainWindow); r != 0) {
        return r;
    }
    try {
        moved.Table().resize(packet.m_conferences.size());
        for (std::size_t c = 0; c < packet.m_conferences.size(); ++c) {
            moved.Table()[c] = NewPositions(before[c], packet.m_conferences[c].m_index);
        }
    } catch (const std::bad_alloc&) {
        moved.Table().clear();
        return 0;
    }
    for (std::size_t c = 0; c < packet.m_conferences.size(); ++c) {
        Conference& conference = packet.m_conferences[c];
        conference.m_currentPosition = moved.Moved(int(c), conference.m_currentPosition);
    }
    packet.m_currentPosition = moved.Moved(packet.m_currentConference, packet.m_currentPosition);
    return 0;
}

int MoveToSubjectEdge(Packet& packet, int direction) {
    std::int32_t count = 0;
    std::int32_t position = -1;
    const MessageHeader* current = nullptr;
    if (!GetCurrent(packet, count, position, current) || position < 0 || position >= count) {
        return 0;
    }
    // The first and the last message of the conference are edges too: a run that starts the
    // conference is left from its first message, so the step after it leaves the subject.
    const int step = direction < 0 ? -1 : 1;
    const std::string subject(NormalizedSubject(*current));
    std::int32_t edge = position;
    while (edge + step >= 0 && edge + step < count &&
           EqualNoCase(NormalizedSubject(HeaderAt(packet, -1, edge + step)), subject)) {
        edge += step;
    }
    SelectMessage(packet, edge);
    return 1;
}

int FindFirstReply(Packet& packet) {
    std::int32_t count = 0;
    std::int32_t position = -1;
    const MessageHeader* current = nullptr;
    if (!GetCurrent(packet, count, position, current)) {
        return 0;
    }
    // Reference 0 means "answers nothing", so a message without a number or Message-ID has
    // no replies.
    const std::int32_t number = ParseDecimalField(current->m_number);
    const std::string_view id = MessageIdsOf(packet, *current).m_messageId;
    if (number == 0 && id.empty()) {
        return 0;
    }
    // From the first message of the conference on as well: it is often the one answered.
    for (std::int32_t i = position; i >= 0 && i < count; ++i) {
        if (Answers(packet, HeaderAt(packet, -1, i), number, id)) {
            SelectMessage(packet, i);
            return 1;
        }
    }
    return 0;
}

void SetToneHook(ToneHook hook) {
    g_toneHook.store(hook);
}

} // namespace zor
