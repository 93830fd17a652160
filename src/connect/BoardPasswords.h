// The boards' passwords, kept in the desktop's secret store (Secret Service or KWallet, through
// QtKeychain) and never in the settings file. Every call returns at once and answers later on
// the event loop of the thread that made it (the window's), so a window never waits on the
// store. Where no store answers, a password the user typed is kept in memory for the run only.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QObject;
class QWidget;

namespace zor {

struct Board;

// What the secret store said about a board's password.
enum class PasswordLookup {
    Found,      // the store holds one
    NoneStored, // the store answered and holds none
    NoStore,    // no secret store answered (none runs, or it refused to open)
};

using PasswordRead = std::function<void(PasswordLookup lookup, const QString& password)>;
// True when the store holds the password now; false when none answered, and the password is
// then kept for this run instead.
using PasswordWritten = std::function<void(bool stored)>;
using PasswordRemoved = std::function<void()>;
// The password for a connection; nullopt when the user cancelled.
using PasswordObtained = std::function<void(const std::optional<QString>& password)>;

// Boards are told apart by name, without case. `context` bounds the answer's life: `done`
// is not called once it is gone. Call from a thread with an event loop (the window's).
void ReadBoardPassword(const std::string& boardName, QObject* context, PasswordRead done);
void WriteBoardPassword(const std::string& boardName, const QString& password, QObject* context,
                        PasswordWritten done);
// Removes the stored password and the one kept for this run.
void RemoveBoardPassword(const std::string& boardName, QObject* context, PasswordRemoved done);
// Moves a stored password to a board's new name.
void RenameBoardPassword(const std::string& oldName, const std::string& newName, QObject* context,
                         PasswordRemoved done);

// The password typed this run where no store answered; nullopt when there is none.
std::optional<QString> PasswordForRun(const std::string& boardName);
void KeepPasswordForRun(const std::string& boardName, const QString& password);

// Why a connection asks for a password.
enum class PasswordNeed {
    First,   // a connection starts: the stored one, else the one of this run, else asks
    Refused, // the board refused the last one: asks again, saying so
};

// The password to connect to `board`: the stored one, else the one kept for this run, else the
// user is asked in a dialog over `owner` (which must stay alive until `done`). What the user
// types goes into the store, or, where none answers, into memory for the run.
void ObtainBoardPassword(QWidget* owner, const Board& board, PasswordNeed need,
                         PasswordObtained done);

} // namespace zor
