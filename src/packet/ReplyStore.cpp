#include "packet/ReplyStore.h"

#include "core/PacketFiles.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/StatusText.h"
#include "core/TextUtil.h"
#include "core/UserMessages.h"
#include "external/Archivers.h"
#include "packet/BlueWaveReplies.h"
#include "packet/BodyKludges.h"
#include "packet/HeadersFile.h"
#include "packet/MessageFile.h"
#include "packet/ReplyVotes.h"
#include "packet/ShownText.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace zor {

namespace {

constexpr std::uint8_t ActiveFlag = 0xE1;
constexpr std::size_t TaglinePrefixLimit = 39;
// The recovery files find their replies by this field.
static_assert(offsetof(RawMessageHeader, m_blocks) == ReplyBlockCountOffset &&
              sizeof(RawMessageHeader::m_blocks) == ReplyBlockCountWidth);

bool HasRepliesConference(const Packet& packet) {
    return packet.m_conferences.size() > std::size_t(RepliesConference);
}

Conference& Replies(Packet& packet) {
    return packet.m_conferences[RepliesConference];
}

const Conference& Replies(const Packet& packet) {
    return packet.m_conferences[RepliesConference];
}

MessageHeader& StoredHeader(Packet& packet, std::int32_t block) {
    return *reinterpret_cast<MessageHeader*>(packet.m_replies.data() +
                                             std::size_t(block) * BlockSize);
}

const MessageHeader& StoredHeader(const Packet& packet, std::int32_t block) {
    return *reinterpret_cast<const MessageHeader*>(packet.m_replies.data() +
                                                   std::size_t(block) * BlockSize);
}

// The blocks of the stored reply at `block`, never past the end of the store.
std::int32_t StoredBlocks(const Packet& packet, std::int32_t block) {
    return std::clamp(StoredHeader(packet, block).BlockCount(), 1,
                      packet.m_replyBlockCount - block);
}

void UpdateRepliesPercent(Packet& packet) {
    Conference& replies = Replies(packet);
    replies.m_readPercent =
        FormatReadPercent(replies.m_readCount, std::int32_t(replies.m_index.size()));
}

// A terminated field copied blank-padded, without terminator, into its raw place.
template <std::size_t To, std::size_t From>
void PutBlankPadded(char (&to)[To], const char (&from)[From]) {
    std::memset(to, ' ', To);
    std::memcpy(to, from, std::min(strnlen(from, From), To));
}

RawMessageHeader ToRawHeader(const MessageHeader& header) {
    RawMessageHeader raw;
    raw.m_status = header.m_status;
    PutBlankPadded(raw.m_number, header.m_number);
    PutBlankPadded(raw.m_date, header.m_date);
    PutBlankPadded(raw.m_time, header.m_time);
    PutBlankPadded(raw.m_to, header.m_to);
    PutBlankPadded(raw.m_from, header.m_from);
    PutBlankPadded(raw.m_subject, header.m_subject);
    std::memset(raw.m_password, ' ', sizeof raw.m_password);
    PutBlankPadded(raw.m_reference, header.m_reference);
    PutBlankPadded(raw.m_blocks, header.m_blocks);
    raw.m_active = header.m_active;
    std::memcpy(raw.m_conference, header.m_conference, 2);
    std::memcpy(raw.m_extra, header.m_extra, 2);
    raw.m_last = header.m_last;
    return raw;
}

// The stored reply at `block` as a reply file holds it: raw header, then its body blocks.
void AppendRawReply(const Packet& packet, std::int32_t block, std::vector<char>& out,
                    const MessageHeader& header) {
    const RawMessageHeader raw = ToRawHeader(header);
    const auto* bytes = reinterpret_cast<const char*>(&raw);
    out.insert(out.end(), bytes, bytes + BlockSize);
    const char* body = StoredHeader(packet, block).Body();
    out.insert(out.end(), body, body + std::size_t(StoredBlocks(packet, block) - 1) * BlockSize);
}

template <std::size_t N> void UpperCase(char (&field)[N]) {
    for (char& c : field) {
        c = Cp437ToUpper(c);
    }
}

template <std::size_t N> void PutText(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// How the board reads the replies of this packet, judged by how its own messages came.
struct BoardForm {
    bool m_headersFile = false; // HEADERS.DAT: long fields, UTF-8 marks, threads
    bool m_qwkeLines = false;   // To:, From:, Subject: lines at the top of a body are fields
    bool m_chrsLines = false;   // a CHRS line names a body's character set
};

BoardForm BoardFormOf(const Packet& packet) {
    BoardForm form{packet.m_longHeaders.m_present, packet.m_toReader.m_present, false};
    for (std::size_t k = 0; k < packet.m_conferences.size(); ++k) {
        const auto count = std::int32_t(packet.m_conferences[k].m_index.size());
        for (std::int32_t p = 0; p < count && !(form.m_qwkeLines && form.m_chrsLines); ++p) {
            const MessageHeader* header = nullptr;
            if (k == std::size_t(RepliesConference) || GetHeader(packet, int(k), p, header) != 0) {
                continue;
            }
            const BodyKludges kludges = ReadBodyKludges(GetMessageText(packet, *header));
            form.m_qwkeLines = form.m_qwkeLines || !kludges.m_to.empty() ||
                               !kludges.m_from.empty() || !kludges.m_subject.empty();
            form.m_chrsLines = form.m_chrsLines || kludges.m_chrs;
        }
    }
    return form;
}

// The lines of a reply's text, without the blocks' fill at its end, each but the last ended
// with `lineEnd`.
void AppendTextLines(std::string& out, std::string_view text, bool utf8, char lineEnd) {
    text = WithoutBlockFill(text);
    for (std::size_t at = 0; at < text.size();) {
        const LineBreak found = FindLineBreak(text, at, utf8);
        out += text.substr(at, found.m_end - at);
        if (found.m_end < text.size()) {
            out += lineEnd;
        }
        at = found.m_next;
    }
}

// A stored reply's body as the board reads it: only the kludge lines it takes, then the
// text; a UTF-8 reply marked in HEADERS.DAT ends its lines with LF, as the board reads it.
std::string BoardBody(std::string_view stored, const BodyKludges& kludges, const BoardForm& form) {
    const char lineEnd = kludges.m_utf8 && form.m_headersFile ? '\n' : QwkLineEnd;
    std::string out;
    if (kludges.m_utf8 && (form.m_chrsLines || !form.m_headersFile)) {
        out.append("\x01"
                   "CHRS: UTF-8 4") += lineEnd;
    }
    if (form.m_qwkeLines) {
        for (const auto& [key, value] :
             {std::pair{"To: ", kludges.m_to}, std::pair{"From: ", kludges.m_from},
              std::pair{"Subject: ", kludges.m_subject}}) {
            if (!value.empty()) {
                out.append(key).append(value) += lineEnd;
            }
        }
    }
    if (!out.empty()) {
        out += lineEnd;
    }
    AppendTextLines(out, stored.substr(kludges.m_textStart), kludges.m_utf8, lineEnd);
    return out;
}

// The Message-ID of the packet message a reply answers, where the packet gave one.
std::string_view PacketMessageId(const Packet& packet, const MessageHeader& reply) {
    const std::int32_t number = ParseDecimalField(reply.m_reference);
    for (std::size_t k = FirstPacketConference; number > 0 && k < packet.m_conferences.size();
         ++k) {
        const Conference& conference = packet.m_conferences[k];
        if (conference.m_number != reply.ConferenceNumber()) {
            continue;
        }
        for (std::int32_t p = 0; p < std::int32_t(conference.m_index.size()); ++p) {
            const MessageHeader* header = nullptr;
            if (GetHeader(packet, int(k), p, header) == 0 &&
                ParseDecimalField(header->m_number) == number) {
                const LongHeader* fields = FindLongHeader(packet, *header);
                return fields != nullptr ? fields->m_messageId : std::string_view();
            }
        }
    }
    return {};
}

// The Message-ID a reply answers: the one it was stored with (a message no longer in the
// packet), else the packet's.
std::string_view AnsweredMessageId(const Packet& packet, const MessageHeader& reply,
                                   const BodyKludges& kludges) {
    return kludges.m_inReplyTo.empty() ? PacketMessageId(packet, reply) : kludges.m_inReplyTo;
}

// The HEADERS.DAT section of a reply at `offset` in BBSID.MSG. Every section names its
// encoding: some boards refuse a section without "Utf8".
std::string ReplyHeadersSection(std::size_t offset, const BodyKludges& kludges,
                                std::string_view inReplyTo) {
    char name[32];
    std::snprintf(name, sizeof name, "[%zx]\r\n", offset);
    std::string out = name;
    for (const auto& [key, value] :
         {std::pair{"To: ", kludges.m_to}, std::pair{"Sender: ", kludges.m_from},
          std::pair{"Subject: ", kludges.m_subject}, std::pair{"In-Reply-To: ", inReplyTo}}) {
        if (!value.empty()) {
            out.append(key).append(value) += "\r\n";
        }
    }
    return out + (kludges.m_utf8 ? "Utf8 = true\r\n" : "Utf8 = false\r\n");
}

// A reply body padded to whole blocks; a body of whole blocks gets one block of fill.
std::int32_t PadToBlocks(std::string& body) {
    const std::size_t blocks = body.size() / BlockSize + 1;
    body.resize(blocks * BlockSize, std::getenv("ZORNULLPAD") != nullptr ? '\0' : ' ');
    return std::int32_t(blocks) + 1;
}

// The first block, then the replies in index order, as held in memory: the recovery file.
std::vector<char> BuildReplyFile(const Packet& packet) {
    const std::string first = ReplyFileFirstBlock(packet.m_bbs.m_bbsId);
    std::vector<char> bytes(first.begin(), first.end());
    bytes.reserve(std::size_t(packet.m_replyBlockCount + 1) * BlockSize);
    for (const std::int32_t block : Replies(packet).m_index) {
        AppendRawReply(packet, block, bytes, StoredHeader(packet, block));
    }
    return bytes;
}

// The reply file as the board reads it, and its HEADERS.DAT where the packet came with one:
// each reply numbered in the file, blank in its last byte and active, its body in the
// board's form.
struct BoardReplies {
    std::vector<char> m_file;
    std::string m_headers;
    std::string m_voting; // VOTING.DAT, where votes or polls are among the replies
};

// A vote or poll as the board reads it: a header alone, whose offset names its section.
void AppendBoardVote(std::string_view text, MessageHeader header, BoardReplies& out) {
    out.m_voting += BoardVotingSections(out.m_file.size(), text);
    WriteBlockCount(header, 1);
    const RawMessageHeader raw = ToRawHeader(header);
    const auto* bytes = reinterpret_cast<const char*>(&raw);
    out.m_file.insert(out.m_file.end(), bytes, bytes + BlockSize);
}

BoardReplies BuildBoardReplies(const Packet& packet) {
    const BoardForm form = BoardFormOf(packet);
    const std::string first = ReplyFileFirstBlock(packet.m_bbs.m_bbsId);
    BoardReplies out{std::vector<char>(first.begin(), first.end()), {}, {}};
    out.m_file.reserve(std::size_t(packet.m_replyBlockCount + 1) * BlockSize);
    const std::vector<std::int32_t>& index = Replies(packet).m_index;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const MessageHeader& stored = StoredHeader(packet, index[i]);
        MessageHeader header = stored;
        const auto sequence = static_cast<std::uint16_t>(i + 1);
        header.m_extra[0] = static_cast<std::uint8_t>(sequence & 0xFF);
        header.m_extra[1] = static_cast<std::uint8_t>(sequence >> 8);
        header.m_last = ' ';
        header.m_active = ActiveFlag;
        const std::string_view text = MessageTextIn(packet.m_replies, stored);
        if (IsVoteRecord(stored)) {
            AppendBoardVote(text, header, out);
            continue;
        }
        const BodyKludges kludges = ReadBodyKludges(text);
        if (form.m_headersFile) {
            out.m_headers += ReplyHeadersSection(out.m_file.size(), kludges,
                                                 AnsweredMessageId(packet, stored, kludges));
        }
        if (kludges.m_textStart == 0) {
            AppendRawReply(packet, index[i], out.m_file, header);
            continue;
        }
        std::string body = BoardBody(text, kludges, form);
        WriteBlockCount(header, PadToBlocks(body));
        const RawMessageHeader raw = ToRawHeader(header);
        const auto* bytes = reinterpret_cast<const char*>(&raw);
        out.m_file.insert(out.m_file.end(), bytes, bytes + BlockSize);
        out.m_file.insert(out.m_file.end(), body.begin(), body.end());
    }
    return out;
}

constexpr const char* ReplyHeadersFile = "HEADERS.DAT";
constexpr const char* ReplyVotingFile = "VOTING.DAT";

// What a pack writes beside each other in the reply directory: the reply file that names the
// replies (BBSID.MSG, or BBSID.UPL for a Blue Wave packet) and the files packed with it.
struct ReplyFiles {
    std::string m_main;
    std::vector<char> m_mainBytes;
    std::vector<ReplyPacketFile> m_extras;
};

ReplyFiles BuildReplyFiles(const Packet& packet) {
    if (packet.m_blueWave.m_present) {
        std::vector<ReplyPacketFile> files = BuildBlueWaveReplyFiles(packet);
        const std::string& upl = files.front().m_bytes;
        return ReplyFiles{files.front().m_name, std::vector<char>(upl.begin(), upl.end()),
                          std::vector<ReplyPacketFile>(files.begin() + 1, files.end())};
    }
    BoardReplies board = BuildBoardReplies(packet);
    ReplyFiles files{packet.m_bbs.m_bbsId + ".MSG", std::move(board.m_file), {}};
    // HEADERS.DAT where the packet came with one, VOTING.DAT where votes or polls are among
    // the replies.
    if (!board.m_headers.empty()) {
        files.m_extras.push_back({ReplyHeadersFile, std::move(board.m_headers)});
    }
    if (!board.m_voting.empty()) {
        files.m_extras.push_back({ReplyVotingFile, std::move(board.m_voting)});
    }
    return files;
}

// BBSID.MSG in the reply directory: written by packing, and left there only by a pack that
// did not finish.
std::string LeftReplyFilePath(const Packet& packet) {
    return GetReplyDirectory(packet) + packet.m_bbs.m_bbsId + ".MSG";
}

// Makes the recovery file hold exactly the store, so that a crash brings back neither a
// killed reply nor the old version of an edited one. With the store empty, nothing is left
// to recover: the recovery file goes, and so does a reply file a failed pack left.
int RewriteRecoveryFile(const Packet& packet) {
    const std::string path = RecoveryFilePath(packet.m_bbs.m_bbsId);
    if (Replies(packet).m_index.empty()) {
        ::unlink(LeftReplyFilePath(packet).c_str());
        return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    }
    return ReplaceFile(path, BuildReplyFile(packet));
}

// Packs the reply file into a new reply packet that replaces the old one only when whole: a
// pack that fails or is cut short leaves the old one as it was. The packer writes under the
// final name in a folder of its own (some packers cut or extend other names). 0, or the
// packer's code; or -1 with `error` when the new packet could not be put in place.
int PackIntoPlace(const Packet& packet, const std::string& dir, const std::string& msgPath,
                  const std::vector<std::string>& extraMembers, int& error) {
    const std::string name = ReplyPacketName(packet);
    const std::string staging = dir + name + ".$$$";
    std::error_code ec;
    fs::remove_all(staging, ec);
    if (::mkdir(staging.c_str(), 0700) != 0) {
        error = errno;
        return -1;
    }
    const std::string made = staging + "/" + name;
    int result = PackReplies(packet.m_owner, made, msgPath, packet.m_replyType, extraMembers);
    if (result == 0 && (error = RenameDurably(made, dir + name)) != 0) {
        result = -1;
    }
    fs::remove_all(staging, ec);
    return result;
}

// True when `to` was made a copy of `from`; an existing file there is left alone.
bool CopyWithoutReplacing(const std::string& from, const std::string& to) {
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::skip_existing, ec);
}

