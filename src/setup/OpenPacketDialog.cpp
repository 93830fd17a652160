/*
 * Lets the user pick a file in a modal dialog with lists of drives, directories and matching
 * files, and rename or delete files on the way. The drive box, the directory list and Open all
 * lead to ChangeDirectory, which refills the lists and posts UM_REFILLPACKETS; HandleMessage turns
 * that into Refill. Open decides whether the typed text is a pattern, a directory or a file, and
 * only an available file ends the dialog with a choice. m_directory must end in a slash, since
 * names are appended to it directly. m_refilling and m_follow settle whether a new selection may
 * replace the text in the file name field.
 */
#include "setup/OpenPacketDialog.h"

#include "core/Paths.h"
#include "core/TextUtil.h"
#include "platform/MessageBox.h"
#include "setup/PacketFileModel.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <array>
#include <filesystem>

namespace zor {

namespace {

// The same number goes to PlaceControl and into kLayoutRules, so a control and its resize rule
// meet through these constants.
constexpr int kFileNameLabelId = 257;
constexpr int kFileNameId = 258;
constexpr int kTypeLabelId = 261;
constexpr int kTypeId = 262;
constexpr int kDriveLabelId = 259;
constexpr int kDriveId = 260;
constexpr int kPacketsLabelId = 265;
constexpr int kPacketListId = 16384;
constexpr int kFrameId = 601;
constexpr int kDirectoryLabelId = 263;
constexpr int kDirectoryListId = 264;
constexpr int kOpenId = 1;
constexpr int kDeleteId = 16385;
constexpr int kCancelId = 2;
constexpr int kHelpId = 267;
constexpr int kSortByDateId = 16386;

constexpr int kHelpPanel = HelpPanel::OpenPacket;

// The packet list and the frame around it carry the same rule, so that they change size together.
constexpr std::array kLayoutRules{
    LayoutItem{kFileNameLabelId, LayoutRule::MoveUp},
    LayoutItem{kFileNameId, LayoutRule::MoveUp},
    LayoutItem{kTypeLabelId, LayoutRule::MoveUp},
    LayoutItem{kTypeId, LayoutRule::MoveUp},
    LayoutItem{kDriveLabelId, LayoutRule::MoveUp},
    LayoutItem{kDriveId, LayoutRule::MoveUp},
    LayoutItem{kPacketsLabelId, LayoutRule::MoveUp},
    LayoutItem{kDirectoryLabelId, LayoutRule::MoveUp},
    LayoutItem{kPacketListId, LayoutRule::GrowHeight},
    LayoutItem{kFrameId, LayoutRule::GrowHeight},
    LayoutItem{kDirectoryListId, LayoutRule::GrowHeight},
    LayoutItem{kOpenId, 0},
    LayoutItem{kCancelId, 0},
    LayoutItem{kHelpId, 0},
    LayoutItem{kDeleteId, 0},
    // The check box stands at the bottom with the buttons; only a rule without flags keeps a
    // control at the bottom (DialogLayout.h).
    LayoutItem{kSortByDateId, 0},
};
// As wide as designed, never lower.
constexpr std::uint8_t kTrackFlags = TrackLimit::FixedMaxWidth;

// The designed geometry in dialog units (ui/DialogUtil.h).
constexpr int kDialogWidth = 330;
// The buttons run from 176 to 176 + 14 = 190, which leaves a margin of 6 units below them.
constexpr int kDialogHeight = 196;
constexpr UnitRect kFileNameLabelRect{6, 6, 118, 8};
constexpr UnitRect kFileNameRect{6, 15, 118, 12};
constexpr UnitRect kTypeLabelRect{6, 31, 118, 8};
constexpr UnitRect kTypeRect{6, 40, 118, 13};
constexpr UnitRect kDriveLabelRect{6, 57, 118, 8};
constexpr UnitRect kDriveRect{6, 66, 118, 13};
constexpr UnitRect kDirectoryLabelRect{6, 83, 118, 8};
constexpr UnitRect kDirectoryListRect{6, 92, 118, 64};
constexpr UnitRect kPacketsLabelRect{132, 6, 192, 8};
constexpr UnitRect kFrameRect{132, 15, 192, 141};
// One unit inside kFrameRect on each side: 132 + 1 = 133 and 192 - 2 = 190. Change both together,
// or the list covers the line of the frame.
constexpr UnitRect kPacketListRect{133, 16, 190, 139};
constexpr UnitRect kSortByDateRect{132, 160, 192, 10};
constexpr UnitRect kOpenRect{6, 176, 50, 14};
constexpr UnitRect kDeleteRect{62, 176, 50, 14};
constexpr UnitRect kCancelRect{118, 176, 50, 14};
constexpr UnitRect kHelpRect{174, 176, 50, 14};

// A push button in a QDialog is auto-default unless told otherwise and would take Enter whenever
// it has the focus. Turning that off leaves Enter to Open, which CreateControls makes the default.
QPushButton* AddButton(QWidget* dialog, const char* text, int id, UnitRect rect) {
    QPushButton* button = PlaceButton(dialog, text, id, rect);
    button->setAutoDefault(false);
    return button;
}

// File names are the file system's bytes, shown in the locale's encoding.
QString ToScreen(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

// The way back from ToScreen; text read from a control passes through here before it is used as a
// path.
std::string FromScreen(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// Return is the main key and Enter the one on the keypad. The type test comes first because the
// cast is valid for key events only.
bool IsEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// The in-place editor of a packet name, as long as the file system allows.
class PacketNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Takes effect for editors opened afterwards, not for one already open.
    void SetMaxLength(std::size_t length) { m_maxLength = static_cast<int>(length); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class picks the editor by the type of the cell's data, so a line edit is not
        // certain.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setMaxLength(m_maxLength);
        }
        return editor;
    }

    // A name cut to its column shows whole as a tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        QStyleOptionViewItem item = option;
        // Fills in the text and font the cell is painted with, so that the tip is judged by what
        // the user sees.
        initStyleOption(&item, index);
        const QStyle* style = view->style();
        // The style draws the text inside its text rectangle, less a margin on each side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        // With a focus frame margin of 2 the margin is 3, and a text rectangle of 100 pixels
        // leaves 94 for the name.
        const int width =
            style->subElementRect(QStyle::SE_ItemViewItemText, &item, view).width() - 2 * margin;
        return ShowCutTextTip(*event, view, item.text, item.fontMetrics, width);
    }

private:
    // Stands until ChangeDirectory sets the limit for the directory's file system, which the
    // constructor already does at its end.
    int m_maxLength = 12;
};

// The order matters: the controls exist before the layout and the saved settings are applied, and
// m_handle is registered before ChangeDirectory posts to it.
OpenPacketDialog::OpenPacketDialog(const PacketRequest& request, QWidget* parent)
    : QDialog(parent), m_directory(StartingDirectory(request)), m_pattern(request.pattern),
      m_model(new PacketFileModel(this)), m_nameDelegate(new PacketNameDelegate(this)) {
    setObjectName(QStringLiteral("id256"));
    setWindowTitle(QStringLiteral("Open QWK Mail Packet"));
    AssociateHelp(this, 256);
    resize(DialogSize(this, kDialogWidth, kDialogHeight));
    CreateControls();
    // The model hands renames to the dialog, which knows the directory and reports a failure to
    // the user.
    m_model->SetRenamer([this](const std::string& oldName, const std::string& newName) {
        return Rename(oldName, newName);
    });
    m_layout = CreateDialogLayout(this, kLayoutRules, kTrackFlags);
    CentreOnOwner(this);
    RestoreWindowSettings(this, 0, WindowName::OpenDlg);
    // ChangeDirectory puts this into the file name field, so the dialog opens showing the pattern.
    m_rememberedName = ToScreen(m_pattern);
    // Set before the first Refill, which sorts by it. setChecked does not emit clicked, so no
    // extra refill is posted.
    m_sortByDate->setChecked(SortByDateAtStart());
    m_handle = RegisterWindow(this, this);
    ChangeDirectory(m_directory);
}

// Runs after Cancel as well as after a choice, so the window settings and the sort order are kept
// either way. The check box still exists here, because Qt deletes child widgets later, in the base
// destructor.
OpenPacketDialog::~OpenPacketDialog() {
    SaveWindowSettings(this, 0, WindowName::OpenDlg);
    StoreSortByDate(m_sortByDate->isChecked());
}

// Qt's default tab order follows the order of creation, so moving a control here also moves its
// turn under the Tab key.
void OpenPacketDialog::CreateControls() {
    PlaceControl(this, new QLabel(QStringLiteral("Open File Name:"), this), kFileNameLabelId,
                 kFileNameLabelRect);
    m_fileName = PlaceControl(this, new QLineEdit(this), kFileNameId, kFileNameRect);
    PlaceControl(this, new QLabel(QStringLiteral("Type of file:"), this), kTypeLabelId,
                 kTypeLabelRect);
    m_fileType = PlaceControl(this, new QComboBox(this), kTypeId, kTypeRect);
    m_fileType->addItem(QStringLiteral("<All Files>"));
    PlaceControl(this, new QLabel(QStringLiteral("Drive"), this), kDriveLabelId, kDriveLabelRect);
    m_drive = PlaceControl(this, new QComboBox(this), kDriveId, kDriveRect);
    PlaceControl(this, new QLabel(QStringLiteral("Directory:"), this), kDirectoryLabelId,
                 kDirectoryLabelRect);
    m_directories = PlaceControl(this, new QListWidget(this), kDirectoryListId, kDirectoryListRect);
    PlaceControl(this, new QLabel(QStringLiteral("Mail Packets:"), this), kPacketsLabelId,
                 kPacketsLabelRect);
    // Created before the list, so that the list lies on top of it; both are children of the
    // dialog.
    auto* frame = PlaceControl(this, new QFrame(this), kFrameId, kFrameRect);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The list's background is the entry-field colour (QPalette::Base) already.
    m_packets = PlaceControl(this, new QTreeView(this), kPacketListId, kPacketListRect);
    // setModel gives the view a new selection model and the header its columns, so it has to come
    // before the column modes and the connection to currentChanged below.
    m_packets->setModel(m_model);
    m_packets->setRootIsDecorated(false);
    m_packets->setUniformRowHeights(true);
    m_packets->setAllColumnsShowFocus(true);
    m_packets->setSelectionMode(QAbstractItemView::SingleSelection);
    m_packets->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click is left out because it opens the packet.
    m_packets->setEditTriggers(QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
    m_packets->setItemDelegateForColumn(PacketFileModel::Name, m_nameDelegate);
    // The dialog keeps its width: size, date and time show whole and the name takes the rest.
    QHeaderView* header = m_packets->header();
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    for (const int column : {PacketFileModel::Size, PacketFileModel::Date, PacketFileModel::Time}) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    header->setSectionResizeMode(PacketFileModel::Name, QHeaderView::Stretch);
    m_sortByDate = PlaceControl(this, new QCheckBox(QStringLiteral("&Sort by Date"), this),
                                kSortByDateId, kSortByDateRect);
    QPushButton* open = AddButton(this, "&Open", kOpenId, kOpenRect);
    open->setDefault(true);
    QPushButton* remove = AddButton(this, "&Delete", kDeleteId, kDeleteRect);
    QPushButton* cancel = AddButton(this, "Cancel", kCancelId, kCancelRect);
    QPushButton* help = AddButton(this, "Help", kHelpId, kHelpRect);

    connect(open, &QPushButton::clicked, this, &OpenPacketDialog::Open);
    connect(remove, &QPushButton::clicked, this, &OpenPacketDialog::DeleteSelected);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [] { PostMsg(GetMainWindow(), WM_HELP, kHelpPanel); });
    connect(m_sortByDate, &QCheckBox::clicked, this,
            [this] { PostMsg(m_handle, UM_REFILLPACKETS); });
    connect(m_packets->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &OpenPacketDialog::FollowSelection);
    connect(m_packets, &QTreeView::doubleClicked, this, &OpenPacketDialog::Open);
    connect(m_directories, &QListWidget::itemDoubleClicked, this,
            &OpenPacketDialog::EnterListedDirectory);
    // activated reports the user's choice and not a change made by code, so filling the box in
    // FillDrives does not call EnterDrive back.
    connect(m_drive, &QComboBox::activated, this, &OpenPacketDialog::EnterDrive);
    connect(m_fileType, &QComboBox::activated, this, &OpenPacketDialog::ChangeFileType);
    // The packet list is watched for the focus, the other three for Enter.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_packets, m_directories, m_drive, m_fileType}) {
        control->installEventFilter(this);
    }
}

