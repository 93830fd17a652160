// The "Write New Message" dialog: the header fields of a message written in the external
// editor, shown once the editor has ended, or, where the board takes polls, the choice to
// post a poll to the conference instead; and ComposeMessage, the entry of the main window's
// compose commands.
#pragma once

#include "compose/Compose.h"
#include "compose/HeaderFieldControls.h"

#include <QDialog>

class QRadioButton;

namespace zor {

class WriteNewDialog : public QDialog {
    Q_OBJECT
public:
    // `subjectOrder`: the main window's sort order groups by subject.
    WriteNewDialog(const ComposeRequest& request, bool subjectOrder, QWidget* owner);

private:
    void BuildControls();
    void BuildPollChoice(int row);
    void Save();
    void PostPoll();

    const ComposeRequest& m_request;
    HeaderFieldControls m_fields;
    QRadioButton* m_poll = nullptr; // offered for a new message where the board takes polls
};

// Runs the dialog modally; 1 when it closed by Save (a reply may have been stored), 0 on
// Cancel.
int RunWriteNewDialog(const ComposeRequest& request, bool subjectOrder, QWidget* owner);

// Write New, New Reply and Edit Reply: opens an editor for the message, the internal one
// (MessageEditor.h) when "Internal Editor" is on, else the external one (see Compose.h).
// While an external edit runs, or when none can start, only the alarm sounds. `holder`: the
// packet that holds `message` where that is not `packet`, the one written to (a reply to a
// message of the archive); the editor takes what it needs of it before this returns.
void ComposeMessage(WindowHandle owner, Packet& packet, const MessageHeader* message,
                    const std::string& title, int mode, const Packet* holder = nullptr);

} // namespace zor
