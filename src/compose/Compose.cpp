/*
 * Prepares, checks and stores replies. MakeComposeRequest copies what the answered or edited
 * message supplies, ComputeHeaderFields derives the header's starting values and choices from it,
 * and BuildReplyBlock joins header, kludges and text into one record for the reply store. For an
 * external editor, ComposeExternally writes the text to a file and starts a thread that runs the
 * editor and posts the request back to the window; ReadReplyFile reads such a file into the reply
 * text. The thread leaves the packet alone, and g_externalEdit lets one such session run at a
 * time.
 */
#include "compose/Compose.h"

#include "compose/ReplyText.h"
#include "compose/Taglines.h"
#include "core/Paths.h"
#include "core/RecoveryFiles.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "core/UserMessages.h"
#include "external/Sessions.h"
#include "packet/BlueWavePacket.h"
#include "packet/BodyKludges.h"
#include "packet/ReplyStore.h"
#include "packet/TextEncoding.h"
#include "packet/ToReaderFile.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace zor {

const HeaderFieldIds InternalEditorFieldIds{451, 450, 452, 454, 453, 455, 458, 2, 480, 609};
const HeaderFieldIds WriteNewFieldIds{280, 281, 282, 283, 284, 285, 286, 2, 287, 288};

namespace {

constexpr unsigned kExternalEditStack = 8192;

// True from the start of ComposeExternally until its thread is done. The thread clears it, or
// ComposeExternally itself when no thread was started.
std::atomic<bool> g_externalEdit{false};

// Copies at most the field's size - 1 bytes; the record is zeroed, so the NUL stays.
template <std::size_t N> void SetField(char (&field)[N], std::string_view text) {
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
}

// Adds a name unless an entry already begins with it; the list stays sorted.
void OfferName(std::vector<std::string>& list, const std::string& name) {
    if (std::any_of(list.begin(), list.end(),
                    [&](const std::string& entry) { return StartsWithNoCase(entry, name); })) {
        return;
    }
    const auto at = std::find_if(list.begin(), list.end(), [&](const std::string& entry) {
        return strcasecmp(entry.c_str(), name.c_str()) > 0;
    });
    list.insert(at, name);
}

// The reply's header and body blocks, as far as the store holds them.
std::vector<char> StoredBlocks(const Packet& packet, const MessageHeader& header) {
    // The header must lie inside m_replies itself, not be a copy, because the bytes left are
    // counted from its address to the end of the store.
    const char* begin = reinterpret_cast<const char*>(&header);
    const char* storeEnd = packet.m_replies.data() + packet.m_replies.size();
    const std::int32_t blocks = std::max<std::int32_t>(header.BlockCount(), 1);
    const std::size_t bytes = std::min<std::size_t>(static_cast<std::size_t>(blocks) * BlockSize,
                                                    static_cast<std::size_t>(storeEnd - begin));
    std::vector<char> record(begin, begin + bytes);
    // Reading a reply sets its mark; that does not make it another reply.
    record[BlockSize - 1] = static_cast<char>(record[BlockSize - 1] & ~MessageHeader::ReadMark);
    return record;
}

// The replies conference's position of the reply with these blocks, or -1.
std::int32_t FindReply(const Packet& packet, const std::vector<char>& record) {
    std::int32_t count = 0;
    // The search goes by content, so no position has to stay valid while the user writes.
    GetMessageCount(packet, RepliesConference, count);
    for (std::int32_t position = 0; position < count; ++position) {
        const MessageHeader* header = nullptr;
        if (GetHeader(packet, RepliesConference, position, header) == 0 &&
            StoredBlocks(packet, *header) == record) {
            return position;
        }
    }
    return -1;
}

// Kills the reply with these blocks wherever the reader stands.
void RemoveEditedReply(Packet& packet, const std::vector<char>& record) {
    if (const std::int32_t position = FindReply(packet, record); position >= 0) {
        KillReplyAt(packet, position);
    }
}

// The personal and replies conferences list messages of other conferences and hold none.
bool HoldsMessages(std::uint16_t number) {
    // Numbers from 32768 up turn negative as signed 16-bit values: 32767 passes, 65535 becomes -1
    // and does not.
    return static_cast<std::int16_t>(number) >= 0;
}

// The header must come in zeroed, as SetField writes no NUL of its own, and `blocks` counts the
// header block too. The conference number is stored twice: through SetConferenceNumber, and as
// text in m_number, where a QWK reply has it in place of a message number.
void FillHeader(MessageHeader& header, const ReplyFields& fields, std::uint16_t number,
                const ComposeRequest& request, std::size_t blocks) {
    header.m_status = fields.isPrivate ? '*' : ' ';
    SetField(header.m_number, std::to_string(number));
    const std::tm now = LocalNow();
    SetField(header.m_date, QwkDate(now));
    SetField(header.m_time, QwkTime(now));
    SetField(header.m_to, std::string_view(fields.to).substr(0, HeaderFieldLength));
    SetField(header.m_from, std::string_view(fields.from).substr(0, HeaderFieldLength));
    SetField(header.m_subject, std::string_view(fields.subject).substr(0, HeaderFieldLength));
    if (request.message) {
        const MessageHeader& message = *request.message;
        // An answer refers to the number of the message answered. An edit's message is the old
        // reply itself, so its reference is carried over, or the link to the answered message
        // would be lost.
        SetField(header.m_reference, request.mode == ComposeEdit ? FieldText(message.m_reference)
                                                                 : FieldText(message.m_number));
    }
    SetField(header.m_blocks, std::to_string(blocks));
    header.SetConferenceNumber(number);
}

// Owns the request while the editor runs. Only result 1 hands it on to the window; otherwise it is
// destroyed here and the user gets a message box or the window UM_EXTEDITFAILED. An empty editor
// command counts as a failure.
void ExternalEditThread(std::unique_ptr<ComposeRequest> request, const std::string& editor) {
    const std::string file = GetWorkDir() + "/" + ReplyEditFile;
    // Copied first because the request is moved away in the same call that needs the owner.
    const WindowHandle owner = request->owner;
    const int result = editor.empty() ? 0 : RunEditSession(editor, file);
    if (result == 1) {
        PostOwned(owner, UM_EXTEDITDONE, std::move(request));
    } else if (result == SessionEndedAtOnce) {
        // The text holds nothing of the user's: there is no reply to store.
        PostMessageBox(owner, Text::EditorReturnedAtOnce, WarningStyle, file);
    } else {
        PostMsg(owner, UM_EXTEDITFAILED);
    }
    // Cleared on all three outcomes, and last, so that no second session starts before this one
    // has reported.
    g_externalEdit = false;
}

// The netmail conferences and the address to offer: the edited reply's own, else where the
// answered message came from.
void OfferNetmailAddress(HeaderFieldValues& values, const Packet& packet,
                         const ComposeRequest& request) {
    for (const ConferenceChoice& choice : values.conferences) {
        if (WantsFidoAddress(packet, choice.index)) {
            values.addressConferences.push_back(choice.index);
        }
    }
    if (values.addressConferences.empty() || !request.message) {
        return;
    }
    if (request.mode == ComposeEdit) {
        // The saved record starts with the header block, so the body begins one block in; a record
        // of the header alone has no address to read.
        if (request.editedReply.size() > BlockSize) {
            const std::string_view body(request.editedReply.data() + BlockSize,
                                        request.editedReply.size() - BlockSize);
            values.address = std::string(ReadBodyKludges(body).m_address);
        }
    } else if (const BwOrigin* origin = NetmailOrigin(
                   packet, values.conference, ParseDecimalField(request.message->m_number))) {
        values.address = FidoAddressText({origin->m_zone, origin->m_net, origin->m_node, 0});
    }
}

} // namespace

