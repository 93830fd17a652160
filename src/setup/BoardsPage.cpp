// The Boards page: the boards new mail is fetched from, with their passwords, and how long a
// transfer may stall.
#include "connect/BoardPasswords.h"
#include "core/Boards.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "platform/MessageBox.h"
#include "setup/BoardDialog.h"
#include "setup/OptionPage.h"
#include "setup/SetupPage.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>
#include <functional>
#include <memory>

namespace zor {

namespace {

enum Id { ListId = 340, AddId, EditId, RemoveId, TimeoutId };

// Indexed by BoardProtocol, like the longer names in the board dialog; a new protocol needs an
// entry in both.
constexpr std::array kProtocolNames{"FTPS", "FTP", "HTTPS"};
// The limits given to ClampedNumber on saving. The upper one has four digits, which is also the
// length the field accepts.
constexpr std::int32_t kTimeoutLow = 5;
constexpr std::int32_t kTimeoutHigh = 3600;

// The secret store's work of one save, each step started once the one before it answered,
// so that a password removed or moved never overtakes one written after it.
using PasswordStep = std::function<void(PasswordRemoved next)>;

// Starts step `next` and gives it a callback that starts the following one. Each callback holds
// the shared pointer, so the list lives until the last step has answered. A step that does not
// call its callback ends the run there; an empty list does nothing.
void RunInTurn(std::shared_ptr<std::vector<PasswordStep>> steps, std::size_t next = 0) {
    if (next < steps->size()) {
        (*steps)[next]([steps, next] { RunInTurn(steps, next + 1); });
    }
}

// Works on copies: adding, editing and removing change only m_entries and m_removed, and the
// settings and the secret store are touched in Save.
class BoardsPage : public OptionPage {
public:
    explicit BoardsPage(QWidget* notebook);

protected:
    bool Save() override;

private:
    // `storedName` keeps the name as last loaded or saved while board.name follows the edits. The
    // difference between them is how SavePasswords notices a renamed board.
    struct Entry {
        Board board;
        std::string storedName;          // the name its password is kept under; empty: new
        std::optional<QString> password; // typed, to be stored on Save
    };

    void Add();
    void EditCurrent();
    void RemoveCurrent();
    // Edits `entry` in the board dialog; false when the user cancelled.
    bool Edit(Entry& entry, int index);
    void ShowList(int current);
    std::vector<std::string> OtherNames(int index) const;
    void SavePasswords();

    std::vector<Entry> m_entries;
    std::vector<std::string> m_removed; // names whose stored passwords go on Save
    QListWidget* m_list = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_remove = nullptr;
    QLineEdit* m_timeout = nullptr;
};

BoardsPage::BoardsPage(QWidget* notebook) : OptionPage(notebook, 300, 186) {
    for (Board& board : LoadBoards()) {
        // Copied first, because the board is moved into the entry before the second member is set,
        // and its name could not be relied on after that.
        const std::string name = board.name;
        m_entries.push_back({std::move(board), name, std::nullopt});
    }
    AddLabel(this, QStringLiteral("Boards to get new mail from:"), {6, 4, 200, 10});
    m_list = PlaceControl(this, new QListWidget(this), ListId, {6, 16, 232, 142});
    m_list->setAccessibleName(QStringLiteral("Boards"));
    auto* add = PlaceButton(this, "&Add...", AddId, {244, 16, 50, 14});
    m_edit = PlaceButton(this, "&Edit...", EditId, {244, 34, 50, 14});
    m_remove = PlaceButton(this, "Re&move", RemoveId, {244, 52, 50, 14});
    connect(add, &QPushButton::clicked, this, &BoardsPage::Add);
    connect(m_edit, &QPushButton::clicked, this, &BoardsPage::EditCurrent);
    connect(m_remove, &QPushButton::clicked, this, &BoardsPage::RemoveCurrent);
    // Not on Enter, which saves the notebook.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &BoardsPage::EditCurrent);
    AddLabel(this, QStringLiteral("Transfer Timeout (seconds):"), {6, 165, 130, 10});
    m_timeout = AddField(this, TimeoutId, {138, 164, 30, 12});
    LoadNumberField(m_timeout, Key::TransferTimeout);
    m_timeout->setMaxLength(4);
    ShowList(0);
}

// Rebuilds the list so that row n stands for m_entries[n], which EditCurrent and RemoveCurrent
// count on. A line reads "name - user@host (FTPS)", without the user part when there is no user.
void BoardsPage::ShowList(int current) {
    m_list->clear();
    for (const Entry& entry : m_entries) {
        const Board& board = entry.board;
        QString line = QString::fromStdString(board.name) + QStringLiteral(" - ");
        if (!board.user.empty()) {
            line += QString::fromStdString(board.user) + QLatin1Char('@');
        }
        line += QString::fromStdString(board.host) + QStringLiteral(" (") +
                QString::fromLatin1(kProtocolNames[std::size_t(board.protocol)]) + QLatin1Char(')');
        m_list->addItem(line);
    }
    const bool any = !m_entries.empty();
    if (any) {
        // Removing the last of four boards calls this with 3 while three are left, so row 2 is
        // selected.
        m_list->setCurrentRow(std::min(current, int(m_entries.size()) - 1));
    }
    m_edit->setEnabled(any);
    m_remove->setEnabled(any);
}

// With index -1, as for a new board, no name is left out.
std::vector<std::string> BoardsPage::OtherNames(int index) const {
    std::vector<std::string> names;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        if (i != index) {
            names.push_back(m_entries[std::size_t(i)].board.name);
        }
    }
    return names;
}

bool BoardsPage::Edit(Entry& entry, int index) {
    // A password typed earlier and not saved yet counts too. A board that was loaded or saved
    // counts as having one, without asking the store.
    const bool hasPassword = entry.password.has_value() || !entry.storedName.empty();
    BoardDialog dialog(this, entry.board, OtherNames(index), hasPassword);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    entry.board = dialog.Edited();
    // Leaving the field empty keeps a password typed in an earlier edit that is still waiting for
    // Save.
    if (dialog.TypedPassword()) {
        entry.password = dialog.TypedPassword();
    }
    return true;
}

void BoardsPage::Add() {
    // Its empty storedName marks the board as new. It joins the list only if the dialog is
    // accepted.
    Entry entry;
    if (Edit(entry, -1)) {
        m_entries.push_back(std::move(entry));
        ShowList(int(m_entries.size()) - 1);
    }
}

void BoardsPage::EditCurrent() {
    const int row = m_list->currentRow();
    // The current row is -1 when nothing is selected, as in an empty list.
    if (row < 0 || row >= int(m_entries.size())) {
        return;
    }
    Entry edited = m_entries[std::size_t(row)];
    if (Edit(edited, row)) {
        m_entries[std::size_t(row)] = std::move(edited);
        ShowList(row);
    }
}

void BoardsPage::RemoveCurrent() {
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_entries.size())) {
        return;
    }
    const Entry& entry = m_entries[std::size_t(row)];
    if (ShowPathMessage(Handle(), Text::RemoveBoard, MB_YESNO | MB_QUERY, {entry.board.name}) !=
        MBID_YES) {
        return;
    }
    // A board added since the last save has nothing in the store. For a renamed one the password
    // is still under the stored name, not the one shown.
    if (!entry.storedName.empty()) {
        m_removed.push_back(entry.storedName);
    }
    // `entry` refers into this vector and must not be used from here on.
    m_entries.erase(m_entries.begin() + row);
    ShowList(row);
}