MsgParam OpenPacketDialog::HandleMessage(std::uint32_t msg, MsgParam, MsgParam) {
    switch (msg) {
    case UM_REFILLPACKETS:
        Refill();
        return 0;
    default:
        return 0;
    }
}

bool OpenPacketDialog::eventFilter(QObject* watched, QEvent* event) {
    // Entering the list takes its selected packet into the file name field again, in place of what
    // was typed there.
    if (watched == m_packets && event->type() == QEvent::FocusIn) {
        FollowSelection();
    } else if (IsEnter(event) && watched != m_packets) {
        // Enter acts on the list or box it is pressed in, never on the default button.
        if (watched == m_directories) {
            EnterListedDirectory();
        } else if (watched == m_drive) {
            EnterDrive();
        } else {
            // The file type box is the one watched control left.
            ChangeFileType();
        }
        // Swallows the key; passed on, it would reach the dialog and press Open as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the directory anew and selects the first file. Moving the current row calls
// FollowSelection, and m_refilling tells it that the code and not the user moved it, so a typed
// name or pattern survives.
void OpenPacketDialog::Refill() {
    m_refilling = true;
    std::vector<PacketFileInfo> files = ListPacketDirectory(m_directory, m_pattern);
    SortPacketFiles(files, m_sortByDate->isChecked());
    m_model->SetFiles(std::move(files));
    if (m_model->rowCount() > 0) {
        const QModelIndex first = m_model->index(0, PacketFileModel::Name);
        // Rows is needed because the selection model does not know the view's SelectRows setting.
        // With only the name cell selected, selectedRows would be empty and SelectedRow would give
        // -1.
        m_packets->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        m_packets->scrollTo(first);
    }
    // FollowSelection clears this too, but it need not run when no file matches.
    m_refilling = false;
}

// A move by the user, or the focus coming to the list, takes the selected name into the field. A
// refill does so only after a deletion, when m_follow is set, and otherwise leaves the field
// alone.
void OpenPacketDialog::FollowSelection() {
    // A refill takes the first packet into the file name field only when it is to follow.
    if (!m_refilling || m_follow) {
        if (const int row = SelectedRow(); row >= 0) {
            m_fileName->setText(ToScreen(m_model->FileName(row)));
        }
        m_follow = false;
    }
    m_refilling = false;
}

// Callers set m_pattern and m_rememberedName beforehand, because RestoreFileName and the posted
// Refill use them.
void OpenPacketDialog::ChangeDirectory(const std::string& dir) {
    // The argument may be m_directory itself, as from ChangeFileType; assigning a string to itself
    // leaves it unchanged.
    m_directory = dir;
    const QStorageInfo storage(ToScreen(dir));
    // The longest name depends on the file system, so the limit is renewed for each directory. A
    // storage that is not valid passes an empty type.
    m_nameDelegate->SetMaxLength(MaxPacketNameLength(
        storage.isValid() ? storage.fileSystemType().toStdString() : std::string()));
    FillDirectoryList();
    FillDrives(storage.rootPath());
    RestoreFileName();
    PostMsg(m_handle, UM_REFILLPACKETS);
}

// Shows the levels of the current path, each indented two spaces more than the one before, then
// the subdirectories one level deeper. With three levels the indents are 0, 2 and 4, and the
// subdirectories get 6.
void OpenPacketDialog::FillDirectoryList() {
    m_directories->clear();
    const std::vector<std::string> entries = DirectoryEntries(m_directory);
    const auto add = [this](std::size_t depth, const std::string& name, const std::string& path) {
        auto* item = new QListWidgetItem(
            QString(static_cast<qsizetype>(depth * 2), u' ') + ToScreen(name), m_directories);
        // The full path travels with the item, so the indented text is for display and is not read
        // back.
        item->setData(Qt::UserRole, ToScreen(path));
        return item;
    };
    QListWidgetItem* current = nullptr;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        current = add(i, entries[i], DirectoryPath(entries, i));
    }
    // The last level of the path, or null when there are no entries, which leaves no item current.
    m_directories->setCurrentItem(current);
    for (const std::string& name : ListSubdirectories(m_directory)) {
        // The slash at the end lets this path become m_directory as it stands.
        add(entries.size(), name, m_directory + name + "/");
    }
}

void OpenPacketDialog::FillDrives(const QString& currentRoot) {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady()) {
            roots << volume.rootPath();
        }
    }
    // One mount point can be reported more than once when file systems are mounted over each
    // other.
    roots.removeDuplicates();
    roots.sort();
    m_drive->clear();
    m_drive->addItems(roots);
    // findText gives -1 for a root that is not in the list, and the box then shows no choice.
    m_drive->setCurrentIndex(m_drive->findText(currentRoot));
}

