/*
 * Runs one mail transfer from the command line and turns its outcome into an exit code.
 * RunGetCommand parses the arguments, sets up Qt, the signal handlers and the message hook, opens
 * the settings and hands over to GetWithSettings, which finds the board, gets a password, runs
 * GetNewMail with a TerminalHost and reports the outcome. The hook refers to RunGetCommand's own
 * `quiet`, so GetWithSettings can still change what gets printed after the hook is set. Signals
 * reach the transfer only through g_interrupted, which TerminalHost::Cancelled reads.
 */
#include "connect/GetMailCommand.h"

#include "connect/BoardPasswords.h"
#include "connect/GetMailDialog.h"
#include "connect/GetMailFlow.h"
#include "core/Boards.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "platform/MessageBox.h"
#include "transfer/GetMailMessages.h"
#include "transfer/MailTransfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace zor {

namespace {

// Atomic because a signal handler may touch little else. It is not cleared again, so one signal
// cancels the rest of the run.
std::atomic<bool> g_interrupted = false;

void Interrupt(int) {
    g_interrupted = true;
}

// Standard output is not tested: questions are written to standard error and answered on standard
// input.
bool OnTerminal() {
    return ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO);
}

// Messages go to standard error: always where the run failed, else only on a terminal, so
// that cron mails nothing when all went well.
void PrintMessages(const bool& quiet) {
    // Captured by reference, so each message is judged by the value `quiet` has at that moment.
    // The variable must outlive the hook.
    SetMessageBoxHook([&quiet](const MessageBoxRequest& request) {
        // A style with no icon at all counts as a failure too, so it is printed even when quiet.
        const bool failure = (request.style & MB_ICONMASK) != MB_INFORMATION;
        if (!quiet || failure) {
            std::string text = Utf8TextOf(request);
            // A carriage return would move the cursor back and let the rest of the text overwrite
            // its beginning.
            std::replace(text.begin(), text.end(), '\r', ' ');
            std::cerr << "zormail: " << text << std::endl;
        }
        return DefaultAnswer(request.style);
    });
}

// The answer to a question on the terminal, typed without echo when `secret`.
std::optional<std::string> AskOnTerminal(const std::string& question, bool secret) {
    termios saved{};
    // tcgetattr fails where standard input is no terminal; the echo is then left alone and there
    // is nothing to restore.
    const bool hide = secret && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    // Asked only now: the switch above throws away what was typed, never the answer.
    std::cerr << question << std::flush;
    std::string answer;
    // A bare Enter is an answer, the empty string; only input that ends or fails before anything
    // is read gives nullopt.
    const bool read = bool(std::getline(std::cin, answer));
    if (hide) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // With echo off the Enter that ended the answer did not show, so the line is ended here.
        std::cerr << '\n';
    }
    return read ? std::optional(answer) : std::nullopt;
}

class TerminalHost : public TransferHost {
public:
    explicit TerminalHost(const std::string& boardName) : m_board(boardName) {}
    ~TerminalHost() override {
        // Progress leaves the cursor at the end of its line. Without this break the outcome
        // message, printed once the host is gone, would run on from it.
        if (m_shown) {
            std::cerr << '\n';
        }
    }
    void Progress(const TransferProgress& progress) override {
        if (!::isatty(STDERR_FILENO)) {
            return;
        }
        const char* step =
            progress.step == TransferStep::SendingReply ? "Sending replies to" : "Fetching from";
        const std::string amount =
            TransferAmountText(progress.bytes, progress.total, progress.bytesPerSecond)
                .toStdString();
        // Goes back to the start of the line and clears it, so that a shorter text leaves no tail
        // of a longer one.
        std::cerr << "\r\033[K" << step << ' ' << m_board << ": " << amount << std::flush;
        m_shown = true;
    }
    bool Cancelled() override { return g_interrupted; }
    bool TrustCertificate(const Board& board, const std::string& fingerprint) override {
        if (!OnTerminal()) {
            return false;
        }
        std::cerr << (m_shown ? "\n" : "") << "No authority this computer trusts vouches for the "
                  << "certificate of " << board.host << " (board " << board.name << ").\n"
                  << "SHA-256 " << fingerprint << '\n';
        // The progress line has just been ended; the destructor must not end it again unless more
        // progress is shown.
        m_shown = false;
        const auto answer = AskOnTerminal("Trust it from now on? [y/N] ", false);
        // Whatever is not a plain yes refuses, an empty answer and the end of input included.
        return answer && (*answer == "y" || *answer == "Y" || EqualsNoCase(*answer, "yes"));
    }

private:
    std::string m_board;
    bool m_shown = false;
};

struct GetArguments {
    std::string board;
    std::string settings;
};

