/*
 * Reads, writes, moves and removes board passwords in the desktop's secret store through
 * QtKeychain jobs, with a map in memory for passwords the store did not take. Each store call
 * starts a job and goes on in the callback of its finished signal, so longer operations are
 * chains: a rename reads, writes and then removes, and ObtainBoardPassword reads, perhaps asks,
 * and then writes. Both places use the same key, made from the folded board name. A callback tied
 * to a context object does not run once that object is gone.
 */
#include "connect/BoardPasswords.h"

#include "connect/PasswordDialog.h"
#include "core/Boards.h"

#include <QWidget>
#include <map>
#include <qt6keychain/keychain.h>

namespace zor {

namespace {

// Part of how the store finds an entry: with another name, passwords saved earlier would no longer
// be found.
const QString kService = QStringLiteral("ZOR Mail");

// Names are compared without case, so the store's key is the folded name.
QString KeyOf(const std::string& boardName) {
    // "Main" and "MAIN" both give "board/main".
    return QStringLiteral("board/") + QString::fromStdString(boardName).toCaseFolded();
}

// Passwords typed this run where no store answered; the window's thread alone touches them.
std::map<QString, QString>& RunPasswords() {
    static std::map<QString, QString> passwords;
    return passwords;
}

// Any error but a missing entry counts as no store, a refused access included, so a password typed
// after it is kept in memory only.
PasswordLookup LookupOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return PasswordLookup::Found;
    case QKeychain::EntryNotFound:
        return PasswordLookup::NoneStored;
    default:
        return PasswordLookup::NoStore;
    }
}

// A job that deletes itself once it answered; nothing falls back to a plain file.
template <class Job> Job* NewJob(const std::string& boardName) {
    auto* job = new Job(kService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(KeyOf(boardName));
    return job;
}

} // namespace

void ReadBoardPassword(const std::string& boardName, QObject* context, PasswordRead done) {
    auto* job = NewJob<QKeychain::ReadPasswordJob>(boardName);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)] {
        const PasswordLookup lookup = LookupOf(job->error());
        done(lookup, lookup == PasswordLookup::Found ? job->textData() : QString());
    });
    job->start();
}

void WriteBoardPassword(const std::string& boardName, const QString& password, QObject* context,
                        PasswordWritten done) {
    auto* job = NewJob<QKeychain::WritePasswordJob>(boardName);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [job, boardName, password, done = std::move(done)] {
                         // A stored password replaces the copy of this run, which would otherwise
                         // remain as an outdated one. When the write fails, the password is kept
                         // for the run before `done` hears of it.
                         const bool stored = job->error() == QKeychain::NoError;
                         if (stored) {
                             RunPasswords().erase(KeyOf(boardName));
                         } else {
                             KeepPasswordForRun(boardName, password);
                         }
                         done(stored);
                     });
    job->start();
}

// The copy in memory goes at once, the stored one when the job runs. `done` is not told whether
// the store had an entry or the removal failed.
void RemoveBoardPassword(const std::string& boardName, QObject* context, PasswordRemoved done) {
    RunPasswords().erase(KeyOf(boardName));
    auto* job = NewJob<QKeychain::DeletePasswordJob>(boardName);
    QObject::connect(job, &QKeychain::Job::finished, context, std::move(done));
    job->start();
}

void RenameBoardPassword(const std::string& oldName, const std::string& newName, QObject* context,
                         PasswordRemoved done) {
    // A change of case alone, such as "Main" to "MAIN", keeps the key. Going on would write the
    // entry and then remove that same entry.
    if (KeyOf(oldName) == KeyOf(newName)) {
        done();
        return;
    }
    // The copy of this run moves first, because RemoveBoardPassword below erases the one under the
    // old name.
    if (const auto kept = PasswordForRun(oldName)) {
        KeepPasswordForRun(newName, *kept);
    }
    ReadBoardPassword(
        oldName, context,
        [oldName, newName, context, done = std::move(done)](PasswordLookup lookup,
                                                            const QString& password) mutable {
            // With nothing read from the store there is nothing to write, but the removal still
            // clears the old name's copy in memory.
            if (lookup != PasswordLookup::Found) {
                RemoveBoardPassword(oldName, context, std::move(done));
                return;
            }
            // The old entry is removed only after the write has answered. If the write failed, the
            // password is by then kept for the run under the new name.
            WriteBoardPassword(newName, password, context,
                               [oldName, context, done = std::move(done)](bool) mutable {
                                   RemoveBoardPassword(oldName, context, std::move(done));
                               });
        });
}

std::optional<QString> PasswordForRun(const std::string& boardName) {
    const auto found = RunPasswords().find(KeyOf(boardName));
    if (found == RunPasswords().end()) {
        return std::nullopt;
    }
    return found->second;
}

void KeepPasswordForRun(const std::string& boardName, const QString& password) {
    RunPasswords()[KeyOf(boardName)] = password;
}

// The board is copied into the callback, since the caller's object may be gone when the store
// answers.
void ObtainBoardPassword(QWidget* owner, const Board& board, PasswordNeed need,
                         PasswordObtained done) {
    ReadBoardPassword(
        board.name, owner,
        [owner, board, need, done = std::move(done)](PasswordLookup lookup,
                                                     const QString& password) mutable {
            // After a refusal both known passwords are passed over and the user is asked. The
            // store is read all the same, because its answer decides where the typed password
            // goes.
            if (need == PasswordNeed::First) {
                if (lookup == PasswordLookup::Found) {
                    done(password);
                    return;
                }
                if (const auto kept = PasswordForRun(board.name)) {
                    done(*kept);
                    return;
                }
            }
            const bool noStore = lookup == PasswordLookup::NoStore;
            AskBoardPassword(owner, board, need == PasswordNeed::Refused, noStore,
                             [owner, name = board.name, noStore,
                              done = std::move(done)](const std::optional<QString>& typed) {
                                 // Cancel reaches the caller as nullopt and changes neither the
                                 // store nor the map.
                                 if (!typed) {
                                     done(std::nullopt);
                                 } else if (noStore) {
                                     KeepPasswordForRun(name, *typed);
                                     done(typed);
                                 } else {
                                     // The result of the write is ignored: a password the store
                                     // did not take is kept for the run by WriteBoardPassword, and
                                     // the connection can use it either way.
                                     WriteBoardPassword(name, *typed, owner,
                                                        [typed, done](bool) { done(typed); });
                                 }
                             });
        });
}

} // namespace zor