// Message 81's reason: why the reply packet was not made; `path` is the file that could not
// be written, or with no error the reply file the archiver could not pack.
std::string PackFailureText(const std::string& path, int writeError) {
    if (writeError == 0) {
        return "The archiver program could not pack the file [" + path + "].";
    }
    if (writeError == ENOSPC || writeError == EDQUOT) {
        return "The disk is full: the file [" + path + "] could not be written.";
    }
    return "The file [" + path + "] could not be written: " + std::strerror(writeError) + ".";
}

// Message 81's advice: the files that hold the replies now, the reply files written before
// the recovery file (which may still hold killed replies).
std::string SalvageText(const std::string& id, std::vector<std::string> files) {
    std::erase_if(files, [](const std::string& file) { return !FileExists(file); });
    if (files.empty() && FileExists(RecoveryFilePath(id))) {
        files.push_back(RecoveryFilePath(id));
    }
    if (files.empty()) {
        return "No file holds a copy of the messages.";
    }
    std::string names;
    for (const std::string& file : files) {
        names += (names.empty() ? "[" : " or [") + file + "]";
    }
    return "You may be able to salvage the messages in the file " + names + " by packing " +
           (files.size() > 1 ? "one of them" : "it") + " into [" + id +
           ".REP] (using ZIP, LHA, etc).";
}

