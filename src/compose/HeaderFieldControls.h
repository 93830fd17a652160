// The header fields of a message as both compose windows show them: created under the ids
// of one HeaderFieldIds table, filled from ComputeHeaderFields and read back for
// BuildReplyBlock.
#pragma once

#include "compose/Compose.h"
#include "ui/DialogUtil.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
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

} // namespace zor
