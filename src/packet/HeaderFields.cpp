/*
 * Gathers the texts and flags that describe one message from its header record, its long fields,
 * its votes and the packet's BBS data, ready to be shown. FillHeaderFields does all its checks
 * before it writes anything, so a refused header leaves the caller's fields as they were.
 * MessageCounterText works from the packet's current position alone.
 */
#include "packet/HeaderFields.h"

#include "core/TextUtil.h"
#include "packet/HeadersFile.h"
#include "packet/ReplyStore.h"
#include "packet/ReplyVotes.h"

#include <cstring>
#include <strings.h>
#include <utility>

namespace zor {

namespace {

constexpr std::size_t kNameCompare = 26;
constexpr std::size_t kDateField = 32;

bool IsPublic(char status) {
    return status == '-' || status == ' ';
}

} // namespace

int FillHeaderFields(const Packet& packet, const MessageHeader& header, HeaderFields& fields) {
    BbsInfo bbs;
    const char* conference = nullptr;
    // An empty block field is turned away first, then a block count below 1 and a negative number.
    if (strnlen(header.m_blocks, sizeof header.m_blocks) == 0 || header.BlockCount() < 1 ||
        ParseDecimalField(header.m_number) < 0 || GetBbsInfo(packet, bbs) != 0 ||
        GetCurrentConferenceName(packet, conference) != 0) {
        return -1;
    }
    LongFields shown = GetLongFields(packet, header);
    // Compares the header's own field, not the long name, and at most 26 characters of it, without
    // regard to case.
    fields.m_toYou = strncasecmp(header.m_to, bbs.m_userName.c_str(), kNameCompare) == 0;
    fields.m_to = std::move(shown.m_to);
    // A vote record is not shown as private, whatever its status character.
    fields.m_private = !IsPublic(header.m_status) && !IsVoteRecord(header);
    fields.m_read = header.IsMarkedRead();
    fields.m_from = std::move(shown.m_from);
    fields.m_subject = std::move(shown.m_subject);
    fields.m_date = (FormatNationalDate(FieldText(header.m_date)) + ", " +
                     FormatNationalTime(FieldText(header.m_time)))
                        .substr(0, kDateField - 1);
    // Boards that right-justify the numbers pad them with blanks in front.
    fields.m_reference = TrimLineBlanks(FieldText(header.m_reference));
    // A reply's number field holds its conference's number, which the Conference field names.
    fields.m_number = InReplyStore(packet, &header)
                          ? std::string()
                          : std::string(TrimLineBlanks(FieldText(header.m_number)));
    if (const std::string votes = MessageVotesText(packet, header); !votes.empty()) {
        fields.m_number += "  (" + votes + ")";
    }
    fields.m_received = header.m_status == '-' ? "Yes" : "No";
    fields.m_conference = conference;
    return 0;
}

std::string MessageCounterText(const Packet* packet) {
    std::int32_t position = -1;
    std::int32_t count = 0;
    // The null test must stay first, as the calls after it dereference the packet. Positions count
    // from 0: position 0 of 5 reads "Message 1 of 5".
    if (packet == nullptr || GetCurrentPosition(*packet, position) != 0 ||
        GetMessageCount(*packet, -1, count) != 0 || position < 0 || count == 0) {
        return "No Message";
    }
    return "Message " + std::to_string(position + 1) + " of " + std::to_string(count);
}

} // namespace zor
