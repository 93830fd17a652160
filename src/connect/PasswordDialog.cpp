/*
 * Asks for a password in a dialog that answers through a callback. AskBoardPassword builds the
 * dialog, opens it and returns; OK, Cancel and Escape all end in the finished signal, whose
 * handler takes the text, empties the field and calls `done`. The dialog deletes itself after
 * closing, so callers get no pointer to it.
 */
#include "connect/PasswordDialog.h"

#include "core/Boards.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zor {

namespace {

constexpr int Width = 240;
constexpr int Height = 92;
constexpr int PasswordId = 150;
constexpr int OkId = 1;
constexpr int CancelId = 2;
constexpr UnitRect QuestionRect{6, 6, Width - 12, 42};
constexpr UnitRect PasswordRect{6, 52, Width - 12, 12};
constexpr UnitRect OkRect{6, Height - 20, 50, 14};
// 62 is the left margin of 6, the OK button's 50 and a gap of 6.
constexpr UnitRect CancelRect{62, Height - 20, 50, 14};
constexpr int PasswordMax = 255;

QString QuestionOf(const Board& board, bool refused, bool noStore) {
    QString text = refused ? QStringLiteral("%1 refused the password of %2. Type it again:")
                           : QStringLiteral("The password of %2 at %1:");
    // Both wordings use %1 for the host and %2 for the user, whichever comes first. Filling both
    // in one call keeps a "%2" inside the host from being replaced in turn.
    text = text.arg(QString::fromStdString(board.host), QString::fromStdString(board.user));
    if (noStore) {
        text += QStringLiteral("\n\nNo secret store answers, so ZOR Mail/2 keeps it only until "
                               "it ends.");
    }
    return text;
}

} // namespace

void AskBoardPassword(QWidget* owner, const Board& board, bool refused, bool noStore,
                      PasswordTyped done) {
    auto* dialog = new QDialog(owner);
    dialog->setObjectName(QStringLiteral("BoardPasswordDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Without an owner there is no window to be modal to, so the whole application is held
    // instead.
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setWindowTitle(
        QStringLiteral("Password for %1").arg(QString::fromStdString(board.name)));
    AssociateHelpPanel(dialog, HelpPanel::Boards);
    ReduceSystemMenu(dialog);
    dialog->setFixedSize(DialogSize(dialog, Width, Height));
    auto* question =
        PlaceUnnamed(dialog, new QLabel(QuestionOf(board, refused, noStore), dialog), QuestionRect);
    // Host and user come from the board's entry and must not be read as markup.
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    auto* password = PlaceControl(dialog, new QLineEdit(dialog), PasswordId, PasswordRect);
    password->setEchoMode(QLineEdit::Password);
    password->setMaxLength(PasswordMax);
    question->setBuddy(password);
    auto* ok = PlaceButton(dialog, "OK", OkId, OkRect);
    ok->setDefault(true);
    auto* cancel = PlaceButton(dialog, "Cancel", CancelId, CancelRect);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [password, done = std::move(done)](int result) {
                         // Stays nullopt on Cancel; OK on an empty field gives an empty string,
                         // which is an answer.
                         std::optional<QString> typed;
                         if (result == QDialog::Accepted) {
                             typed = password->text();
                         }
                         // `typed` has its own copy by now, so the field can be emptied before
                         // `done` runs.
                         password->clear();
                         done(typed);
                     });
    CentreOnOwner(dialog);
    dialog->open();
    password->setFocus();
}

} // namespace zor
