/*
 * Shows a running transfer in a small window of fixed size and turns each attempt to dismiss it
 * into a request to cancel. The constructor builds the controls and starts in the connecting
 * state; ShowProgress then sets the step, bar and amount from each report. The window does not
 * close itself: reject only emits CancelRequested, and GetMailRun hides or deletes the window
 * later. TransferAmountText also serves the command line, so both word the amount alike.
 */
#include "connect/GetMailDialog.h"

#include "transfer/MailTransfer.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

namespace zor {

namespace {

constexpr int Width = 240;
constexpr int Height = 80;
constexpr int StepId = 130;
constexpr int BarId = 131;
constexpr int AmountId = 132;
constexpr int CancelId = 2;
// Two lines: a board's name may be long.
constexpr UnitRect StepRect{6, 6, Width - 12, 18};
constexpr UnitRect BarRect{6, 28, Width - 12, 10};
constexpr UnitRect AmountRect{6, 42, Width - 12, 10};
// (240 - 50) / 2 = 95 units on either side centre the button.
constexpr UnitRect CancelRect{(Width - 50) / 2, Height - 20, 50, 14};

QString SizeText(std::int64_t bytes) {
    // This format counts in steps of 1024, here with one decimal: 1536 bytes come out as one and a
    // half kilobytes.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

QString TransferAmountText(std::int64_t bytes, std::int64_t total, double bytesPerSecond) {
    const QString rate = SizeText(std::int64_t(bytesPerSecond)) + QStringLiteral("/s");
    if (total > 0) {
        return QStringLiteral("%1 of %2, %3").arg(SizeText(bytes), SizeText(total), rate);
    }
    return QStringLiteral("%1, %2").arg(SizeText(bytes), rate);
}

GetMailDialog::GetMailDialog(QWidget* owner, const std::string& boardName)
    : QDialog(owner), m_board(QString::fromStdString(boardName)) {
    setObjectName(QStringLiteral("GetMailDialog"));
    setWindowTitle(QStringLiteral("Get New Mail from %1").arg(m_board));
    AssociateHelpPanel(this, HelpPanel::Boards);
    ReduceSystemMenu(this);
    setFixedSize(DialogSize(this, Width, Height));
    m_step = PlaceControl(this, new QLabel(this), StepId, StepRect);
    m_step->setTextFormat(Qt::PlainText);
    m_step->setWordWrap(true);
    m_step->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_bar = PlaceControl(this, new QProgressBar(this), BarId, BarRect);
    m_bar->setTextVisible(false);
    m_amount = PlaceControl(this, new QLabel(this), AmountId, AmountRect);
    m_cancel = PlaceButton(this, "Cancel", CancelId, CancelRect);
    connect(m_cancel, &QPushButton::clicked, this, &GetMailDialog::reject);
    ShowConnecting();
    CentreOnOwner(this);
}

void GetMailDialog::ShowConnecting() {
    m_step->setText(QStringLiteral("Connecting to %1…").arg(m_board));
    // An empty range makes the bar show that it is busy, without a share done.
    m_bar->setRange(0, 0);
    m_amount->clear();
}

void GetMailDialog::ShowProgress(const TransferProgress& progress) {
    // Nothing moves while the connection is made and the user logged in.
    if (progress.step == TransferStep::SendingReply && progress.bytes == 0 && progress.total == 0) {
        // Returning here leaves the connecting text and the busy bar as they are.
        return;
    }
    m_step->setText(progress.step == TransferStep::SendingReply
                        ? QStringLiteral("Sending your replies to %1…").arg(m_board)
                        : QStringLiteral("Fetching the new packet from %1…").arg(m_board));
    if (progress.total > 0) {
        // Per mille, so that packets past 2 GB fit the bar's int.
        m_bar->setRange(0, 1000);
        // 3,000,000,000 of 4,000,000,000 bytes gives 750. The upper limit holds the bar at its end
        // should more bytes come than the total said.
        m_bar->setValue(int(std::min<std::int64_t>(1000, progress.bytes * 1000 / progress.total)));
    } else {
        m_bar->setRange(0, 0);
    }
    m_amount->setText(TransferAmountText(progress.bytes, progress.total, progress.bytesPerSecond));
}

// Escape and the close box cancel too; the window goes once the transfer has stopped.
void GetMailDialog::reject() {
    // The disabled button marks a cancel already asked for, so a second Escape does nothing and
    // the signal is not sent twice. QDialog::reject is not called, which keeps the window open
    // while the transfer stops.
    if (m_cancel->isEnabled()) {
        m_cancel->setEnabled(false);
        m_step->setText(QStringLiteral("Cancelling…"));
        emit CancelRequested();
    }
}

} // namespace zor
