// Saving messages into a file the user chooses (the save dialog with the history of file
// names, the append-or-replace question), and copying a message to the clipboard.
#pragma once

#include "packet/Packet.h"
#include "platform/WindowMessage.h"

#include <QDialog>
#include <span>

namespace zor {

// The question when the chosen file exists: Append and Replace close the dialog with their
// SaveMode (as int), Cancel rejects it.
class SaveQuestionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SaveQuestionDialog(QWidget* owner);
};

// Saves the messages, in order, into one file: proposes "Save To File" expanded for the first,
// runs the dialog, remembers the name chosen and writes after the question of how.
void SaveMessages(WindowHandle owner, const Packet& packet,
                  std::span<const MessageHeader* const> messages);

// The current message, formatted, as the clipboard's text (plain text).
void CopyToClipboard(const Packet& packet);

} // namespace zor