// Reads the raw headers of `data` (a reply file, its first block included) into the store.
// `taken` receives the file blocks after the first that became replies.
int LoadReplyBlocks(Packet& packet, const std::vector<char>& data, std::int32_t& taken) {
    taken = 0;
    const std::size_t fileBlocks = data.size() / BlockSize;
    if (fileBlocks == 0 || !HasRepliesConference(packet)) {
        return -1;
    }
    const std::int32_t base = packet.m_replyBlockCount;
    const auto blocks =
        static_cast<std::int32_t>(std::min(fileBlocks - 1, MaxImageBlocks - std::size_t(base)));
    try {
        packet.m_replies.resize(std::size_t(base + blocks) * BlockSize);
    } catch (const std::bad_alloc&) {
        packet.m_replies.resize(std::size_t(base) * BlockSize);
        return -1;
    }
    // A reply file of its first block alone leaves the store empty, its buffer null.
    std::copy_n(data.data() + BlockSize, std::size_t(blocks) * BlockSize,
                packet.m_replies.data() + std::size_t(base) * BlockSize);
    const ConferenceLookup lookup(packet);
    int result = 0;
    while (taken < blocks) {
        char* block = packet.m_replies.data() + std::size_t(base + taken) * BlockSize;
        const auto& raw = *reinterpret_cast<const RawMessageHeader*>(block);
        std::int32_t count = ParseDecimal(std::string_view(raw.m_blocks, sizeof raw.m_blocks));
        if (count <= 0) {
            result = -1;
            break;
        }
        count = std::min(count, blocks - taken);
        NormaliseHeader(block);
        MessageHeader& header = *reinterpret_cast<MessageHeader*>(block);
        WriteBlockCount(header, count);
        const std::string_view to(header.m_to, strnlen(header.m_to, sizeof header.m_to));
        AssignToConferences(packet, lookup, to, Conference::RepliesNumber, base + taken, false);
        ++packet.m_replyCount;
        taken += count;
    }
    packet.m_replyBlockCount = base + taken;
    packet.m_replies.resize(std::size_t(packet.m_replyBlockCount) * BlockSize);
    UpdateRepliesPercent(packet);
    return result;
}

