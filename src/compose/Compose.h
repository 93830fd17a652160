// Header fields, reply storing and the external editor path: what every new message, reply
// and edited reply passes through, whichever editor the user writes it in.
#pragma once

#include "packet/HeadersFile.h"
#include "packet/Packet.h"
#include "platform/WindowMessage.h"
#include "resources/Texts.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

enum ComposeMode : int { ComposeNewOrReply = 0, ComposeEdit = 1 };

// What an editor is opened for.
struct ComposeRequest {
    Packet* packet = nullptr;
    WindowHandle owner = nullptr; // every window message of the compose path goes here
    // The answered message, the edited reply or none. A copy: killing or storing a reply
    // moves the reply store.
    std::optional<MessageHeader> message;
    // That message's To, From and Subject as shown (long ones too), and its encoding.
    LongFields messageFields;
    bool messageUtf8 = false;
    // The message answered is no message of `packet` (it came from the archive): the packet
    // has neither its thread nor its Message-ID, which the reply then keeps as `inReplyTo`.
    bool answeredElsewhere = false;
    std::string inReplyTo;
    // Edit: the edited reply's blocks as stored, to find that reply again at save time.
    std::vector<char> editedReply;
    std::string title; // "Enter New Message", "Reply To Message" or "Edit Reply Message"
    int mode = ComposeNewOrReply;
};

// `holder`: the packet that holds `message` where that is not `packet`, the one written to.
ComposeRequest MakeComposeRequest(Packet& packet, WindowHandle owner, const MessageHeader* message,
                                  std::string title, int mode, const Packet* holder = nullptr);

// The control ids of one set of header fields.
struct HeaderFieldIds {
    std::uint16_t from, to, subject, conference, tagline, isPrivate, save, cancel;
    std::uint16_t address, addressLabel; // a netmail's FidoNet address
};
extern const HeaderFieldIds InternalEditorFieldIds; // the internal editor (dialog 21)
extern const HeaderFieldIds WriteNewFieldIds;       // "Write New Message" (dialog 7)

// The longest To, From and Subject a reply keeps in its QWK header.
constexpr std::size_t HeaderFieldLength = 25;
// The longest a reply takes where the packet supports long fields: a kludge line of 79.
constexpr std::size_t LongHeaderFieldLength = 70;

struct ConferenceChoice {
    std::string name;
    int index; // in the conference table
};

// The initial contents of the header fields.
struct HeaderFieldValues {
    bool filled = false; // false: no BBS information or conference list; Save stays disabled
    std::vector<std::string> toList;
    std::vector<std::string> fromList; // the user's name, and the QWKE door's alias
    std::size_t fieldLength = HeaderFieldLength;
    std::string to, from, subject, tagline;
    bool isPrivate = false;
    // The target conference's index, never the personal or replies one; -1 when none of the
    // packet's own has the answered message's number.
    int conference = -1;
    std::string conferenceName;
    std::vector<ConferenceChoice> conferences; // the packet's own, in table order
    std::vector<std::string> taglines;
    // The conferences (table indexes) of netmail that needs a FidoNet address, and the one
    // offered: where the answered message came from, or the edited reply's.
    std::vector<int> addressConferences;
    std::string address;
};

// `subjectOrder`: the checked sort order groups by subject (the To list gets the names of the
// current message's thread).
HeaderFieldValues ComputeHeaderFields(const Packet& packet, const ComposeRequest& request,
                                      bool subjectOrder);

// Offers the From and To of each message of the current message's thread, from the current
// position in the direction of `step` (-1 or +1), to the sorted To list.
void AddThreadNames(std::vector<std::string>& toList, const Packet& packet, int step);

// A user name without lower-case letters in word case: JOHN SMITH becomes John Smith.
std::string FormatUserName(std::string name);

// The text about the first empty field (From, To, Subject), then the one for a `conference`
// (a conference table index) that names no conference that can take the message (none,
// personal or replies); nothing when the fields will do.
std::optional<Text> CheckHeaderFields(std::string_view from, std::string_view to,
                                      std::string_view subject, int conference);

// The header field texts at save time (code page 437).
struct ReplyFields {
    std::string from, to, subject, tagline;
    bool isPrivate = false;
    int conference = -1; // index in the conference table
    std::string address = {}; // a netmail's FidoNet address, as typed
};

// Text::NetmailAddressInvalid when the conference wants a FidoNet address and `address` is
// none; nothing when it will do.
std::optional<Text> CheckNetmailAddress(const Packet& packet, int conference,
                                        std::string_view address);

// Builds the reply record from the fields and the editor text and stores it. In edit mode
// the edited reply is removed once the new version is stored. True when a reply was stored;
// an empty text, or a conference that is none of the packet's own, stores nothing.
bool BuildReplyBlock(Packet& packet, const ReplyFields& fields, const ComposeRequest& request,
                     std::string_view text);

// "REPLY.MSG" of the work directory, read whole and converted to code page 437 as
// TextFileToCp437 does; when characters had no form there, `owner` shows Text::CharactersReplaced
// once. 0, or -1 when it cannot be read.
int ReadReplyFile(std::string& text, WindowHandle owner);

// The external editor path: writes "REPLY.MSG" for the message, then runs the "Editor"
// setting on a thread of its own, which posts
// UM_EXTEDITDONE with a posted std::unique_ptr<ComposeRequest> (TakePosted) or UM_EXTEDITFAILED.
// 0 started (or failed with UM_EXTEDITFAILED posted); -1 another external edit runs, or no
// thread could start: the caller sounds the alarm.
int ComposeExternally(Packet& packet, WindowHandle owner, const MessageHeader* message,
                      std::string title, int mode, const Packet* holder = nullptr);
// True from ComposeExternally until its thread has reported.
bool ExternalEditRunning();

} // namespace zor
