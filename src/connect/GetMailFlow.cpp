#include "connect/GetMailFlow.h"

#include "connect/BoardPasswords.h"
#include "connect/GetMailDialog.h"
#include "connect/TrustCertificateDialog.h"
#include "core/Boards.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "packet/ReadingState.h"
#include "platform/MessageBox.h"
#include "transfer/GetMailMessages.h"
#include "transfer/MailTransfer.h"

#include <QInputDialog>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace zor {

namespace {

// What the transfer's thread and the window share.
struct SharedRun {
    std::atomic<bool> cancelled = false;
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<bool> trust;   // the answer to the certificate question
    TransferProgress latest;     // the newest progress not shown yet
    bool progressPosted = false; // a call to show it is on its way

    // Under the lock, so that a question waiting for its answer cannot miss it.
    void Cancel() {
        std::lock_guard lock(mutex);
        cancelled = true;
        answered.notify_all();
    }
};

class GetMailRun;

const QString RunName = QStringLiteral("GetMailRun");

// The transfer's side of the run: every call comes on the transfer's thread and reaches the
// window by queued calls only.
class RunHost : public TransferHost {
public:
    RunHost(std::shared_ptr<SharedRun> shared, GetMailRun* run)
        : m_shared(std::move(shared)), m_run(run) {}
    void Progress(const TransferProgress& progress) override;
    bool Cancelled() override { return m_shared->cancelled; }
    bool TrustCertificate(const Board& board, const std::string& fingerprint) override;

private:
    std::shared_ptr<SharedRun> m_shared;
    GetMailRun* m_run;
};

// One Get New Mail, from the password to the opened packet; it deletes itself at the end.
class GetMailRun : public QObject {
public:
    GetMailRun(GetMailWindow window, Board board)
        : QObject(window.owner), m_window(std::move(window)), m_board(std::move(board)),
          m_options(TransferOptionsFromSettings()) {
        setObjectName(RunName);
    }
    ~GetMailRun() override {
        StopWorker();
        delete m_dialog;
    }

    void Start(PasswordNeed need) {
        ObtainBoardPassword(
            m_window.owner, m_board, need,
            [self = QPointer<GetMailRun>(this)](const std::optional<QString>& password) {
                if (!self) {
                    return;
                }
                if (!password) {
                    self->deleteLater();
                    return;
                }
                self->Transfer(password->toStdString());
            });
    }

    // The packet closed for the run, opened again when no new one comes.
    void ReopenUnlessFetched(const std::string& path) { m_closedPacket = path; }

    void ShowLatestProgress() {
        TransferProgress progress;
        {
            std::lock_guard lock(m_shared->mutex);
            progress = m_shared->latest;
            m_shared->progressPosted = false;
        }
        if (m_dialog) {
            m_dialog->ShowProgress(progress);
        }
    }

    void AskTrust(const std::string& fingerprint) {
        AskTrustCertificate(m_dialog ? static_cast<QWidget*>(m_dialog) : m_window.owner, m_board,
                            QString::fromStdString(fingerprint), [shared = m_shared](bool trusted) {
                                std::lock_guard lock(shared->mutex);
                                shared->trust = trusted;
                                shared->answered.notify_all();
                            });
    }

private:
    void Transfer(std::string password) {
        m_shared = std::make_shared<SharedRun>();
        if (!m_dialog) {
            m_dialog = new GetMailDialog(m_window.owner, m_board.name);
            QObject::connect(m_dialog, &GetMailDialog::CancelRequested, this,
                             [this] { m_shared->Cancel(); });
        }
        m_dialog->ShowConnecting();
        m_dialog->show();
        m_worker = std::thread([this, shared = m_shared, board = m_board, options = m_options,
                                password = std::move(password)]() mutable {
            RunHost host(shared, this);
            GetMailOutcome outcome = GetNewMail(board, password, host, options);
            password.assign(password.size(), '\0');
            QMetaObject::invokeMethod(
                this, [this, outcome = std::move(outcome)] { Finished(outcome); },
                Qt::QueuedConnection);
        });
    }

    // The window closes with a transfer running: it stops at once.
    void StopWorker() {
        if (m_worker.joinable()) {
            m_shared->Cancel();
            m_worker.join();
        }
    }