// What a reply packet's HEADERS.DAT gave one reply.
struct TakenFields {
    std::string m_to;
    std::string m_from;
    std::string m_subject;
    std::string m_inReplyTo;
    bool m_utf8 = false;
};

// The sections of a reply packet's HEADERS.DAT by the header block they name.
std::vector<std::pair<std::int32_t, TakenFields>> ReadReplyHeaders(std::string_view text) {
    std::vector<std::pair<std::int32_t, TakenFields>> sections;
    HeaderFieldReader reader(text);
    for (HeaderField field; reader.Next(field);) {
        const std::int32_t block = SectionBlock(field.m_section);
        if (block <= 0) {
            continue;
        }
        if (sections.empty() || sections.back().first != block) {
            sections.emplace_back(block, TakenFields{});
        }
        TakenFields& taken = sections.back().second;
        if (EqualsNoCase(field.m_key, "To")) {
            taken.m_to = field.m_value;
        } else if (EqualsNoCase(field.m_key, "Sender")) {
            taken.m_from = field.m_value;
        } else if (EqualsNoCase(field.m_key, "Subject")) {
            taken.m_subject = field.m_value;
        } else if (EqualsNoCase(field.m_key, "In-Reply-To")) {
            taken.m_inReplyTo = field.m_value;
        } else if (EqualsNoCase(field.m_key, "Utf8")) {
            taken.m_utf8 = EqualsNoCase(field.m_value, "true");
        }
    }
    return sections;
}

// A reply of a reply packet in the form the store keeps it: what its HEADERS.DAT section
// gave as kludge lines, 0xE3 line ends.
std::string StoredBody(std::string_view body, const TakenFields& taken) {
    const BodyKludges kludges = ReadBodyKludges(body, taken.m_utf8);
    const auto given = [](const std::string& field, std::string_view kludge) {
        return field.empty() ? kludge : std::string_view(field);
    };
    std::string out =
        BuildReplyKludges(given(taken.m_to, kludges.m_to), given(taken.m_from, kludges.m_from),
                          given(taken.m_subject, kludges.m_subject), taken.m_utf8 || kludges.m_utf8,
                          kludges.m_address, given(taken.m_inReplyTo, kludges.m_inReplyTo));
    AppendTextLines(out, body.substr(kludges.m_textStart), taken.m_utf8 || kludges.m_utf8,
                    QwkLineEnd);
    return out;
}

// A reply with its header `raw` and a new body, padded to whole blocks.
void AppendRebuiltReply(std::vector<char>& out, RawMessageHeader raw, std::string body) {
    const std::string counted = std::to_string(PadToBlocks(body));
    std::memset(raw.m_blocks, ' ', sizeof raw.m_blocks);
    std::memcpy(raw.m_blocks, counted.data(), std::min(counted.size(), sizeof raw.m_blocks));
    const auto* bytes = reinterpret_cast<const char*>(&raw);
    out.insert(out.end(), bytes, bytes + BlockSize);
    out.insert(out.end(), body.begin(), body.end());
}

// The replies of a reply file (first block included) that its HEADERS.DAT gave fields or a
// UTF-8 mark, and its votes with their VOTING.DAT sections, turned into the form of the
// store; the others as they are. A vote whose section is missing is left out: the board could
// not read it either.
void TakeReplyHeaders(std::vector<char>& data, std::string_view headers, std::string_view voting) {
    const auto sections = ReadReplyHeaders(headers);
    StoredVoteTexts votes = ReadStoredVoteTexts(voting);
    std::vector<char> out(data.begin(),
                          data.begin() + std::ptrdiff_t(std::min(data.size(), BlockSize)));
    const auto blocks = std::int32_t(data.size() / BlockSize);
    std::int32_t at = 1;
    while (at < blocks) {
        const char* block = data.data() + std::size_t(at) * BlockSize;
        const auto raw = *reinterpret_cast<const RawMessageHeader*>(block);
        std::int32_t count = ParseDecimal(std::string_view(raw.m_blocks, sizeof raw.m_blocks));
        if (count <= 0) {
            break; // the loading stops here too
        }
        count = std::min(count, blocks - at);
        const auto section = std::find_if(sections.begin(), sections.end(),
                                          [at](const auto& s) { return s.first == at; });
        if (raw.m_status == VoteStatus && count == 1) {
            if (const auto vote = votes.find(std::size_t(at) * BlockSize); vote != votes.end()) {
                AppendRebuiltReply(out, raw, std::move(vote->second));
            }
        } else if (section == sections.end()) {
            out.insert(out.end(), block, block + std::size_t(count) * BlockSize);
        } else {
            AppendRebuiltReply(
                out, raw,
                StoredBody(std::string_view(block + BlockSize, std::size_t(count - 1) * BlockSize),
                           section->second));
        }
        at += count;
    }
    out.insert(out.end(),
               data.begin() + std::ptrdiff_t(std::min(data.size(), std::size_t(at) * BlockSize)),
               data.end());
    data = std::move(out);
}