// Copies the header, so the request does not depend on the caller's message, but keeps the packet
// as a pointer, so the packet must outlive the request. `holder` is the packet the message is read
// from when that is not `packet`; the reply itself still goes to `packet`.
ComposeRequest MakeComposeRequest(Packet& packet, WindowHandle owner, const MessageHeader* message,
                                  std::string title, int mode, const Packet* holder) {
    ComposeRequest request;
    request.packet = &packet;
    request.owner = owner;
    request.title = std::move(title);
    request.mode = mode;
    if (message != nullptr) {
        const Packet& source = holder != nullptr ? *holder : packet;
        request.message = *message;
        request.messageFields = GetLongFields(source, *message);
        request.messageUtf8 = IsUtf8Message(source, *message);
        request.answeredElsewhere = holder != nullptr && holder != &packet;
        if (request.answeredElsewhere) {
            const LongHeader* fields = FindLongHeader(source, *message);
            request.inReplyTo = fields != nullptr ? std::string(fields->m_messageId) : "";
        }
        if (mode == ComposeEdit && InReplyStore(packet, message)) {
            // These blocks identify the old reply when BuildReplyBlock replaces it. StoredBlocks
            // gets the original header, since the request's copy lies outside the store.
            request.editedReply = StoredBlocks(packet, *message);
            // An edit keeps what the reply answers.
            request.inReplyTo = ReadBodyKludges(GetMessageText(packet, *message)).m_inReplyTo;
        }
    }
    return request;
}