// `--get Home -imail.ini` gives the board "Home" and the settings "mail.ini". A --get with nothing
// after it, a second one once the board is set, a bare -i or an unknown word fails; of several -i
// the last one counts.
bool ParseArguments(const std::vector<std::string>& args, GetArguments& parsed) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--get" && i + 1 < args.size() && parsed.board.empty()) {
            // The word after --get is taken as the board even if it starts with a dash, and ++i
            // keeps the loop from reading it again.
            parsed.board = args[++i];
        } else if ((arg.starts_with("-i") || arg.starts_with("-I")) && arg.size() > 2) {
            parsed.settings = arg.substr(2);
        } else {
            return false;
        }
    }
    return !parsed.board.empty();
}

// The stored password, else one typed on the terminal; nullopt where neither can be had.
std::optional<std::string> PasswordOf(const Board& board) {
    std::optional<PasswordLookup> lookup;
    QString stored;
    QEventLoop loop;
    ReadBoardPassword(board.name, &loop, [&](PasswordLookup found, const QString& password) {
        lookup = found;
        stored = password;
        loop.quit();
    });
    // The callback may have run inside ReadBoardPassword already. Its quit() would then have come
    // before exec() and had no effect, and the loop would wait forever.
    if (!lookup) {
        loop.exec();
    }
    if (lookup == PasswordLookup::Found) {
        return stored.toStdString();
    }
    if (!OnTerminal()) {
        return std::nullopt;
    }
    return AskOnTerminal("Password for " + board.user + " at " + board.name + ": ", true);
}

// SaveBoards takes the whole list, so the list is loaded, changed in place and written back,
// whether or not a name matched.
void RememberCertificate(const std::string& boardName, const std::string& fingerprint) {
    std::vector<Board> boards = LoadBoards();
    for (Board& board : boards) {
        if (EqualsNoCase(board.name, boardName)) {
            board.certificate = fingerprint;
        }
    }
    SaveBoards(boards);
}

std::string BoardNames(const std::vector<Board>& boards) {
    std::string names;
    for (const Board& board : boards) {
        names += (names.empty() ? "" : ", ") + board.name;
    }
    return names.empty() ? "none" : names;
}

// Results other than these two, such as WrongPassword, end as a failure.
int ExitCodeOf(GetMailResult result) {
    return result == GetMailResult::Fetched     ? GetExitFetched
           : result == GetMailResult::NoNewMail ? GetExitNoNewMail
                                                : GetExitFailed;
}

int GetWithSettings(const GetArguments& arguments, bool& quiet) {
    const std::vector<Board> boards = LoadBoards();
    const Board* found = FindBoard(boards, arguments.board);
    if (found == nullptr) {
        if (boards.empty()) {
            ShowMessage(nullptr, Text::GetMailNoBoards, WarningStyle);
        } else {
            ShowPathMessage(nullptr, Text::GetMailUnknownBoard, WarningStyle,
                            {arguments.board, BoardNames(boards)});
        }
        return GetExitFailed;
    }
    const Board board = *found;
    const std::optional<std::string> password = PasswordOf(board);
    if (!password) {
        ShowPathMessage(nullptr, Text::GetMailNoPassword, WarningStyle, {board.name});
        return GetExitFailed;
    }
    const TransferOptions options = TransferOptionsFromSettings();
    GetMailOutcome outcome;
    {
        TerminalHost host(board.name);
        outcome = GetNewMail(board, *password, host, options);
    }
    if (!outcome.trustedCertificate.empty()) {
        RememberCertificate(board.name, outcome.trustedCertificate);
    }
    const int code = ExitCodeOf(outcome.result);
    // Must come before the outcome is told, as the message hook reads `quiet` through its
    // reference. Under cron it starts true: code 1 turns it false and the message is printed,
    // while codes 0 and 3 leave it true.
    quiet = quiet && code != GetExitFailed;
    TellGetMailOutcome(nullptr, board, outcome, options, true);
    return code;
}

} // namespace

int RunGetCommand(const std::vector<std::string>& args) {
    GetArguments arguments;
    if (!ParseArguments(args, arguments)) {
        std::cerr << "usage: zormail --get BOARD [-iSETTINGS]\n";
        return GetExitUsage;
    }
    // QCoreApplication keeps using argc and argv, so they are declared before it and outlive it.
    int argc = 1;
    char name[] = "zormail";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Ctrl+C or a kill from cron stops the transfer as Cancel does: nothing half fetched stays.
    std::signal(SIGINT, Interrupt);
    std::signal(SIGTERM, Interrupt);
    bool quiet = !::isatty(STDERR_FILENO);
    PrintMessages(quiet);
    std::error_code ec;
    // A relative path counts from the current directory: in /home/a, -imail.ini means
    // /home/a/mail.ini.
    const std::string settings = arguments.settings.empty()
                                     ? GetProgramDir() + "ZORMAIL.INI"
                                     : std::filesystem::absolute(arguments.settings, ec).string();
    std::string reason;
    if (OpenSettings(settings, &reason) != 0) {
        ShowPathMessage(nullptr, Text::SettingsReadFailed, WarningStyle, {settings, reason});
    }
    const int code = GetWithSettings(arguments, quiet);
    CloseSettings();
    // The hook still refers to the local `quiet`, so it has to go before this function returns.
    SetMessageBoxHook(nullptr);
    return code;
}

} // namespace zor
