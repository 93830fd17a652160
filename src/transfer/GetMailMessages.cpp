/*
 * Turns the outcome of one mail transfer into message boxes for the user. The replies are dealt
 * with first, then the fetched mail, and last a failure, so one transfer can raise several
 * messages in a row. The outcome is only read here; the board and the options supply the names,
 * paths and limits that the messages quote.
 */
#include "transfer/GetMailMessages.h"

#include "platform/MessageBox.h"

namespace zor {
namespace {

void TellFailure(WindowHandle owner, const Board& board, const GetMailOutcome& outcome,
                 const TransferOptions& options) {
    const std::string& name = board.name;
    // Fetched and NoNewMail stay silent here because the caller has already dealt with them. There
    // is no default, so a new result without a case would show nothing.
    switch (outcome.result) {
    case GetMailResult::Fetched:
    case GetMailResult::NoNewMail:
        break;
    case GetMailResult::Cancelled:
        ShowPathMessage(owner, Text::GetMailCancelled, NoticeStyle, {name});
        break;
    case GetMailResult::WrongPassword:
        ShowPathMessage(owner, Text::GetMailWrongPassword, ErrorStyle, {name, board.user});
        break;
    case GetMailResult::Refused:
        ShowPathMessage(owner, Text::GetMailRefused, ErrorStyle,
                        {name, board.host + ":" + std::to_string(PortOf(board))});
        break;
    case GetMailResult::TimedOut:
        ShowPathMessage(owner, Text::GetMailTimedOut, ErrorStyle,
                        {name, std::to_string(options.timeoutSeconds)});
        break;
    case GetMailResult::DiskFull:
        ShowPathMessage(owner, Text::GetMailDiskFull, ErrorStyle, {name, PacketFolderOf(board)});
        break;
    case GetMailResult::CertificateNotTrusted:
        ShowPathMessage(owner, Text::GetMailCertificateNotTrusted, ErrorStyle,
                        {name, outcome.seenCertificate});
        break;
    case GetMailResult::CertificateChanged:
        ShowPathMessage(owner, Text::GetMailCertificateChanged, ErrorStyle,
                        {name, outcome.seenCertificate});
        break;
    case GetMailResult::TlsFailure:
        ShowPathMessage(owner, Text::GetMailTlsFailure, ErrorStyle, {name, outcome.detail});
        break;
    case GetMailResult::UnusableBoard:
        ShowPathMessage(owner, Text::GetMailUnusableBoard, ErrorStyle, {name, board.bbsId});
        break;
    case GetMailResult::NoFreePacketName:
        ShowPathMessage(owner, Text::GetMailNoFreePacketName, ErrorStyle,
                        {name, PacketFolderOf(board), board.bbsId});
        break;
    case GetMailResult::Other:
        ShowPathMessage(owner, Text::GetMailFailed, ErrorStyle, {name, outcome.detail});
        break;
    }
}

} // namespace

void TellGetMailOutcome(WindowHandle owner, const Board& board, const GetMailOutcome& outcome,
                        const TransferOptions& options, bool tellFetched) {
    if (outcome.replyHeldBack) {
        ShowPathMessage(owner, Text::GetMailReplyNotWhole, WarningStyle,
                        {WaitingReplyPath(board), board.name});
    }
    // An empty sentReplyPath means the replies went out but the packet is still at its waiting
    // path. This branch does not return, so a NoNewMail result still gets its own message below.
    if (outcome.replySent && outcome.sentReplyPath.empty()) {
        ShowPathMessage(owner, Text::GetMailReplyNotMoved, WarningStyle,
                        {board.name, WaitingReplyPath(board)});
    } else if (outcome.replySent && outcome.result == GetMailResult::NoNewMail) {
        ShowPathMessage(owner, Text::GetMailRepliesSentNoNewMail, NoticeStyle,
                        {board.name, outcome.sentReplyPath});
        // That one message covers both facts; going on would tell the user a second time that
        // there is no new mail.
        return;
    } else if (outcome.replySent && (tellFetched || outcome.result != GetMailResult::Fetched)) {
        // A plain success with tellFetched false stays quiet about the replies too. After a
        // failure they are reported regardless: with replies sent and then TimedOut, the user sees
        // this notice first and the timeout error after it.
        ShowPathMessage(owner, Text::GetMailRepliesSent, NoticeStyle,
                        {board.name, outcome.sentReplyPath});
    }
    if (outcome.result == GetMailResult::NoNewMail) {
        ShowPathMessage(owner, Text::GetMailNoNewMail, NoticeStyle, {board.name});
    } else if (outcome.result == GetMailResult::Fetched && tellFetched) {
        ShowPathMessage(owner, Text::GetMailFetched, NoticeStyle, {board.name, outcome.packetPath});
    }
    // Called for every result that gets this far, since the switch itself ignores the successful
    // ones.
    TellFailure(owner, board, outcome, options);
}

} // namespace zor