// A name with any lower-case letter is taken to be spelled as wanted and returned as is: "Ann
// McRae" stays, "ANN LEE" becomes "Ann Lee".
std::string FormatUserName(std::string name) {
    const auto isLower = [](unsigned char c) { return std::islower(c) != 0; };
    if (std::any_of(name.begin(), name.end(), isLower)) {
        return name;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool wordStart = i == 0 || std::isspace(static_cast<unsigned char>(name[i - 1]));
        name[i] = static_cast<char>(wordStart ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

// Offers the names of the current message and its neighbours in one direction, up to the first
// with another subject. Neighbours make up a thread only in subject order, which the caller
// checks. `step` must not be 0, or the walk would stay on one message.
void AddThreadNames(std::vector<std::string>& toList, const Packet& packet, int step) {
    const MessageHeader* current = nullptr;
    std::int32_t count = 0;
    if (GetCurrentHeader(packet, current) != 0 || GetMessageCount(packet, -1, count) != 0) {
        return;
    }
    const std::string_view thread =
        SkipReplyPrefix(FieldText(current->m_subject).substr(0, HeaderFieldLength));
    for (std::int32_t position = packet.m_currentPosition; position >= 0 && position < count;
         position += step) {
        const MessageHeader* header = nullptr;
        if (GetHeader(packet, -1, position, header) != 0) {
            break;
        }
        if (CompareSubjects(SkipReplyPrefix(FieldText(header->m_subject)), thread) != 0) {
            break;
        }
        OfferName(toList, std::string(FieldText(header->m_from)));
        OfferName(toList, std::string(FieldText(header->m_to)));
    }
}

// The steps build on each other: first a target conference number, then the position that carries
// it, then the alias and netmail address that depend on that position. `filled` is set only at the
// end, so an early return leaves it untouched.
HeaderFieldValues ComputeHeaderFields(const Packet& packet, const ComposeRequest& request,
                                      bool subjectOrder) {
    HeaderFieldValues values;
    BbsInfo bbs;
    int count = 0;
    if (GetBbsInfo(packet, bbs) != 0 || GetConferenceCount(packet, count) != 0) {
        return values;
    }
    int current = -1;
    std::uint16_t target = 0;
    bool hasTarget = GetCurrentConference(packet, current) == 0 &&
                     GetConferenceNumber(packet, current, target) == 0;
    values.toList = {"All"};
    values.fieldLength = SupportsLongFields(packet) ? LongHeaderFieldLength : HeaderFieldLength;
    const auto fit = [&values](const std::string& field) {
        return field.substr(0, values.fieldLength);
    };
    const bool edit = request.mode == ComposeEdit;
    if (request.message) {
        const MessageHeader& message = *request.message;
        const LongFields& shown = request.messageFields;
        // An answer goes to the writer of the message, while an edit keeps both names of the
        // reply.
        values.to = fit(edit ? shown.m_to : shown.m_from);
        if (edit) {
            values.from = fit(shown.m_from);
        }
        // The walks start at the packet's current message, which says nothing about a message held
        // by another packet.
        if (subjectOrder && !request.answeredElsewhere) {
            AddThreadNames(values.toList, packet, -1);
            AddThreadNames(values.toList, packet, +1);
        }
        values.subject = fit(shown.m_subject);
        target = message.ConferenceNumber();
        hasTarget = true;
        // Blank and '-' count as public; any other status makes the reply start as private.
        values.isPrivate = message.m_status != '-' && message.m_status != ' ';
    } else if (hasTarget && !HoldsMessages(target)) {
        // Written in the personal or replies conference: the current message's conference.
        const MessageHeader* current = nullptr;
        hasTarget = GetCurrentHeader(packet, current) == 0;
        target = hasTarget ? current->ConferenceNumber() : target;
    }
    if (!edit) {
        values.from = FormatUserName(bbs.m_userName);
    }
    values.fromList = {FormatUserName(bbs.m_userName)};
    if (!packet.m_toReader.m_alias.empty()) {
        values.fromList.push_back(fit(packet.m_toReader.m_alias));
    }
    values.tagline = PickTagline();
    for (int index = 0; index < count; ++index) {
        const Conference& conference = packet.m_conferences[static_cast<std::size_t>(index)];
        if (!HoldsMessages(conference.m_number)) {
            continue;
        }
        if (hasTarget && values.conference < 0 && conference.m_number == target) {
            values.conference = index;
            values.conferenceName = conference.m_name;
        }
        values.conferences.push_back({conference.m_name, index});
    }
    // A new message always has a conference that can take it: the first, when no other fits.
    if (!request.message && values.conference < 0 && !values.conferences.empty()) {
        // An answer gets no such fallback: its position stays negative, which BuildReplyBlock
        // refuses.
        values.conference = values.conferences.front().index;
        values.conferenceName = values.conferences.front().name;
    }
    // An area where the board wants the alias gets it as From.
    if (const BwArea* area = AreaOfConference(packet, values.conference);
        !edit && area != nullptr && (area->m_flags & BwAreaRecord::AliasName) != 0 &&
        !packet.m_toReader.m_alias.empty()) {
        // Overrides the user name set above, and has to wait until the conference is known. An
        // edit keeps its From.
        values.from = fit(packet.m_toReader.m_alias);
    }
    OfferNetmailAddress(values, packet, request);
    for (int i = 0, taglines = TaglineCount(); i < taglines; ++i) {
        std::string text;
        if (TaglineAt(i, text) == 0) {
            values.taglines.push_back(std::move(text));
        }
    }
    values.filled = true;
    return values;
}

std::optional<Text> CheckHeaderFields(std::string_view from, std::string_view to,
                                      std::string_view subject, int conference) {
    if (from.empty()) {
        return Text::FromFieldMissing;
    }
    if (to.empty()) {
        return Text::ToFieldMissing;
    }
    if (subject.empty()) {
        return Text::SubjectFieldMissing;
    }
    if (conference < FirstPacketConference) {
        return Text::ConferenceMissing;
    }
    return std::nullopt;
}

std::optional<Text> CheckNetmailAddress(const Packet& packet, int conference,
                                        std::string_view address) {
    if (WantsFidoAddress(packet, conference) && !ParseFidoAddress(address)) {
        return Text::NetmailAddressInvalid;
    }
    return std::nullopt;
}

// Builds the record from the inside out: text, tagline, encoding, kludges in front, then the
// header block and the fill. Returns false when the text is empty, the conference cannot hold
// messages or AddReply fails; an edited reply is then left in place.
bool BuildReplyBlock(Packet& packet, const ReplyFields& fields, const ComposeRequest& request,
                     std::string_view text) {
    std::uint16_t number = 0;
    if (text.empty() || fields.conference < 0 ||
        GetConferenceNumber(packet, fields.conference, number) != 0 || !HoldsMessages(number)) {
        return false;
    }
    FormattedText body = IsToggleSet(Toggle::AutoFormatReplies)
                             ? FormatReplyText(text, 0, SourceLines::Keep)
                             : CopyReplyText(text);
    std::string record = std::move(body.m_text);
    // Takes the smaller of the two lengths because resize with a larger one would pad the text
    // with NULs.
    record.resize(std::min(body.m_end, record.size()));
    AppendTagline(record, fields.tagline); // with "Taglines Enabled" only
    // UTF-8 only in answer to a UTF-8 message, and only when the user allows it.
    const bool utf8 = request.messageUtf8 && IsOn(Key::Utf8Replies);
    const auto encoded = [utf8](std::string_view text) {
        return utf8 ? Cp437LinesToUtf8(text) : std::string(text);
    };
    // An address that does not parse becomes an empty string here without an error;
    // CheckNetmailAddress is what reports it.
    const std::optional<FidoAddress> address = WantsFidoAddress(packet, fields.conference)
                                                   ? ParseFidoAddress(fields.address)
                                                   : std::nullopt;
    record =
        BuildReplyKludges(encoded(fields.to), encoded(fields.from), encoded(fields.subject), utf8,
                          address ? FidoAddressText(*address) : std::string(), request.inReplyTo) +
        encoded(record);
    // The text is followed by fill up to the end of a whole block, and a text of whole
    // blocks by one block of fill.
    const std::size_t blocks = (BlockSize + record.size() + BlockSize) / BlockSize;
    const char fill = std::getenv("ZORNULLPAD") != nullptr ? '\0' : ' ';
    record.insert(0, BlockSize, '\0');
    // With blocks of 128 bytes, a record of 100 gives (128 + 100 + 128) / 128 = 2, the header and
    // one text block; a record of 128 gives 3, the last all fill.
    record.resize(blocks * BlockSize, fill);
    MessageHeader header{};
    FillHeader(header, fields, number, request, blocks);
    std::memcpy(record.data(), &header, BlockSize);
    // A reply the recovery file could not take is stored all the same (the user was told).
    if (AddReply(packet, std::span<const char>(record.data(), record.size())) < 0) {
        return false;
    }
    // The new reply goes in before the old one is killed, so a failed add does not cost the user
    // the old one. editedReply is empty when the edited message was not in the reply store.
    if (request.mode == ComposeEdit && !request.editedReply.empty()) {
        RemoveEditedReply(packet, request.editedReply);
    }
    return true;
}

// Returns -1 when the file cannot be read. Characters that CP437 lacks only bring up a warning:
// the converted text is still handed back with 0.
int ReadReplyFile(std::string& text, WindowHandle owner) {
    std::vector<char> data;
    if (ReadWholeFile(ReplyEditFile, true, data) != 0) {
        return -1;
    }
    std::size_t lacking = 0;
    text = TextFileToCp437(std::string_view(data.data(), data.size()), lacking);
    if (lacking > 0) {
        const std::string path = GetWorkDir() + "/" + ReplyEditFile;
        ShowMessage(owner, Text::CharactersReplaced, WarningStyle, path.c_str());
    }
    return 0;
}

// Returns -1 when a session is already running or the thread cannot be started. A file that could
// not be written gives 0 all the same, as the window hears of it through UM_EXTEDITFAILED.
int ComposeExternally(Packet& packet, WindowHandle owner, const MessageHeader* message,
                      std::string title, int mode, const Packet* holder) {
    // Tests and sets in one step, so two calls cannot both get through.
    if (g_externalEdit.exchange(true)) {
        return -1;
    }
    // Written here, on the window's thread: the packet has no lock.
    if (WriteReplyEditFile(holder != nullptr ? *holder : packet, message, mode == ComposeEdit) !=
        0) {
        g_externalEdit = false;
        PostMsg(owner, UM_EXTEDITFAILED);
        return 0;
    }
    auto request = std::make_unique<ComposeRequest>(
        MakeComposeRequest(packet, owner, message, std::move(title), mode, holder));
    const std::string editor = QueryStored(Key::Editor).value_or(DefaultEditor());
    // Ownership crosses to the thread as a bare pointer, which the thread puts back into a
    // unique_ptr. If the thread never starts, the request is still this function's to delete.
    auto* handed = request.release();
    if (StartThread(
            [handed, editor] {
                ExternalEditThread(std::unique_ptr<ComposeRequest>(handed), editor);
            },
            kExternalEditStack) < 0) {
        delete handed;
        g_externalEdit = false;
        return -1;
    }
    return 0;
}

bool ExternalEditRunning() {
    return g_externalEdit;
}

} // namespace zor
