// The "Write New Message" dialog: the header fields of a message written in the external
// editor, shown once the editor has ended; and ComposeMessage, the entry of the main
// window's compose commands.
#pragma once

#include "compose/Compose.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zor {

class WriteNewDialog : public QDialog {
    Q_OBJECT
public:
    // `subjectOrder`: the main window's sort order groups by subject.
    WriteNewDialog(const ComposeRequest& request, bool subjectOrder, QWidget* owner);

private:
    void BuildControls();
    void Fill(const HeaderFieldValues& values);
    void Save();
    int SelectedConference() const;

    const ComposeRequest& m_request;
    QLineEdit* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QLineEdit* m_subject = nullptr;
    QComboBox* m_conference = nullptr;
    QComboBox* m_tagline = nullptr;
    QCheckBox* m_private = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Runs the dialog modally; 1 when it closed by Save (a reply may have been stored), 0 on
// Cancel.
int RunWriteNewDialog(const ComposeRequest& request, bool subjectOrder, QWidget* owner);

// Write New, New Reply and Edit Reply: opens an editor for the message (see Compose.h).
// While another external edit runs, or when none can start, only the alarm sounds.
void ComposeMessage(WindowHandle owner, Packet& packet, const MessageHeader* message,
                    const std::string& title, int mode);

} // namespace zor
