/*
 * Turns the messages of a packet into archive records and a record back into a packet, and runs
 * the archive's work on background threads. For an add, PacketFeed walks an ArchiveSource and
 * hands out one message a call, filled by FillFromPacket. ArchiveFill queues writes on one thread
 * and counts the jobs that still read an open packet, which must reach zero before that packet
 * goes away. ArchiveReader has a thread and an Archive of its own for queries. Both guard their
 * queue with a mutex and sleep on a condition variable while it is empty.
 */
#include "find/ArchiveMessages.h"

#include "packet/BodyKludges.h"
#include "packet/ColourCodes.h"
#include "packet/HeadersFile.h"
#include "packet/QwkText.h"
#include "packet/ShownText.h"
#include "packet/TextEncoding.h"
#include "platform/Cp437.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <unordered_map>

namespace zor {

namespace {

// The text as the index and the snippets hold it: codes left out, UTF-8, a line a line.
std::string SearchText(std::string_view shown, bool utf8) {
    std::string text;
    // The extra eighth is room for CP437 characters outside ASCII, which take two or three bytes
    // in UTF-8.
    text.reserve(shown.size() + shown.size() / 8);
    std::size_t at = 0;
    while (at < shown.size()) {
        const LineBreak line = FindLineBreak(shown, at, utf8);
        const std::string_view part = shown.substr(at, line.m_end - at);
        if (utf8) {
            text += part;
        } else {
            AppendCp437AsUtf8(text, part);
        }
        // The last line gets one too, whether or not the text ended in a break.
        text += '\n';
        at = line.m_next;
    }
    return text;
}

// The long field is taken as it stands only in a UTF-8 message; in any other, or when it is empty,
// the CP437 field is converted.
std::string FieldUtf8(std::string_view longField, std::string_view cp437, bool utf8) {
    if (utf8 && !longField.empty()) {
        return std::string(longField);
    }
    return Cp437ToUtf8(cp437);
}

// Reads the leading digits: "123 " gives 123, and an empty or non-numeric field 0. The limit is
// tested before a digit is added, so at most nine digits count, and 999999999 still fits 32 bits.
std::int32_t NumberField(std::string_view text) {
    std::int32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || number > 99999999) {
            break;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

// "YYYY-MM-DD HH:MM" of a QWK date and time; the date alone when the time is no time.
std::string WrittenAt(std::string_view date, std::string_view time) {
    // Without a readable date the result stays empty; a time alone is not kept.
    std::string written = ArchiveQueryDate(date);
    if (!written.empty() && time.size() == 5 && time[2] == ':') {
        written += ' ';
        written += time;
    }
    return written;
}

using ConferenceNames = std::unordered_map<std::uint16_t, std::string>;

// Replies are read from the source's reply store and have no entry looked up among the packet's
// long headers, so their encoding and the message they answer come from the kludges in the body.
void FillFromPacket(const ArchiveSource& source, const MessageHeader& header,
                    const ConferenceNames& names, bool own, ArchivedMessage& message) {
    const Packet& packet = *source.m_packet;
    const std::string_view text = MessageTextIn(own ? source.m_replies : packet.m_messages, header);
    const bool utf8 = own ? ReadBodyKludges(text).m_utf8 : IsUtf8Message(packet, header);
    const LongHeader* file = own ? nullptr : FindLongHeader(packet, header);
    const LongFields fields = LongFieldsOf(file, header, text);
    // Stands in when there is no long header, so that the fields below can be read without a test;
    // they are then empty.
    const LongHeader none;
    const LongHeader& found = file ? *file : none;
    const auto name = names.find(header.ConferenceNumber());
    message.m_board = packet.m_bbs.m_bbsId;
    message.m_boardName = Cp437ToUtf8(packet.m_bbs.m_bbsName);
    message.m_conference = header.ConferenceNumber();
    message.m_conferenceName = name == names.end() ? std::string() : Cp437ToUtf8(name->second);
    message.m_number = NumberField(FieldText(header.m_number));
    message.m_reference = NumberField(FieldText(header.m_reference));
    message.m_to = FieldUtf8(found.m_to, fields.m_to, utf8);
    message.m_from = FieldUtf8(found.m_from, fields.m_from, utf8);
    message.m_subject = FieldUtf8(found.m_subject, fields.m_subject, utf8);
    message.m_date = FieldText(header.m_date);
    message.m_time = FieldText(header.m_time);
    message.m_written = WrittenAt(message.m_date, message.m_time);
    message.m_messageId = found.m_messageId;
    // The user's answer to a message of an earlier packet keeps the Message-ID it answers.
    message.m_inReplyTo =
        own ? std::string(ReadBodyKludges(text).m_inReplyTo) : std::string(found.m_inReplyTo);
    message.m_status = header.m_status;
    message.m_utf8 = utf8;
    message.m_own = own;
    // Set before m_text, which is made from it: the body keeps its codes, the search text loses
    // them.
    message.m_body = WithoutBlockFill(text);
    message.m_packet = packet.m_path;
    std::string storage;
    message.m_text = SearchText(StripColourCodes(ShownText(message.m_body, utf8), storage), utf8);
}

// Walks the source's conferences: each message of the image once, every reply.
class PacketFeed {
public:
    // There is one flag for each block of the image and one more: an image of ten blocks gets
    // eleven. The feed keeps a reference to the source, which must outlive it.
    explicit PacketFeed(const ArchiveSource& source)
        : m_source(source), m_done(source.m_packet->m_messages.size() / BlockSize + 1) {
        for (const Conference& conference : source.m_packet->m_conferences) {
            // When two conferences share a number, emplace keeps the name of the first.
            m_names.emplace(conference.m_number, conference.m_name);
        }
    }

    // Each call goes on where the last one stopped, through m_conference and m_position, and
    // returns false once the conferences are used up.
    bool operator()(ArchivedMessage& message) {
        const auto& indexes = m_source.m_indexes;
        for (; m_conference < indexes.size(); ++m_conference, m_position = 0) {
            const bool own = int(m_conference) == RepliesConference;
            while (m_position < indexes[m_conference].size()) {
                // Moves on before the tests below, so that a block passed over is not met again.
                const std::int32_t block = indexes[m_conference][m_position++];
                const MessageHeader* header =
                    HeaderAtBlock(*m_source.m_packet, m_source.m_replies, int(m_conference), block);
                // A null header is ruled out first, so m_done is looked up only for blocks that
                // have one. Replies skip the flags because their blocks count in another image:
                // block 1 there is not block 1 of the packet.
                if (header == nullptr || (!own && m_done[std::size_t(block)])) {
                    continue;
                }
                if (!own) {
                    m_done[std::size_t(block)] = true;
                }
                FillFromPacket(m_source, *header, m_names, own, message);
                return true;
            }
        }
        return false;
    }

private:
    const ArchiveSource& m_source;
    std::vector<bool> m_done;
    ConferenceNames m_names;
    std::size_t m_conference = 0;
    std::size_t m_position = 0;
};

} // namespace

// Borrows the packet: m_owned stays empty, which is how ArchiveFill::Start knows that it has to
// copy. The indexes keep the order of the conferences, since PacketFeed recognises the replies by
// position.
ArchiveSource TakeArchiveSource(const Packet& packet) {
    ArchiveSource source;
    source.m_packet = &packet;
    for (const Conference& conference : packet.m_conferences) {
        source.m_indexes.push_back(conference.m_index);
    }
    source.m_replies = packet.m_replies;
    return source;
}

// The copy gets no message image, so the indexes of the other conferences are emptied: their block
// numbers would point at nothing.
ArchiveSource TakeRepliesSource(const Packet& packet) {
    auto copy = std::make_shared<Packet>();
    copy->m_path = packet.m_path;
    copy->m_bbs = packet.m_bbs;
    copy->m_conferences = packet.m_conferences;
    for (Conference& conference : copy->m_conferences) {
        if (&conference - copy->m_conferences.data() != RepliesConference) {
            conference.m_index.clear();
        }
    }
    copy->m_replies = packet.m_replies;
    ArchiveSource source;
    source.m_packet = copy.get();
    // Sized for all conferences to keep the replies at their position; the empty ones are walked
    // past.
    source.m_indexes.resize(copy->m_conferences.size());
    if (source.m_indexes.size() > RepliesConference) {
        source.m_indexes[RepliesConference] = copy->m_conferences[RepliesConference].m_index;
    }
    source.m_replies = packet.m_replies;
    // Moving the shared pointer does not move the packet, so m_packet set above stays valid.
    source.m_owned = std::move(copy);
    return source;
}

namespace {

// `view` as a view into `to`, where it is one into `from`.
std::string_view Rebased(std::string_view view, const std::vector<char>& from,
                         const std::vector<char>& to) {
    // Keeps the distance from the start of the buffer: a view 40 bytes into `from` becomes one 40
    // bytes into `to`. An empty view may point nowhere, so no distance is taken for it.
    return view.empty() ? view
                        : std::string_view(to.data() + (view.data() - from.data()), view.size());
}

bool Within(std::string_view view, const std::vector<char>& text) {
    return view.data() >= text.data() && view.data() + view.size() <= text.data() + text.size();
}

// The fields of a long header are views into m_texts. Copied as they are they would still point
// into the buffers of `from` and dangle once its packet closes, so each is moved to the same place
// in the copied text.
void CopyLongHeaders(const LongHeaderStore& from, LongHeaderStore& to) {
    to.m_texts = from.m_texts;
    to.m_blocks = from.m_blocks;
    to.m_present = from.m_present;
    to.m_headers.reserve(from.m_headers.size());
    for (const LongHeader& header : from.m_headers) {
        LongHeader& copy = to.m_headers.emplace_back(header);
        for (std::string_view LongHeader::*field :
             {&LongHeader::m_to, &LongHeader::m_from, &LongHeader::m_subject,
              &LongHeader::m_messageId, &LongHeader::m_inReplyTo}) {
            const std::string_view view = header.*field;
            // Cleared first, so that a view found in none of the texts ends up empty and not
            // pointing into the old packet.
            copy.*field = {};
            for (std::size_t t = 0; t < from.m_texts.size() && !view.empty(); ++t) {
                if (Within(view, from.m_texts[t])) {
                    copy.*field = Rebased(view, from.m_texts[t], to.m_texts[t]);
                    break;
                }
            }
        }
    }
}

} // namespace

// The conferences get number and name alone: the walk uses the source's indexes, not those of the
// packet. They are added in the same order, so positions still agree with m_indexes.
ArchiveSource OwnedArchiveSource(const ArchiveSource& source) {
    const Packet& packet = *source.m_packet;
    auto copy = std::make_shared<Packet>();
    copy->m_path = packet.m_path;
    copy->m_bbs = packet.m_bbs;
    for (const Conference& conference : packet.m_conferences) {
        Conference& named = copy->m_conferences.emplace_back();
        named.m_number = conference.m_number;
        named.m_name = conference.m_name;
    }
    copy->m_messages = packet.m_messages;
    copy->m_headerBlocks = packet.m_headerBlocks;
    CopyLongHeaders(packet.m_longHeaders, copy->m_longHeaders);
    ArchiveSource owned;
    owned.m_packet = copy.get();
    owned.m_indexes = source.m_indexes;
    owned.m_replies = source.m_replies;
    owned.m_owned = std::move(copy);
    return owned;
}

ArchiveStatus ArchivePacket(Archive& archive, const ArchiveSource& source,
                            const std::atomic<bool>& stop, ArchiveAddResult& result,
                            const ArchiveProgress& progress) {
    // The feed refers to `source` without copying it, so the source must stay alive and unchanged
    // until Add returns.
    return archive.Add(PacketFeed(source), stop, result, progress);
}

// Compares through the same NumberField and FieldText that filled the record, so padding in the
// header makes no difference. Own replies are not looked for, as the search covers just the
// packet's conferences from FirstPacketConference on.
const MessageHeader* FindArchivedInPacket(const Packet& packet, const ArchivedMessage& message) {
    if (packet.m_bbs.m_bbsId != message.m_board || message.m_own) {
        return nullptr;
    }
    for (std::size_t c = FirstPacketConference; c < packet.m_conferences.size(); ++c) {
        if (packet.m_conferences[c].m_number != message.m_conference) {
            // The search does not stop at the first conference with the number; a later one with
            // the same number is looked through too.
            continue;
        }
        for (const std::int32_t block : packet.m_conferences[c].m_index) {
            const MessageHeader* header = HeaderAtBlock(packet, packet.m_replies, int(c), block);
            if (header != nullptr && NumberField(FieldText(header->m_number)) == message.m_number &&
                FieldText(header->m_date) == message.m_date &&
                FieldText(header->m_time) == message.m_time) {
                return header;
            }
        }
    }
    return nullptr;
}

// Expects a fresh packet: the long header is appended to what is there, while block number 1 is
// written for it in any case. In the image block 0 is filler, block 1 the header, and the body
// starts at block 2.
void ArchivedMessagePacket(const ArchivedMessage& message, Packet& packet) {
    packet.m_bbs.m_bbsId = message.m_board;
    packet.m_bbs.m_bbsName = Utf8ToCp437(message.m_boardName);
    // Rounds up to whole blocks. With blocks of 128 bytes a body of 300 takes (300 + 127) / 128 =
    // 3, which makes an image of 5; an empty body takes none.
    const std::size_t bodyBlocks = (message.m_body.size() + BlockSize - 1) / BlockSize;
    // The spaces pad the last block of the body, whose length seldom fills it.
    packet.m_messages.assign((2 + bodyBlocks) * BlockSize, ' ');
    auto& header = *reinterpret_cast<MessageHeader*>(packet.m_messages.data() + BlockSize);
    std::memset(&header, 0, sizeof header);
    const auto put = [](auto& field, std::string_view text) {
        const std::string fitted = FitField(text, sizeof field);
        std::memcpy(field, fitted.data(), std::min(fitted.size(), sizeof field - 1));
    };
    header.m_status = message.m_status;
    put(header.m_number, std::to_string(message.m_number));
    put(header.m_date, message.m_date);
    put(header.m_time, message.m_time);
    put(header.m_to, Utf8ToCp437(message.m_to));
    put(header.m_from, Utf8ToCp437(message.m_from));
    put(header.m_subject, Utf8ToCp437(message.m_subject));
    put(header.m_reference, message.m_reference > 0 ? std::to_string(message.m_reference) : "");
    put(header.m_blocks, std::to_string(1 + bodyBlocks));
    header.m_active = 0xE1;
    header.SetConferenceNumber(std::uint16_t(message.m_conference));
    header.m_last = MessageHeader::ReadMark;
    std::memcpy(packet.m_messages.data() + 2 * BlockSize, message.m_body.data(),
                message.m_body.size());
    packet.m_messageCount = 1;
    packet.m_blockCount = std::int32_t(2 + bodyBlocks);
    packet.m_headerBlocks.assign(std::size_t(packet.m_blockCount), false);
    packet.m_headerBlocks[1] = true;

    // The long fields in the message's own encoding, as HEADERS.DAT gives them.
    const auto encoded = [&](const std::string& text) {
        return message.m_utf8 ? text : Utf8ToCp437(text);
    };
    const std::string parts[] = {encoded(message.m_to), encoded(message.m_from),
                                 encoded(message.m_subject), message.m_messageId,
                                 message.m_inReplyTo};
    // All parts are joined before the first view is cut, because a growing vector may move its
    // bytes and leave earlier views dangling.
    std::vector<char>& texts = packet.m_longHeaders.m_texts.emplace_back();
    for (const std::string& part : parts) {
        texts.insert(texts.end(), part.begin(), part.end());
    }
    std::size_t at = 0;
    // Cuts the next `size` bytes off the joined text: sizes 4 and 3 give bytes 0 to 3, then 4 to
    // 6. The calls below must therefore follow the order of `parts`.
    const auto next = [&](std::size_t size) {
        const std::string_view view(texts.data() + at, size);
        at += size;
        return view;
    };
    LongHeader& fields = packet.m_longHeaders.m_headers.emplace_back();
    fields.m_to = next(parts[0].size());
    fields.m_from = next(parts[1].size());
    fields.m_subject = next(parts[2].size());
    fields.m_messageId = next(parts[3].size());
    fields.m_inReplyTo = next(parts[4].size());
    fields.m_utf8 = message.m_utf8;
    // The block of the header just added, at the same position in its list as that header in
    // m_headers.
    packet.m_longHeaders.m_blocks.push_back(1);
    packet.m_longHeaders.m_present = true;

    packet.m_conferences.resize(FirstPacketConference + 1);
    packet.m_conferences[PersonalConference].m_number = Conference::PersonalNumber;
    packet.m_conferences[RepliesConference].m_number = Conference::RepliesNumber;
    Conference& conference = packet.m_conferences[FirstPacketConference];
    conference.m_number = std::uint16_t(message.m_conference);
    conference.m_name = Utf8ToCp437(message.m_conferenceName);
    // The one message, by the block its header lies in.
    conference.m_index = {1};
    packet.m_currentConference = FirstPacketConference;
    packet.m_currentPosition = 0;
}

namespace {

// Runs `work` on a thread of idle priority and waits for it: a thread cannot always come
// back from idle priority (that needs the right to raise it), so the idle one is its own.
void RunYielding(const std::function<void()>& work) {
    // Capturing `work` by reference is sound because join() keeps this call waiting until the
    // thread is through.
    std::thread idle([&work] {
        const sched_param none{};
        // The result is not looked at: if the priority cannot be changed, the work still runs, at
        // the usual one.
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
        work();
    });
    idle.join();
}

} // namespace

// The thread starts at once and uses the mutex, the queue and the flags, so m_thread has to stay
// the last member declared: members are set up in that order.
ArchiveFill::ArchiveFill(std::string path) : m_path(std::move(path)), m_thread([this] { Run(); }) {}

ArchiveFill::~ArchiveFill() {
    // The queue is run dry before the thread is told to end, and the join keeps the members alive
    // until it has.
    Wait();
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ArchiveFill::Post(Job job, bool borrowsPacket) {
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // Counted on queueing, under the same lock, so that ReleasePacket sees an add whose job
        // has not started yet.
        m_borrowing += borrowsPacket;
    }
    m_changed.notify_all();
}

void ArchiveFill::Copied() {
    {
        const std::lock_guard lock(m_mutex);
        --m_borrowing;
    }
    m_changed.notify_all();
}

// The job first makes the source independent of an open packet, then opens the database, prunes
// and adds, each step only if the one before ended Ok. `done` is called in any of these cases,
// with the status reached.
void ArchiveFill::Start(ArchiveSource from, int keepDays,
                        std::function<void(const ArchiveFillResult&)> done) {
    // Read before `from` is moved away.
    const bool borrows = !from.m_owned;
    // Shared because a std::function must be copyable, and so that the job can replace the
    // borrowed source by its own copy.
    auto source = std::make_shared<ArchiveSource>(std::move(from));
    Post(
        [this, source, borrows, keepDays, done = std::move(done)] {
            // The copy is waited for when the packet closes: it runs at the window's pace.
            if (borrows) {
                *source = OwnedArchiveSource(*source);
                // Comes after the assignment: from here on the source no longer points to the open
                // packet, which may close.
                Copied();
            }
            // The rest yields: reading comes first, the add takes what is left over.
            ArchiveFillResult result;
            RunYielding([&] {
                Archive archive;
                result.m_status = archive.Open(m_path);
                if (result.m_status == ArchiveStatus::Ok) {
                    result.m_status = archive.Prune(keepDays, std::int64_t(std::time(nullptr)));
                }
                if (result.m_status == ArchiveStatus::Ok) {
                    // Stays false, so an add once begun is not stopped from here; ending the
                    // program waits for it.
                    const std::atomic<bool> never{false};
                    result.m_status = ArchivePacket(archive, *source, never, result.m_added);
                }
                // Taken while the archive still exists, as it is gone when this function returns.
                result.m_error = archive.LastError();
            });
            // Still part of the job, with m_running set: calling Wait() from `done` would never
            // return.
            done(result);
        },
        borrows);
}

void ArchiveFill::StartRebuild(std::function<void(std::int64_t kept)> done) {
    Post(
        [this, done = std::move(done)] {
            // Stays -1 unless the rebuild gives a count.
            std::int64_t kept = -1;
            RunYielding([&] { kept = Archive::Rebuild(m_path); });
            done(kept);
        },
        false);
}

// Work queued ahead of a borrowing add is waited for as well, since jobs run in order; what comes
// after its copy is not.
void ArchiveFill::ReleasePacket() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_borrowing == 0; });
}

