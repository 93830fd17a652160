// The progress window of Get New Mail: which step runs, the bytes moved and the rate, and a
// Cancel that stops the transfer at once. It stays beside the main window, which stays usable.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zor {

struct TransferProgress;

class GetMailDialog : public QDialog {
    Q_OBJECT
public:
    GetMailDialog(QWidget* owner, const std::string& boardName);

    void ShowProgress(const TransferProgress& progress);
    // The connection is being made (or made again after a question).
    void ShowConnecting();

signals:
    void CancelRequested();

protected:
    void reject() override;

private:
    QString m_board;
    QLabel* m_step = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_amount = nullptr;
    QPushButton* m_cancel = nullptr;
};

// "1.2 MB of 3.4 MB, 250 KB/s" (without "of" when the size is not known).
QString TransferAmountText(std::int64_t bytes, std::int64_t total, double bytesPerSecond);

} // namespace zor