    void Finished(const GetMailOutcome& outcome) {
        m_worker.join(); // it has posted its last call
        if (!outcome.trustedCertificate.empty()) {
            m_board.certificate = outcome.trustedCertificate;
        }
        if (outcome.result == GetMailResult::WrongPassword && !m_shared->cancelled) {
            // Asked again, saying the board refused it; the progress window waits for it.
            m_dialog->hide();
            Start(PasswordNeed::Refused);
            return;
        }
        delete m_dialog;
        TellGetMailOutcome(m_window.handle, m_board, outcome, m_options, false);
        const bool fetched = outcome.result == GetMailResult::Fetched;
        if (fetched || !m_closedPacket.empty()) {
            m_window.openPacket(fetched ? outcome.packetPath : m_closedPacket);
        }
        deleteLater();
    }

    GetMailWindow m_window;
    Board m_board;
    std::string m_closedPacket;
    TransferOptions m_options;
    QPointer<GetMailDialog> m_dialog;
    std::shared_ptr<SharedRun> m_shared;
    std::thread m_worker;
};

void RunHost::Progress(const TransferProgress& progress) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->latest = progress;
    if (!m_shared->progressPosted) {
        m_shared->progressPosted = true;
        QMetaObject::invokeMethod(
            m_run, [run = m_run] { run->ShowLatestProgress(); }, Qt::QueuedConnection);
    }
}

bool RunHost::TrustCertificate(const Board&, const std::string& fingerprint) {
    QMetaObject::invokeMethod(
        m_run, [run = m_run, fingerprint] { run->AskTrust(fingerprint); }, Qt::QueuedConnection);
    std::unique_lock lock(m_shared->mutex);
    m_shared->answered.wait(lock, [this] { return m_shared->trust || m_shared->cancelled; });
    return m_shared->trust.value_or(false) && !m_shared->cancelled;
}

// The board of the open packet, the only board, or the one the user picks; nullptr when the
// user picks none.
const Board* ChooseBoard(const GetMailWindow& window, const std::vector<Board>& boards) {
    if (const Board* own = window.openBbsId.empty() ? nullptr : FindBoard(boards, window.openBbsId);
        own != nullptr && EqualsNoCase(own->bbsId, window.openBbsId)) {
        return own;
    }
    if (boards.size() == 1) {
        return &boards.front();
    }
    QStringList names;
    for (const Board& board : boards) {
        names << QString::fromStdString(board.name);
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(window.owner, QStringLiteral("Get New Mail"),
                                                 QStringLiteral("&Board:"), names, 0, false, &ok);
    return ok ? FindBoard(boards, chosen.toStdString()) : nullptr;
}

// Its reading state lives on the file itself (user.ZOR), so it goes with the replaced file.
bool WasOpenedHere(const std::string& path) {
    std::vector<char> state;
    return ReadStateValue(path, state) == 0 && !state.empty() && !FileExists(StateSidePath(path));
}

} // namespace

TransferOptions TransferOptionsFromSettings() {
    TransferOptions options;
    options.timeoutSeconds = std::max(1, int(Query(Key::TransferTimeout)));
    options.mayReplace = WasOpenedHere;
    return options;
}

void GetNewMailCommand(const GetMailWindow& window) {
    // One run at a time: a second command shows the one that runs.
    if (window.owner->findChild<QObject*>(RunName) != nullptr) {
        if (auto* dialog = window.owner->findChild<GetMailDialog*>();
            dialog && dialog->isVisible()) {
            dialog->raise();
            dialog->activateWindow();
        }
        return;
    }
    const std::vector<Board> boards = LoadBoards();
    if (boards.empty()) {
        ShowMessage(window.handle, Text::GetMailNoBoards, MB_OK | MB_INFORMATION);
        return;
    }
    const Board* board = ChooseBoard(window, boards);
    if (board == nullptr) {
        return;
    }
    // Its replies are packed into the REP that goes out, and none stays in a store that would
    // pack them again.
    const bool boardsOwn =
        !window.openBbsId.empty() && EqualsNoCase(window.openBbsId, board->bbsId);
    if (boardsOwn && !window.closePacket()) {
        return;
    }
    auto* run = new GetMailRun(window, *board);
    if (boardsOwn) {
        run->ReopenUnlessFetched(window.openPath);
    }
    run->Start(PasswordNeed::First);
}

} // namespace zor