void ArchiveFill::Wait() {
    std::unique_lock lock(m_mutex);
    // Both tests are needed: a job leaves the queue before it runs, so an empty queue alone does
    // not mean that the work is done.
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_running; });
}

void ArchiveFill::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
            // Tests the queue and not m_ending, so jobs still queued at the end are run before the
            // thread returns.
            if (m_jobs.empty()) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Set under the lock that took the job out, so that Wait() cannot see an empty queue
            // and nothing running in between.
            m_running = true;
        }
        // Runs without the lock, so others can post meanwhile and the job itself can call
        // Copied().
        job();
        {
            const std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_changed.notify_all();
    }
}

ArchiveReader::ArchiveReader(std::string path)
    : m_path(std::move(path)), m_thread([this] { Run(); }) {}

ArchiveReader::~ArchiveReader() {
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
        // Waiting jobs are dropped without being called, so whoever posted one must not count on
        // an answer.
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void ArchiveReader::Post(Job job) {
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

void ArchiveReader::Run() {
    // Lives on this thread's stack: the database is opened, used and closed on the one thread.
    Archive archive;
    std::optional<ArchiveStatus> opened;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
            if (m_ending) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // A failed opening is tried again at the next job, so a database that was locked can still
        // come into use; once Ok it stays open.
        if (!opened || *opened != ArchiveStatus::Ok) {
            opened = archive.Open(m_path);
        }
        // Called after a failed opening too, so a job has to look at the status before it uses the
        // archive.
        job(archive, *opened);
    }
}

} // namespace zor
