/*
 * Saves messages to a file the user picks and copies the current message to the clipboard.
 * SaveMessages runs in a fixed order: a file dialog with the names used before, then, when the
 * file exists, the choice between appending and replacing, then the writing; cancelling either
 * dialog ends it with nothing written. The file dialog is Qt's own widget dialog, altered by
 * finding its inner field and buttons, so it depends on their object names and layout. Paths are
 * byte strings outside the dialog and QString within it.
 */
#include "output/SaveMessages.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "output/MessageText.h"
#include "output/SaveText.h"
#include "platform/MessageBox.h"
#include "platform/QtCp437.h"
#include "platform/QtWindowMessage.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <optional>

namespace zor {

namespace {

constexpr int kHelpPanel = HelpPanel::SaveMessage;

// The buttons are 50 wide and 4 apart: 8 to 58, 62 to 112, 116 to 166. Their row begins at 62 - 20
// = 42, clear of the text, which ends at 6 + 32 = 38.
constexpr int Width = 216;
constexpr int Height = 62;
constexpr int TextId = 10;
constexpr int AppendId = 1;
constexpr int CancelId = 2;
constexpr int ReplaceId = 3;
constexpr UnitRect TextRect{8, 6, Width - 16, 32};
constexpr UnitRect AppendRect{8, Height - 20, 50, 14};
constexpr UnitRect ReplaceRect{62, Height - 20, 50, 14};
constexpr UnitRect CancelRect{116, Height - 20, 50, 14};

void PostHelp() {
    PostMsg(GetMainWindow(), WM_HELP, kHelpPanel);
}

// The name in the field is the choice (typed, picked from the history or put there by a click
// in the file list); a folder named there is opened, as the dialog does.
class SaveFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Empty until accept() has taken a file name; after that an absolute, cleaned path.
    const QString& Chosen() const { return m_chosen; }

    // Virtual, so Enter in the history box, which invokes "accept" by name, arrives here as well
    // as the Save button.
    void accept() override {
        // The search goes through all descendants, so the field is still found after AddHistoryBox
        // has made it a child of the combination box.
        const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QString text = field ? field->text() : QString();
        if (text.startsWith(QStringLiteral("~/"))) {
            // Only the "~" is dropped and the slash kept: with the home folder /home/u, "~/a.txt"
            // becomes "/home/u/a.txt".
            text = QDir::homePath() + text.mid(1);
        }
        const QString path = text.isEmpty() ? text : directory().absoluteFilePath(text);
        if (path.isEmpty() || QFileInfo(path).isDir()) {
            QFileDialog::accept();
            return;
        }
        m_chosen = QDir::cleanPath(path);
        // Goes past QFileDialog::accept, which would handle the name in its own way; the result
        // must therefore be read from Chosen().
        QDialog::accept();
    }

private:
    QString m_chosen;
};

// The dialog's own file-name field moves into a combination box at its place that lists the
// history; the dialog keeps reading the same field, which starts with the proposed name. False
// when the field is not there.
bool AddHistoryBox(QFileDialog& dialog, const QString& proposed) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    const int index = field && grid ? grid->indexOf(field) : -1;
    // Also taken when the field is not directly in the grid; the dialog is still unchanged at this
    // point.
    if (index < 0) {
        return false;
    }
    int row = 0, column = 0, rows = 0, columns = 0;
    // The cell has to be read before removeWidget, after which the grid no longer knows the field.
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    auto* history = new QComboBox(&dialog);
    history->setObjectName(QStringLiteral("saveHistory"));
    // Otherwise Enter would add the typed text to the list.
    history->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : SaveFileHistory()) {
        history->addItem(QFile::decodeName(QByteArray::fromStdString(name)));
    }
    grid->removeWidget(field);
    history->setLineEdit(field);
    // Adding items to an empty box makes the first one current, and its name would show in the
    // field. Clearing the choice also clears the text, so the proposed name is put in only
    // afterwards.
    history->setCurrentIndex(-1);
    dialog.selectFile(proposed);
    grid->addWidget(history, row, column, rows, columns);
    // Typing selects the matching files of the list, whose names then replace what was typed
    // (the whole path of a file in another folder): the field stays as typed, and Save needs
    // only a name in it.
    QObject::disconnect(field, SIGNAL(textChanged(QString)), &dialog,
                        SLOT(_q_autoCompleteFileName(QString)));
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* save = buttons->button(QDialogButtonBox::Save);
        QObject::connect(field, &QLineEdit::textChanged, buttons, [save](const QString& text) {
            if (save != nullptr) {
                save->setEnabled(!text.isEmpty());
            }
        });
        // The connection above reacts only to later changes, and the proposed name is already in
        // the field, so the button's first state is set by hand.
        if (save != nullptr) {
            save->setEnabled(!field->text().isEmpty());
        }
    }
    // An editable combination box keeps Enter from the dialog: Enter in the field saves.
    QObject::connect(field, &QLineEdit::returnPressed, &dialog,
                     [&dialog] { QMetaObject::invokeMethod(&dialog, "accept"); });
    return true;
}