bool IsEarlier(const std::string& path, const std::string& than) {
    struct stat a {
    }, b{};
    return ::stat(path.c_str(), &a) == 0 && ::stat(than.c_str(), &b) == 0 &&
           a.st_mtim.tv_sec < b.st_mtim.tv_sec;
}

// Takes the replies of the recovery file into the store, after moving there those of
// `outside` (a kept recovery file or a reply file a pack left; empty for none); true when
// some were taken.
bool TakeRecoveredReplies(Packet& packet, const std::string& outside) {
    const std::string& id = packet.m_bbs.m_bbsId;
    const std::string recovery = RecoveryFilePath(id);
    std::vector<char> data;
    int error = 0;
    if (!outside.empty()) {
        error = MoveReplies(outside, recovery, id, data);
    } else if (ReadWholeFile(recovery, false, data) != 0) {
        return false;
    }
    std::int32_t taken = 0;
    const std::int32_t before = packet.m_replyCount;
    LoadReplyBlocks(packet, data, taken);
    if (packet.m_replyCount == before) {
        return false;
    }
    // A damaged tail would hide the replies stored after it.
    if (error == 0 && outside.empty() &&
        ::truncate(recovery.c_str(), off_t(BlockSize) * (taken + 1)) != 0) {
        error = errno;
    }
    if (error != 0) {
        ShowMessage(packet.m_owner, Text::RecoveryWriteFailed, WarningStyle, recovery.c_str(),
                    std::strerror(error));
    }
    return true;
}

// Where reply packets of this packet may lie: the reply directory, and the home folder a pack
// falls back to when that directory refuses the reply file.
std::vector<std::string> ReplyPacketPaths(const Packet& packet) {
    const std::string name = ReplyPacketName(packet);
    std::vector<std::string> paths{GetReplyDirectory(packet) + name};
    const std::string home = GetHomeDir() + name;
    std::error_code ec;
    if (home != paths.front() && !fs::equivalent(home, paths.front(), ec)) {
        paths.push_back(home);
    }
    return paths;
}

HeldReplyPacket StampOf(const std::string& path) {
    HeldReplyPacket held{path};
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        held.m_inode = info.st_ino;
        held.m_size = info.st_size;
        held.m_modifiedNs =
            std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    }
    return held;
}

// True when the store holds the replies of the reply packet at `path` as it is now.
bool IsHeld(const Packet& packet, const std::string& path) {
    return std::ranges::find(packet.m_heldReplyPackets, StampOf(path)) !=
           packet.m_heldReplyPackets.end();
}

void Hold(Packet& packet, const std::string& path) {
    std::erase_if(packet.m_heldReplyPackets,
                  [&](const HeldReplyPacket& held) { return held.m_path == path; });
    packet.m_heldReplyPackets.push_back(StampOf(path));
}

// The status line's word for what was taken over, added to what opening says.
void NoteTakenOver(Packet& packet, std::int32_t count, const std::string& from) {
    std::string words =
        LoadMessageString(count == 1 ? Text::ReplyTakenOver : Text::RepliesTakenOver);
    words.replace(words.find("%d"), 2, std::to_string(count));
    AppendStatus(packet.m_openingNote, StatusWithPath(words, from), "; ");
}

// A file that an unpacked reply packet may hold (any letter case); empty when it has none.
std::vector<char> ReadOptionalMember(const std::string& dir, const char* name) {
    std::vector<char> text;
    if (const std::string path = FindPacketFile(dir, name); !path.empty()) {
        ReadWholeFile(path, false, text);
    }
    return text;
}

// The reply file of an unpacked QWK reply packet in `dir`, its HEADERS.DAT fields and
// VOTING.DAT sections taken in; -1 when it holds none.
int ReadQwkReplies(const Packet& packet, const std::string& dir, std::vector<char>& data) {
    const std::string msg = FindPacketFile(dir, packet.m_bbs.m_bbsId + ".MSG");
    if (msg.empty() || ReadWholeFile(msg, false, data) != 0) {
        return -1;
    }
    const std::vector<char> headers = ReadOptionalMember(dir, ReplyHeadersFile);
    const std::vector<char> voting = ReadOptionalMember(dir, ReplyVotingFile);
    TakeReplyHeaders(data, std::string_view(headers.data(), headers.size()),
                     std::string_view(voting.data(), voting.size()));
    return 0;
}

// Takes over the replies of the reply packet at `repPath`, or deletes it when the user says it
// was uploaded; 0 then, -1 when it stays where it is unread.
int TakeOverReplyPacketAt(Packet& packet, const std::string& repPath) {
    const std::string& id = packet.m_bbs.m_bbsId;
    if (IsEarlier(repPath, packet.m_path) &&
        ShowMessage(packet.m_owner, Text::DeleteOldReplyPacket, QuestionStyle | MB_DEFBUTTON2,
                    id.c_str()) == MBID_YES) {
        ::unlink(repPath.c_str());
        return 0;
    }
    // Unpacked beside the recovery file, never over it: both are named BBSID.MSG.
    const std::string dir = GetWorkDir() + "/REP.$$$";
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (::mkdir(dir.c_str(), 0700) != 0) {
        return -1;
    }
    const std::int32_t before = packet.m_replyCount;
    int type = 0;
    int result = UnpackPacket(packet.m_owner, repPath, dir, type);
    if (result == 0) {
        packet.m_replyType = static_cast<std::uint16_t>(type);
        Write(Key::LastReplyType, type);
        std::vector<char> data;
        result = packet.m_blueWave.m_present ? ReadBlueWaveReplies(packet, dir, data)
                                             : ReadQwkReplies(packet, dir, data);
        if (result == 0) {
            std::int32_t taken = 0;
            result = LoadReplyBlocks(packet, data, taken);
        }
    }
    fs::remove_all(dir, ec);
    // Replies before a damaged block count are in the store: what follows cannot be read.
    if (result != 0 && packet.m_replyCount == before) {
        return -1;
    }
    Hold(packet, repPath);
    NoteTakenOver(packet, packet.m_replyCount - before, repPath);
    return 0;
}

