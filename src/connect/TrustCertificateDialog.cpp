/*
 * Shows a certificate's fingerprint, asks whether to trust it and records a yes in the board list.
 * AskTrustCertificate returns as soon as the dialog is open; the finished signal later brings the
 * result to one handler, which saves the fingerprint and then calls `done`. Closing the window by
 * Escape counts as a no, just like Cancel.
 */
#include "connect/TrustCertificateDialog.h"

#include "core/Boards.h"
#include "core/TextUtil.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

namespace zor {

namespace {

constexpr int Width = 300;
constexpr int Height = 118;
constexpr int FingerprintId = 151;
constexpr int TrustId = 1;
constexpr int CancelId = 2;
// The rows must not overlap: this one ends at 6 + 40 = 46, the fingerprint runs from 48 to 60, the
// consequence from 64 to 94, and the buttons start at 118 - 20 = 98.
constexpr UnitRect ExplanationRect{6, 6, Width - 12, 40};
constexpr UnitRect FingerprintRect{6, 48, Width - 12, 12};
constexpr UnitRect ConsequenceRect{6, 64, Width - 12, 30};
constexpr UnitRect TrustRect{6, Height - 20, 50, 14};
constexpr UnitRect CancelRect{62, Height - 20, 50, 14};

QString ExplanationOf(const Board& board) {
    return QStringLiteral("No authority this computer trusts vouches for the certificate of %1 "
                          "(board %2). Boards often sign their own: trust it only when its "
                          "SHA-256 fingerprint is the one the board's operator gives.")
        .arg(QString::fromStdString(board.host), QString::fromStdString(board.name));
}

// Remembers the fingerprint with the board in the settings.
void RememberCertificate(const std::string& boardName, const QString& fingerprint) {
    // Loaded when the answer comes, not when the question was asked. Only the first board of that
    // name, in whatever case, gets the fingerprint, in place of the one it had; where none
    // matches, nothing is saved.
    std::vector<Board> boards = LoadBoards();
    for (Board& board : boards) {
        if (EqualsNoCase(board.name, boardName)) {
            board.certificate = fingerprint.toStdString();
            SaveBoards(boards);
            return;
        }
    }
}

QLabel* AddText(QDialog* dialog, const QString& text, const UnitRect& units) {
    auto* label = PlaceUnnamed(dialog, new QLabel(text, dialog), units);
    // Keeps a board's name or host from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

void AskTrustCertificate(QWidget* owner, const Board& board, const QString& fingerprint,
                         CertificateAnswered done) {
    auto* dialog = new QDialog(owner);
    dialog->setObjectName(QStringLiteral("TrustCertificateDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setWindowTitle(
        QStringLiteral("Trust the Certificate of %1?").arg(QString::fromStdString(board.name)));
    AssociateHelpPanel(dialog, HelpPanel::Boards);
    ReduceSystemMenu(dialog);
    dialog->setFixedSize(DialogSize(dialog, Width, Height));
    AddText(dialog, ExplanationOf(board), ExplanationRect);
    // Read-only but selectable, so that it can be compared or copied.
    auto* shown =
        PlaceControl(dialog, new QLineEdit(fingerprint, dialog), FingerprintId, FingerprintRect);
    shown->setReadOnly(true);
    // Digits of equal width make the pairs easier to compare with a printed fingerprint.
    shown->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A SHA-256 in pairs with colons takes 64 + 31 = 95 characters, which may not fit the field.
    // The cursor would otherwise stand at the end and scroll the first pairs out of sight.
    shown->setCursorPosition(0);
    AddText(dialog,
            QStringLiteral("Once trusted, ZOR Mail/2 accepts no other certificate from this "
                           "board, and says so when the board's certificate changes."),
            ConsequenceRect);
    auto* trust = PlaceButton(dialog, "&Trust", TrustId, TrustRect);
    auto* cancel = PlaceButton(dialog, "Cancel", CancelId, CancelRect);
    // With this and the focus set below, a stray Enter or Space refuses instead of trusting.
    cancel->setDefault(true);
    QObject::connect(trust, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The handler runs after this function has returned, when `board` may be gone, so it holds
    // copies of the name and the fingerprint.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [name = board.name, fingerprint, done = std::move(done)](int result) {
                         const bool trusted = result == QDialog::Accepted;
                         if (trusted) {
                             // Saved before `done`, which in Get New Mail wakes the waiting
                             // transfer: by the time that goes on, the settings have been updated.
                             RememberCertificate(name, fingerprint);
                         }
                         done(trusted);
                     });
    CentreOnOwner(dialog);
    dialog->open();
    cancel->setFocus();
}

} // namespace zor