std::optional<std::string> ChooseSaveFile(WindowHandle owner, const std::string& proposed) {
    SaveFileDialog dialog(WidgetOf(owner), QStringLiteral("Save QWK Mail Message"));
    // A native dialog would offer no Qt field, layout or buttons for the changes below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Dialog 13 asks what to do with a file that exists.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Save"));
    const QString name = QFile::decodeName(QByteArray::fromStdString(proposed));
    dialog.setDirectory(QFileInfo(name).absolutePath());
    // A failure here costs only the history: after the message the dialog still opens.
    if (!AddHistoryBox(dialog, name)) {
        ShowMessage(owner, Text::SaveHistoryFailed, ErrorStyle);
    }
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        buttons->addButton(QDialogButtonBox::Help);
        QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog, PostHelp);
    }
    AssociateHelpPanel(&dialog, HelpPanel::SaveMessage);
    CentreOnOwner(&dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The reverse of the decodeName above, giving the path back as bytes in the file system's
    // encoding.
    return QFile::encodeName(dialog.Chosen()).toStdString();
}

// Asks only when it must: a new file is created and the toggle appends without a question. Nothing
// is returned when the user cancels.
std::optional<SaveMode> ChooseSaveMode(QWidget* owner, const std::string& path) {
    if (!FileExists(path)) {
        return SaveMode::Create;
    }
    if (IsToggleSet(Toggle::AlwaysAppend)) {
        return SaveMode::Append;
    }
    SaveQuestionDialog question(owner);
    const int answer = question.exec();
    // The dialog's result is the SaveMode itself. QDialog::Rejected is 0, so neither Append nor
    // Replace may have that value, or it would count as a cancel.
    return answer == QDialog::Rejected ? std::nullopt : std::optional(SaveMode(answer));
}

} // namespace

SaveQuestionDialog::SaveQuestionDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Save Message"));
    AssociateHelp(this, 13);
    ReduceSystemMenu(this);
    setFixedSize(DialogSize(this, Width, Height));
    auto* text = PlaceControl(
        this,
        new QLabel(QStringLiteral("This file already exists.  You may choose to append this "
                                  "message to the file or completely replace this file."),
                   this),
        TextId, TextRect);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* append = PlaceButton(this, "&Append", AppendId, AppendRect);
    // Enter appends, the answer that keeps what the file already holds.
    append->setDefault(true);
    // The code given to done() is what exec() returns to ChooseSaveMode.
    connect(append, &QPushButton::clicked, this, [this] { done(int(SaveMode::Append)); });
    connect(PlaceButton(this, "&Replace", ReplaceId, ReplaceRect), &QPushButton::clicked, this,
            [this] { done(int(SaveMode::Replace)); });
    connect(PlaceButton(this, "Cancel", CancelId, CancelRect), &QPushButton::clicked, this,
            &QDialog::reject);
    CentreOnOwner(this);
}

// All the messages go to one file, whose proposed name comes from the first of them.
void SaveMessages(WindowHandle owner, const Packet& packet,
                  std::span<const MessageHeader* const> messages) {
    if (messages.empty()) {
        return;
    }
    const std::optional<std::string> path =
        ChooseSaveFile(owner, ProposeSaveName(packet, *messages.front()));
    if (!path || path->empty()) {
        return;
    }
    // Comes before the question about an existing file, so the path is passed on even when the
    // user cancels there.
    RememberSaveFile(*path);
    if (const std::optional<SaveMode> mode = ChooseSaveMode(WidgetOf(owner), *path)) {
        WriteMessages(owner, *path, *mode, packet, messages);
    }
}

// Without a current message, a clipboard or any text, the clipboard keeps what it had.
void CopyToClipboard(const Packet& packet) {
    const MessageHeader* header = nullptr;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (GetCurrentHeader(packet, header) != 0 || clipboard == nullptr) {
        return;
    }
    const std::string text = OutputMessageText(packet, *header);
    if (text.empty()) {
        return;
    }
    auto* data = new QMimeData;
    if (KeepsRawCp437()) {
        // The bytes go out unconverted; the other branch reads the text as UTF-8, which code page
        // 437 bytes above 127 would not survive.
        data->setData(QStringLiteral("text/plain"), QByteArray::fromStdString(text));
    } else {
        data->setText(QString::fromStdString(text));
    }
    // The clipboard takes ownership of the data, so it is not deleted here.
    clipboard->setMimeData(data);
}

} // namespace zor
