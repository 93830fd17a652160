// The question whether to trust a board's certificate that no authority of this computer
// vouches for (most boards sign their own): the board, its host and the certificate's SHA-256
// fingerprint, with Trust and Cancel.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace zor {

struct Board;

using CertificateAnswered = std::function<void(bool trusted)>;

// Asks over `owner` without blocking (window-modal) and answers through `done`. On Trust the
// fingerprint ("AB:CD:…") becomes the board's trusted certificate in the settings, the only
// one accepted from then on.
void AskTrustCertificate(QWidget* owner, const Board& board, const QString& fingerprint,
                         CertificateAnswered done);

} // namespace zor