// After a pack into `repPath`: the other reply packets whose replies it holds now go, so that
// no later open takes them over twice.
void ReplaceHeldReplyPackets(Packet& packet, const std::string& repPath) {
    for (const HeldReplyPacket& held : packet.m_heldReplyPackets) {
        if (held.m_path != repPath && IsHeld(packet, held.m_path)) {
            ::unlink(held.m_path.c_str());
        }
    }
    packet.m_heldReplyPackets.clear();
    Hold(packet, repPath);
}

} // namespace

bool InReplyStore(const Packet& packet, const MessageHeader* message) {
    const char* at = reinterpret_cast<const char*>(message);
    return at >= packet.m_replies.data() &&
           at + BlockSize <= packet.m_replies.data() + packet.m_replies.size();
}

bool CanNameReplyFiles(const Packet& packet) {
    if (IsUsableBbsId(packet.m_bbs.m_bbsId)) {
        return true;
    }
    ShowMessage(packet.m_owner, Text::BbsIdUnfitForReplies, WarningStyle,
                PrintableBbsId(packet.m_bbs.m_bbsId).c_str());
    return false;
}

std::string GetReplyDirectory(const Packet& packet) {
    const std::string dir = Query(Key::ReplyPath);
    // Beside the packet, where the user uploads from, however the program was started; a
    // packet without a file (a packet configuration) has the start directory.
    std::error_code ec;
    const fs::path base = packet.m_path.empty() ? fs::current_path(ec)
                                                : fs::absolute(packet.m_path, ec).parent_path();
    return WithSlash((base / dir).lexically_normal().string());
}