void OpenPacketDialog::EnterListedDirectory() {
    if (const QListWidgetItem* item = m_directories->currentItem()) {
        // The path is copied out of the item before the call, because FillDirectoryList clears the
        // list and deletes the item.
        ChangeDirectory(FromScreen(item->data(Qt::UserRole).toString()));
    }
}

void OpenPacketDialog::EnterDrive() {
    ChangeDirectory(WithSlash(FromScreen(m_drive->currentText())));
}

// Every file is of the one type there is; the list is filled again all the same.
void OpenPacketDialog::ChangeFileType() {
    ChangeDirectory(m_directory);
}

// m_rememberedName holds the pattern or the last text tried with Open. A name that only came from
// the packet list is therefore dropped when the directory changes.
void OpenPacketDialog::RestoreFileName() {
    m_fileName->setText(m_rememberedName);
}

void OpenPacketDialog::Open() {
    // Kept even if nothing opens, so the text of a failed try returns with the next change of
    // directory, unless a pattern replaces it below.
    m_rememberedName = m_fileName->text();
    const std::string text = FromScreen(m_fileName->text());
    if (text.empty()) {
        return;
    }
    const std::string path = std::filesystem::path(text.front() == '/' ? text : m_directory + text)
                                 .lexically_normal()
                                 .string();
    // A pattern or a directory is shown the way the system file dialog shows them.
    if (const std::size_t slash = path.rfind('/');
        text.find_first_of("*?") != std::string::npos && IsDirectory(path.substr(0, slash + 1))) {
        // Set before ChangeDirectory, whose refill lists by it. A wildcard whose directory part
        // does not exist misses this block and is tried below as a plain path.
        m_pattern = path.substr(slash + 1);
        m_rememberedName = ToScreen(m_pattern);
        ChangeDirectory(path.substr(0, slash + 1));
        return;
    }
    if (IsDirectory(path)) {
        // Puts the pattern back into the field in place of the directory name just typed.
        m_rememberedName = ToScreen(m_pattern);
        ChangeDirectory(WithSlash(path));
        return;
    }
    // Tested before the dialog closes, so a file that is not available brings a message and leaves
    // the dialog open for another try.
    if (IsPacketFileAvailable(path)) {
        m_chosen = path;
        accept();
        return;
    }
    ShowPathMessage(m_handle, Text::FileUnavailable, WarningStyle, {path});
}

