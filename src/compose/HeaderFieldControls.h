// The header fields of a message as both compose windows show them: created under the ids
// of one HeaderFieldIds table, filled from ComputeHeaderFields and read back for
// BuildReplyBlock; and, for a new message where the board takes polls, the choice of a poll.
#pragma once

#include "compose/Compose.h"
#include "ui/DialogUtil.h"

#include <string_view>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace zor {

struct HeaderFieldControls {
    QLineEdit* from = nullptr;
    QComboBox* to = nullptr;
    QLineEdit* subject = nullptr;
    QComboBox* conference = nullptr;
    QComboBox* tagline = nullptr;
    QCheckBox* isPrivate = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    // Shown only while the conference is netmail that needs a FidoNet address.
    QLabel* addressLabel = nullptr;
    QLineEdit* address = nullptr;
};

// Where each control goes, in dialog units.
struct HeaderFieldPlaces {
    UnitRect from, to, subject, conference, tagline, isPrivate, save, cancel;
    UnitRect addressLabel, address;
};

// Creates the controls in `dialog`, named by `ids`; Save (the default button) and Cancel
// stay disabled until the fields are filled.
HeaderFieldControls CreateHeaderFields(QWidget* dialog, const HeaderFieldIds& ids,
                                       const HeaderFieldPlaces& places, const QString& privateText);
// Puts the initial values in; values that are not filled leave Save disabled.
void FillHeaderFields(const HeaderFieldControls& fields, const HeaderFieldValues& values);
ReplyFields ReadHeaderFields(const HeaderFieldControls& fields);
// CheckHeaderFields on the fields: the first empty field, or the conference when none that
// can take the message is chosen, gets its message (48, 49, 50 or 214, owned by `owner`) and
// the focus; then a netmail address that is none (CheckNetmailAddress). True when all are
// there.
bool ConfirmHeaderFields(const HeaderFieldControls& controls, const ReplyFields& fields,
                         WindowHandle owner);

// A new message (no answered one) to a board that reads polls back may be a poll instead.
bool OffersPoll(const ComposeRequest& request);

// Where the choice "Write: (•) Message ( ) Poll" goes, and the Poll button's text with its
// mnemonic.
struct PollChoicePlaces {
    UnitRect label, message, poll;
    const char* pollText;
};
// Creates the choice after the fields in the tab order, Message chosen. Poll disables the
// fields a poll has no use for and names Save "Next...". Returns the Poll button.
QRadioButton* CreatePollChoice(QWidget* dialog, const HeaderFieldControls& fields,
                               const PollChoicePlaces& places);
// The poll dialog for the chosen conference, the subject its question and the lines of the
// written text that are not blank its answers; true when the poll was posted.
bool PostPollFromFields(Packet& packet, const HeaderFieldControls& fields, std::string_view text,
                        QWidget* owner);

} // namespace zor
