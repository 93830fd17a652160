// What a Get New Mail run tells the user, in one plain sentence per outcome, through the
// message hook (a message box in the window, standard error on the command line).
#pragma once

#include "platform/WindowMessage.h"
#include "transfer/MailTransfer.h"

namespace zor {

// Tells the outcome of GetNewMail for `board`: where the replies went when they were sent,
// and what became of the packet. A fetched packet is told only when `tellFetched` (the window
// opens it instead).
void TellGetMailOutcome(WindowHandle owner, const Board& board, const GetMailOutcome& outcome,
                        const TransferOptions& options, bool tellFetched);

} // namespace zor