// Works on the packet selected in the list, not on the name in the file name field, and goes on
// only after an explicit Yes.
void OpenPacketDialog::DeleteSelected() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    const std::string path = m_directory + m_model->FileName(row);
    if (ShowPathMessage(m_handle, Text::DeletePacketFile, QuestionStyle, {path}) != MBID_YES) {
        return;
    }
    // A failed delete is not reported: the list shows what the directory holds.
    DeletePacketFile(path);
    // The field may still name the deleted file. With m_follow set the refill puts the first
    // packet left into it; if none is left, it stays empty.
    m_fileName->clear();
    m_follow = true;
    PostMsg(m_handle, UM_REFILLPACKETS);
}

// The model calls this through SetRenamer with bare names, both taken within m_directory. False
// tells it that the rename failed, which the user has then already been told.
bool OpenPacketDialog::Rename(const std::string& oldName, const std::string& newName) {
    if (RenamePacketFile(m_directory, oldName, newName) == 0) {
        return true;
    }
    ShowPathMessage(m_handle, Text::RenameFailed, WarningStyle, {oldName, newName});
    return false;
}

// Single selection allows one row at most, so the first is the selected one; -1 stands for none,
// and callers test for it.
int OpenPacketDialog::SelectedRow() const {
    const QModelIndexList rows = m_packets->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// Returns 0 with path set, or -1 with path untouched when the dialog is cancelled. The request is
// prepared before the dialog is built, because the constructor takes its directory and pattern
// from it, and path is read from it only after AcceptPacketChoice has had the chosen file.
int ChooseMailPacket(WindowHandle owner, std::string& path, PacketRequest& request) {
    PreparePacketRequest(request);
    QWidget* parent = WidgetOf(owner);
    OpenPacketDialog dialog(request, parent != nullptr ? parent : WidgetOf(GetMainWindow()));
    if (dialog.exec() != QDialog::Accepted) {
        return -1;
    }
    AcceptPacketChoice(request, dialog.ChosenPath());
    path = request.fullFile;
    return 0;
}

// Uses the same dialog with a request of its own, made anew on each call, so it starts from the
// program directory's *.BBS pattern and leaves the mail packet request alone. Cancelling returns
// -1 and leaves path as it was.
int ChoosePacketConfiguration(WindowHandle owner, std::string& path) {
    const PacketRequest request{GetProgramDir() + "*.BBS", "*.BBS"};
    QWidget* parent = WidgetOf(owner);
    OpenPacketDialog dialog(request, parent != nullptr ? parent : WidgetOf(GetMainWindow()));
    dialog.setWindowTitle(QStringLiteral("Open BBS Configuration"));
    if (dialog.exec() != QDialog::Accepted) {
        return -1;
    }
    path = dialog.ChosenPath();
    return 0;
}

// For callers that keep no request of their own; the result and path follow the three-argument
// form.
int ChooseMailPacket(WindowHandle owner, std::string& path) {
    // The request lives for the whole run: the dialog reopens where a packet was last opened.
    static PacketRequest request;
    return ChooseMailPacket(owner, path, request);
}

} // namespace zor