int AddReply(Packet& packet, std::span<const char> record) {
    const std::size_t blocks = record.size() / BlockSize;
    if (!HasRepliesConference(packet) || record.size() % BlockSize != 0 || blocks == 0 ||
        blocks > MaxImageBlocks - std::size_t(packet.m_replyBlockCount)) {
        return -1;
    }
    const auto& given = *reinterpret_cast<const MessageHeader*>(record.data());
    if (given.BlockCount() != std::int32_t(blocks) || !CanNameReplyFiles(packet)) {
        return -1;
    }
    Conference& replies = Replies(packet);
    const std::int32_t at = packet.m_replyBlockCount;
    try {
        replies.m_index.reserve(replies.m_index.size() + 1);
        packet.m_replies.resize(std::size_t(at) * BlockSize + record.size());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(packet.m_replies.data() + std::size_t(at) * BlockSize, record.data(),
                record.size());
    MessageHeader& header = StoredHeader(packet, at);
    if ((Query(Key::QuotingStyle) & Quoting::UpperCase) != 0) {
        UpperCase(header.m_to);
        UpperCase(header.m_from);
        UpperCase(header.m_subject);
    }
    ++packet.m_replyCount;
    packet.m_replyBlockCount += std::int32_t(blocks);
    replies.m_index.push_back(at);
    replies.m_currentPosition = std::int32_t(replies.m_index.size()) - 1;
    replies.m_flags |= Conference::RepliesChanged;
    UpdateRepliesPercent(packet);

    const std::string& id = packet.m_bbs.m_bbsId;
    const std::string recovery = RecoveryFilePath(id);
    // The recovery file holds the whole store: the first reply after a pack or a take-over
    // writes every reply kept, each later one is added to the end.
    int error = 0;
    if (FileExists(recovery)) {
        std::vector<char> raw;
        AppendRawReply(packet, at, raw, header);
        error = AppendDurably(recovery, ReplyFileFirstBlock(id), raw);
    } else {
        error = RewriteRecoveryFile(packet);
    }
    if (error != 0) {
        ShowMessage(packet.m_owner, Text::RecoveryWriteFailed, WarningStyle, recovery.c_str(),
                    std::strerror(error));
        return ReplyNotRecoverable;
    }
    return 0;
}

int KillReply(Packet& packet) {
    if (packet.m_currentConference != RepliesConference || !HasRepliesConference(packet)) {
        return -1;
    }
    Conference& replies = Replies(packet);
    const std::int32_t position = packet.m_currentPosition;
    if (position < 0 || std::size_t(position) >= replies.m_index.size()) {
        return -1;
    }
    MessageImage store;
    std::vector<std::int32_t> index;
    try {
        store.reserve(packet.m_replies.size());
        index.reserve(replies.m_index.size());
        for (std::size_t i = 0; i < replies.m_index.size(); ++i) {
            if (i == std::size_t(position)) {
                continue;
            }
            const std::int32_t block = replies.m_index[i];
            const char* from = packet.m_replies.data() + std::size_t(block) * BlockSize;
            index.push_back(std::int32_t(store.size() / BlockSize));
            store.insert(store.end(), from,
                         from + std::size_t(StoredBlocks(packet, block)) * BlockSize);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    packet.m_replies = std::move(store);
    replies.m_index = std::move(index);
    packet.m_replyBlockCount = std::int32_t(packet.m_replies.size() / BlockSize);
    packet.m_replyCount = std::int32_t(replies.m_index.size());
    // The position now names the reply after the killed one, or the one before at the end.
    const std::int32_t left = std::int32_t(replies.m_index.size());
    packet.m_currentPosition = left == 0 ? -1 : std::min(position, left - 1);
    replies.m_currentPosition = packet.m_currentPosition;
    replies.m_flags |= Conference::RepliesChanged;
    UpdateRepliesPercent(packet);
    // A file that cannot be rewritten keeps the killed reply: a crash then brings back more,
    // never less.
    RewriteRecoveryFile(packet);
    return 0;
}

int KillReplyAt(Packet& packet, std::int32_t position) {
    if (!HasRepliesConference(packet)) {
        return -1;
    }
    // Positions after the killed reply move up by one.
    const auto after = [position](std::int32_t at) { return at > position ? at - 1 : at; };
    Conference& replies = Replies(packet);
    const std::int16_t conference = packet.m_currentConference;
    const std::int32_t current = packet.m_currentPosition;
    const std::int32_t remembered = replies.m_currentPosition;
    packet.m_currentConference = RepliesConference;
    packet.m_currentPosition = position;
    const bool killed = KillReply(packet) == 0;
    packet.m_currentConference = conference;
    packet.m_currentPosition = current;
    if (!killed) {
        return -1;
    }
    const std::int32_t left = std::int32_t(replies.m_index.size());
    replies.m_currentPosition = std::min(after(remembered), left - 1);
    if (conference == RepliesConference) {
        packet.m_currentPosition = std::min(after(current), left - 1);
    }
    return 0;
}

int PackRepliesNow(Packet& packet) {
    if (!HasRepliesConference(packet) || !CanNameReplyFiles(packet)) {
        return -1;
    }
    const std::string& id = packet.m_bbs.m_bbsId;
    std::string dir = GetReplyDirectory(packet);
    // Area changes of a Blue Wave packet go out without any reply.
    const bool configurationOnly =
        packet.m_membershipChanged && packet.m_blueWave.m_info.TakesConfiguration();
    if (Replies(packet).m_index.empty() && !configurationOnly) {
        const std::string repPath = dir + ReplyPacketName(packet);
        if (FileExists(repPath) &&
            ShowMessage(packet.m_owner, Text::DeleteEmptiedReplyPacket,
                        QuestionStyle | MB_DEFBUTTON2, repPath.c_str()) == MBID_YES) {
            ::unlink(repPath.c_str());
        }
        RewriteRecoveryFile(packet); // every reply was killed: nothing to keep
        return -1;
    }
    ReplyFiles files = BuildReplyFiles(packet);
    bool created = false;
    int writeError = ReplaceFile(dir + files.m_main, files.m_mainBytes, &created);
    if (!created) {
        // Said once a session: a second pack falls back the same way.
        if (packet.m_refusedReplyDir != dir) {
            ShowMessage(packet.m_owner, Text::ReplyPacketToHome, WarningStyle, id.c_str(),
                        dir.c_str(), id.c_str());
            packet.m_refusedReplyDir = dir;
        }
        dir = GetHomeDir();
        writeError = ReplaceFile(dir + files.m_main, files.m_mainBytes);
    }
    const std::string msgPath = dir + files.m_main;
    const std::string repPath = dir + ReplyPacketName(packet);
    if (writeError == 0 && FileExists(repPath) && !IsHeld(packet, repPath)) {
        // Its replies join the new packet; one that cannot be read is never replaced.
        if (TakeOverReplyPacketAt(packet, repPath) != 0) {
            ::unlink(msgPath.c_str());
            RewriteRecoveryFile(packet); // the next open offers the store back
            ShowMessage(packet.m_owner, Text::ReplyPacketFailed, WarningStyle, id.c_str(),
                        ("The reply packet [" + repPath +
                         "] holds replies that could not be read, so it was not replaced.")
                            .c_str(),
                        SalvageText(id, {}).c_str());
            return -1;
        }
        files = BuildReplyFiles(packet);
        writeError = ReplaceFile(msgPath, files.m_mainBytes);
    }
    int result = -1;
    std::string failedFile = msgPath;
    std::vector<std::string> salvage;
    // Beside the reply file only while packing.
    std::vector<std::string> extraMembers;
    for (const ReplyPacketFile& extra : files.m_extras) {
        if (writeError != 0) {
            break;
        }
        const std::string path = dir + extra.m_name;
        writeError =
            ReplaceFile(path, std::span<const char>(extra.m_bytes.data(), extra.m_bytes.size()));
        if (writeError != 0) {
            failedFile = path;
        }
        extraMembers.push_back(extra.m_name);
    }
    const bool written = writeError == 0;
    if (written) {
        result = PackIntoPlace(packet, dir, msgPath, extraMembers, writeError);
    }
    for (const std::string& name : extraMembers) {
        ::unlink((dir + name).c_str());
    }
    if (written) {
        if (result == 0) {
            ::unlink(msgPath.c_str());
            ::unlink(RecoveryFilePath(id).c_str());
            ReplaceHeldReplyPackets(packet, repPath);
            SendStatusText(packet.m_owner,
                           StatusWithPath(LoadMessageString(Text::RepliesPackedInto), repPath),
                           StatusKept);
            return 0;
        }
        if (writeError != 0) {
            failedFile = repPath;
        }
        salvage.push_back(msgPath);
        const std::string homeCopy = GetHomeDir() + files.m_main;
        if (CopyWithoutReplacing(msgPath, homeCopy)) {
            salvage.push_back(homeCopy);
        }
    }
    ShowMessage(packet.m_owner, Text::ReplyPacketFailed, WarningStyle, id.c_str(),
                PackFailureText(failedFile, writeError).c_str(), SalvageText(id, salvage).c_str());
    return result;
}

void AddControlMessages(Packet& packet) {
    std::uint16_t netmail = 0;
    for (std::size_t i = FirstPacketConference; i < packet.m_conferences.size(); ++i) {
        if (strcasecmp(packet.m_conferences[i].m_name.c_str(), "NETMAIL") == 0) {
            netmail = packet.m_conferences[i].m_number;
            break;
        }
    }
    // Taken first: AddReply grows the replies conference's index inside the table.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> requests;
    for (const Conference& conference : packet.m_conferences) {
        const auto request = static_cast<std::uint8_t>(
            conference.m_flags & (Conference::AddRequested | Conference::DropRequested));
        if (request != 0) {
            requests.emplace_back(conference.m_number, request);
        }
    }
    // DOOR.ID's form only with a name to send it to; otherwise the QMAIL form, which alone
    // carries the conference number in its text and so may be filed under NETMAIL.
    const bool doorForm = packet.m_door.m_controlFlags != 0 && !packet.m_door.m_controlName.empty();
    const std::string prefix = GetTaglinePrefix().substr(0, TaglinePrefixLimit);
    if (prefix.empty()) {
        return;
    }
    // One time stamp for the whole set.
    const std::tm local = LocalNow();
    const std::string timeText = QwkTime(local);
    const std::string dateText = QwkDate(local);
    for (const auto& [conferenceNumber, request] : requests) {
        const bool add = request == Conference::AddRequested;
        std::vector<char> record(2 * BlockSize, '\0');
        auto& header = *reinterpret_cast<MessageHeader*>(record.data());
        header.m_status = '*';
        std::string body;
        if (doorForm) {
            PutText(header.m_to, packet.m_door.m_controlName);
            PutText(header.m_subject, add ? "ADD" : "DROP");
        } else {
            PutText(header.m_to, "QMAIL");
            PutText(header.m_subject, "CONFIG");
            body = (add ? "ADD " : "DROP ") + std::to_string(conferenceNumber);
        }
        body += QwkLineEnd + prefix + QwkLineEnd;
        std::memcpy(record.data() + BlockSize, body.data(), std::min(body.size(), BlockSize));
        PutText(header.m_reference, "0");
        PutText(header.m_from, packet.m_bbs.m_userName);
        PutText(header.m_blocks, "2");
        header.m_active = ActiveFlag;
        const std::uint16_t number = !doorForm && netmail != 0 ? netmail : conferenceNumber;
        header.SetConferenceNumber(number);
        PutText(header.m_number, std::to_string(number));
        PutText(header.m_time, timeText);
        PutText(header.m_date, dateText);
        AddReply(packet, record);
    }
}

int RecoverReplies(Packet& packet) {
    const std::string& id = packet.m_bbs.m_bbsId;
    if (!IsUsableBbsId(id) || !HasRepliesConference(packet)) {
        return -1;
    }
    const std::string recovery = RecoveryFilePath(id);
    const std::string kept = KeptRecoveryPath(id);
    const std::string left = LeftReplyFilePath(packet);
    const bool haveRecovery = FileExists(recovery);
    // A reply file left by a pack is never newer than a recovery file.
    std::string outside;
    if (FileExists(kept)) {
        outside = kept;
    } else if (!haveRecovery && FileExists(left)) {
        outside = left;
    }
    if (!haveRecovery && outside.empty()) {
        return -1;
    }
    // One question for every file: a file already moved after a crash is never offered twice.
    const bool wanted =
        ShowMessage(packet.m_owner, Text::RecoverReplies, QuestionStyle, id.c_str()) == MBID_YES;
    const bool recovered = wanted && TakeRecoveredReplies(packet, outside);
    if (!wanted) {
        ::unlink(recovery.c_str());
        ::unlink(kept.c_str());
    }
    if (!wanted || outside != left) {
        ::unlink(left.c_str());
    }
    if (!recovered) {
        return -1;
    }
    Replies(packet).m_flags |= Conference::RepliesChanged;
    return 0;
}

void TakeOverEarlierReplies(Packet& packet) {
    if (!CanNameReplyFiles(packet)) {
        return;
    }
    if (RecoverReplies(packet) != 0) {
        TakeOverReplyPacket(packet);
        return;
    }
    // Recovered replies hold those of the reply packets already, in their order.
    for (const std::string& repPath : ReplyPacketPaths(packet)) {
        if (FileExists(repPath)) {
            Hold(packet, repPath);
        }
    }
    if (ShowMessage(packet.m_owner, Text::PackRestoredReplies, QuestionStyle) == MBID_YES) {
        PackRepliesNow(packet);
    }
}

int PackPendingReplies(Packet& packet) {
    if (!HasRepliesConference(packet)) {
        return -1;
    }
    const bool changed = (Replies(packet).m_flags & Conference::RepliesChanged) != 0;
    if (!changed && !packet.m_membershipChanged) {
        return 0;
    }
    // A Blue Wave packet's area changes go out in its offline configuration file, where the
    // board takes one.
    if (packet.m_membershipChanged && !packet.m_blueWave.m_present) {
        AddControlMessages(packet);
    } else if (packet.m_membershipChanged && !packet.m_blueWave.m_info.TakesConfiguration()) {
        ShowMessage(packet.m_owner, Text::BlueWaveNoConfiguration, WarningStyle,
                    packet.m_bbs.m_bbsId.c_str());
    }
    return PackRepliesNow(packet);
}

int TakeOverReplyPacket(Packet& packet) {
    if (!IsUsableBbsId(packet.m_bbs.m_bbsId) || !HasRepliesConference(packet)) {
        return -1;
    }
    int taken = 0;
    for (const std::string& repPath : ReplyPacketPaths(packet)) {
        const std::int32_t before = packet.m_replyCount;
        if (FileExists(repPath) && TakeOverReplyPacketAt(packet, repPath) == 0 &&
            packet.m_replyCount > before) {
            ++taken;
        }
    }
    if (taken > 1) {
        // The next pack puts them into one reply packet and removes the other.
        Replies(packet).m_flags |= Conference::RepliesChanged;
    }
    return taken > 0 ? 0 : -1;
}

int LoadReplyFile(Packet& packet, const std::string& path) {
    std::vector<char> data;
    if (ReadWholeFile(path, false, data) != 0) {
        return -1;
    }
    std::int32_t taken = 0;
    return LoadReplyBlocks(packet, data, taken);
}

} // namespace zor