// Does not refuse: the timeout is clamped, and edited boards were checked when their dialog was
// accepted.
bool BoardsPage::Save() {
    Write(Key::TransferTimeout,
          ClampedNumber(m_timeout->text().toStdString(), kTimeoutLow, kTimeoutHigh));
    std::vector<Board> boards;
    for (const Entry& entry : m_entries) {
        boards.push_back(entry.board);
    }
    SaveBoards(boards);
    SavePasswords();
    return true;
}

// The store answers after the notebook has closed; what it says goes to the main window.
void BoardsPage::SavePasswords() {
    auto steps = std::make_shared<std::vector<PasswordStep>>();
    // The application serves as context because the page may be gone when an answer arrives. For
    // the same reason the steps capture copies of the names and not `this`.
    QObject* context = qApp;
    // Removals come first. If "Home" was removed and a new "Home" added with a password, the old
    // one is removed before the new one is written; the other way round the new one would be lost.
    for (const std::string& name : m_removed) {
        steps->push_back(
            [name, context](PasswordRemoved next) { RemoveBoardPassword(name, context, next); });
    }
    m_removed.clear();
    for (Entry& entry : m_entries) {
        const std::string name = entry.board.name;
        const std::string old = entry.storedName;
        // A change of case alone, such as "Home" to "HOME", counts as the same name and moves
        // nothing.
        if (!old.empty() && !EqualsNoCase(old, name)) {
            steps->push_back(
                [old, name, context, typed = entry.password.has_value()](PasswordRemoved next) {
                    // A typed password replaces the old one, so the old entry is removed instead
                    // of moved, and the next step writes the new one.
                    if (typed) {
                        RemoveBoardPassword(old, context, next);
                    } else {
                        RenameBoardPassword(old, name, context, next);
                    }
                });
        }
        if (entry.password) {
            // The password is copied into the step, since the entry's own is reset below before
            // the steps run.
            steps->push_back([name, context, password = *entry.password](PasswordRemoved next) {
                WriteBoardPassword(name, password, context, [name, next](bool stored) {
                    if (!stored) {
                        ShowPathMessage(GetMainWindow(), Text::BoardPasswordKeptForRun,
                                        MB_OK | MB_INFORMATION, {name});
                    }
                    // Called whether or not the password was stored; otherwise the steps of the
                    // other boards would not run.
                    next();
                });
            });
        }
        // The entry now counts as saved, so another Save neither renames nor writes the password
        // again.
        entry.storedName = name;
        entry.password.reset();
    }
    RunInTurn(std::move(steps));
}

} // namespace

OptionPage* CreateBoardsPage(QWidget* notebook, const QString&) {
    return new BoardsPage(notebook);
}

} // namespace zor
