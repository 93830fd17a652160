/*
 * Runs the main reading window: it builds the menus, tool bar, header, text display and status
 * line, owns the open packet and carries out the commands. Menu items, keys and tool buttons meet
 * in Command, which first asks IsItemEnabled; posted work and results from other threads arrive in
 * HandleMessage. A load starts in RequestLoad, which marks the window as loading, and ends in
 * LoadFinished, which takes over the packet and fills the lists. The lists and the display refer
 * to the packet held in m_state, so SaveStateAndClose empties them before it releases the packet.
 * After a change of packet, message or sort order, UpdatePacketMenus has to run.
 */
#include "reading/MainWindow.h"

#include "compose/MessageEditor.h"
#include "compose/StealTaglineDialog.h"
#include "compose/Taglines.h"
#include "compose/VoteDialog.h"
#include "compose/WriteNewDialog.h"
#include "connect/GetMailFlow.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/TextUtil.h"
#include "core/UserMessages.h"
#include "external/Sessions.h"
#include "find/FoundListDialog.h"
#include "find/MatchText.h"
#include "output/Printing.h"
#include "output/SaveMessages.h"
#include "packet/PacketConfiguration.h"
#include "packet/ReadingState.h"
#include "packet/ReplyStore.h"
#include "packet/TwitList.h"
#include "platform/MessageBox.h"
#include "platform/QtCp437.h"
#include "platform/StandardMessages.h"
#include "reading/ArchiveWindow.h"
#include "reading/BookmarkDialog.h"
#include "reading/ConferenceListDialog.h"
#include "reading/HeaderBox.h"
#include "reading/MessageDisplay.h"
#include "reading/MessageListDialog.h"
#include "reading/MessageOrder.h"
#include "reading/MouseForwarding.h"
#include "reading/Navigation.h"
#include "reading/ObjectWindow.h"
#include "reading/PacketInfoDialog.h"
#include "resources/StringTable.h"
#include "setup/OpenPacketDialog.h"
#include "setup/PacketDrop.h"
#include "setup/SetupNotebook.h"
#include "setup/ToolButtonFace.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"
#include "viewer/Viewer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <cstdlib>

// Q_INIT_RESOURCE declares a function and so cannot be used inside a namespace, which is why this
// stands outside zor.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace zor {

namespace {

// The designed client area and its controls, in dialog units.
constexpr int kClientWidth = 444; // the header box is 440 units wide
constexpr int kClientHeight = 210;
constexpr int kToolTop = 2, kToolWidth = 18, kToolHeight = 12, kToolGap = 4;
constexpr UnitRect kSeparator{0, 15, kClientWidth, 1};
constexpr UnitRect kHeaderArea{2, 17, 440, 45};
constexpr UnitRect kMessageFrame{2, 63, kClientWidth - 4, 131};
// With a client width of 444 the fields span 2 to 318, 320 to 400 and 402 to 442, leaving gaps and
// a right margin of 2 units.
constexpr UnitRect kStatusFields[] = {{2, 196, kClientWidth - 128, 12},
                                      {kClientWidth - 124, 196, 80, 12},
                                      {kClientWidth - 42, 196, 40, 12}};
constexpr int kStatusIds[] = {209, 210, 211};
constexpr std::uint16_t kHeaderBoxId = 200; // no control of the window has this id

// What the first window shows of a message, with a column of margin on either side.
constexpr int kTextColumns = 80, kTextLines = 25, kTextMargins = 2;

constexpr int kTransientMs = 2000;
constexpr int kMainWindowPanel = HelpPanel::MainWindow;

// The keys of each command ("Keys" of the command table); letters in both cases.
struct CommandKeys {
    int id;
    std::initializer_list<const char*> keys;
};
// BuildMenus uses the action of each id here without a null check, so an id needs either a menu
// entry or a place in the list of commands without one.
const CommandKeys kKeys[] = {
    {401, {"Ctrl+O"}},
    {402, {"Ctrl+Q"}},
    {409, {"Ctrl+Z"}},
    {403, {"Ctrl+S"}},
    {406, {"Alt+X"}},
    {452, {"I", "Shift+I", "Ins"}},
    {451, {"Ctrl+C", "Del"}},
    {459, {"Tab"}},
    {460, {"Shift+Tab"}},
    {472, {"Ctrl+R"}},
    {453, {"R", "Shift+R"}},
    {454, {"E", "Shift+E"}},
    {456, {"K", "Shift+K"}},
    {455, {"W", "Shift+W"}},
    {476, {"V", "Shift+V"}},
    {477, {"U", "Shift+U"}},
    {478, {"D", "Shift+D"}},
    {457, {"Ctrl+Ins"}},
    {458, {"Ctrl+T"}},
    {471, {"Ctrl+V"}},
    {481, {"F", "Shift+F"}},
    {486, {"Ctrl+Shift+F"}},
    {482, {"Ctrl+F"}},
    {483, {"Ctrl+N"}},
    {484, {"Ctrl+P"}},
    {491, {"Ctrl+A"}},
    {492, {"Ctrl+B"}},
    {150, {"N", "Shift+N", "+", "=", "Return", "Enter"}},
    {151, {"P", "Shift+P", "-"}},
    {213, {"Space"}},
    {461, {"Down"}},
    {462, {"Up"}},
    {463, {"PgDown"}},
    {464, {"PgUp"}},
    {465, {"Home"}},
    {466, {"End"}},
    {467, {"Right"}},
    {468, {"Left"}},
    {469, {"Ctrl+Right"}},
    {470, {"Ctrl+Left"}},
};

// Menu texts mark mnemonics with "~"; Qt uses "&".
QString MenuText(const char* text) {
    QString shown = Cp437ToScreen(text);
    // Real ampersands are doubled before the tildes become ampersands; the other way round the
    // mnemonics would be doubled too. "Subject & D~ate" becomes "Subject && D&ate".
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    shown.replace(QLatin1Char('~'), QLatin1Char('&'));
    return shown;
}

// The "Automatically Show" items and their Toggles bits.
constexpr std::pair<int, std::uint32_t> kAutoShow[] = {
    {Command::AutoWelcome, Toggle::AutoWelcome},
    {Command::AutoNews, Toggle::AutoNews},
    {Command::AutoFiles, Toggle::AutoFiles},
    {Command::AutoGoodbye, Toggle::AutoGoodbye},
};

// The list control of a list dialog that may not exist yet.
WindowHandle ListHandleOf(const ListDialog* dialog) {
    return dialog != nullptr ? dialog->ListHandle() : nullptr;
}

} // namespace

// Builds everything but the list dialogs and leaves the window hidden; placement, dialogs and the
// first load follow in Startup.
MainWindow::MainWindow(std::string packetPath) {
    InitIconResources();
    setObjectName(QStringLiteral("MainWnd"));
    // Registered first, because the handle is passed to the archiving object and the object window
    // below and is the target of the messages the window posts to itself.
    m_state.mainWindow = RegisterWindow(this, this);
    SetMainWindow(m_state.mainWindow);
    SetReadingHost(this);
    // At most 259 bytes of a path are kept, here and wherever packetPath is set. An empty path
    // makes Startup look for a packet left by an earlier session.
    m_state.packetPath = packetPath.substr(0, 259);
    // The controls are laid out in units of the window's own font: it comes first.
    if (const std::optional<QFont> font =
            QueryFontOption(Key::WindowBaseFont, WindowName::MainWnd)) {
        setFont(*font);
    }
    BuildMenus();
    BuildClient();
    AssociateHelp(this, 1);
    m_transientTimer.setSingleShot(true);
    // An empty transient text clears the field, or brings back the kept note if there is one.
    connect(&m_transientTimer, &QTimer::timeout, this, [this] { SetStatus("", STATUS_TRANSIENT); });
    SetTitle();
    InstallPacketDrop(this, [this](const std::string& path) { OpenChosenPacket(path); });
    m_archiving = new PacketArchiving(
        m_state.mainWindow, [this] { return CurrentPacket(); }, this);
    // The window shows itself once the object window reports (UM_STARTUP).
    m_objectWindow = std::make_unique<ObjectWindow>(m_state.mainWindow);
}

MainWindow::~MainWindow() {
    m_objectWindow.reset();
    // Must run in the destructor body: it reads the menu check marks, the bookmarks and the window
    // placement, which are gone once members and child widgets are destroyed.
    SaveOnDestroy();
    DestroyHelpInstance();
    // Both registrations are withdrawn only if they still name this window, so that another
    // window's entry is left alone.
    if (GetMainWindow() == m_state.mainWindow) {
        SetMainWindow(nullptr);
    }
    if (GetReadingHost() == this) {
        SetReadingHost(nullptr);
    }
}

// The order matters: the menu entries fill m_actions first, and the later steps look actions up
// there and use them without a null check.
void MainWindow::BuildMenus() {
    for (const Menu& menu : MainMenu()) {
        AddMenuEntries(menuBar()->addMenu(MenuText(menu.title)), menu.entries);
    }
    // The bar's overflow menu (for the items a large font leaves no room for) is made by Qt
    // only when needed: made here, it follows the font as the others do.
    if (auto* more = menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
        more != nullptr && more->menu() == nullptr) {
        more->setMenu(new QMenu(menuBar()));
    }
    // A menu is a window of its own, which takes no font from its parent unless told to: so
    // every menu follows the window's font as the bar does.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        // Done after the overflow menu is made, so that it is among the menus found; the search is
        // recursive and reaches submenus as well.
        menu->setAttribute(Qt::WA_WindowPropagation);
    }
    // An action group is exclusive by default: checking one order unchecks the previous one, and
    // CheckedSortOrder relies on that.
    auto* sortOrders = new QActionGroup(this);
    for (const int id : SortOrders) {
        Action(id)->setCheckable(true);
        sortOrders->addAction(Action(id));
    }
    for (const auto& [id, bit] : kAutoShow) {
        Action(id)->setCheckable(true);
    }
    // Commands with keys but no menu item.
    for (const int id : {150, 151, 213, 461, 462, 463, 464, 465, 466, 467, 468, 469, 470}) {
        auto* action = new QAction(this);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { Command(id); });
        // A shortcut works only if its action belongs to a widget; having no menu, these are added
        // to the window itself.
        addAction(action);
        m_actions[id] = action;
    }
    for (const CommandKeys& entry : kKeys) {
        QList<QKeySequence> keys;
        for (const char* key : entry.keys) {
            keys.append(QKeySequence(QString::fromLatin1(key)));
        }
        Action(entry.id)->setShortcuts(keys);
        Action(entry.id)->setShortcutContext(Qt::WindowShortcut);
    }
}

// Calls itself for submenus. A submenu's heading gets its id as data but no entry in m_actions, so
// UpdatePacketMenus never disables it and the items inside are disabled one by one.
void MainWindow::AddMenuEntries(QMenu* menu, std::span<const MenuEntry> entries) {
    for (const MenuEntry& entry : entries) {
        if (entry.id == 0) {
            menu->addSeparator();
        } else if (!entry.submenu.empty()) {
            QMenu* submenu = menu->addMenu(MenuText(entry.text));
            submenu->menuAction()->setData(entry.id);
            AddMenuEntries(submenu, entry.submenu);
        } else {
            // The key hint after "\t" is shown as the menu's own shortcut text.
            const QString text = MenuText(entry.text).section(QLatin1Char('\t'), 0, 0);
            QAction* action = menu->addAction(text);
            action->setData(entry.id);
            action->setObjectName(QStringLiteral("id%1").arg(entry.id));
            const int id = entry.id;
            connect(action, &QAction::triggered, this, [this, id] { Command(id); });
            m_actions[id] = action;
        }
    }
}

// Gives null for an id without an action, such as a submenu's. Callers that take their ids from
// the tables use the result directly.
QAction* MainWindow::Action(int id) const {
    const auto it = m_actions.find(id);
    return it != m_actions.end() ? it->second : nullptr;
}

namespace {

// The client area places its controls by hand; its natural size is the designed one.
class ClientArea : public QWidget {
public:
    explicit ClientArea(QWidget* parent) : QWidget(parent) {}
    QSize sizeHint() const override { return DialogSize(this, kClientWidth, kClientHeight); }
};

// The display lies over the group box 610: 1 pixel in, 2 up, 4 narrower and 11 lower.
QRect DisplayRect(const QWidget* client) {
    // The top edge moves 9 pixels down and the bottom edge 2 up, so a frame of 400 by 300 pixels
    // gives a display of 396 by 289.
    return DialogRect(client, kMessageFrame).adjusted(1, 9, -3, -2);
}

} // namespace

// Places each control at its designed position and collects a layout rule for it on the way; the
// layout is made from the rules at the end.
void MainWindow::BuildClient() {
    auto* client = new ClientArea(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    // The control positions are designed for this size, so the client area has it before anything
    // is placed.
    client->resize(DialogSize(client, kClientWidth, kClientHeight));
    // Needs the central widget set above, and fills m_tools, which the loop below reads.
    BuildToolBar();

    std::vector<LayoutItem> rules;
    for (QToolButton* button : m_tools) {
        // The id is read back from the object name after its first two characters, so "id154"
        // gives 154.
        rules.push_back({std::uint16_t(button->objectName().mid(2).toInt()), LayoutRule::MoveUp});
    }
    auto* separator = PlaceControl(client, new QFrame(client), 204, kSeparator);
    separator->setFrameShape(QFrame::HLine);
    rules.push_back({204, LayoutRule::MoveUp | LayoutRule::GrowWidth});

    // The header and flag boxes (202, 203) with their labels and values, as one control.
    m_header = PlaceControl(client, new HeaderBox(client), kHeaderBoxId, kHeaderArea);
    rules.push_back({kHeaderBoxId, LayoutRule::MoveUp | LayoutRule::GrowWidth});

    PlaceControl(client, new QGroupBox(client), 610, kMessageFrame);
    rules.push_back({610, LayoutRule::GrowWidth | LayoutRule::GrowHeight});
    // The display is given the header, which therefore has to exist first.
    m_display = new MessageDisplay(m_header, client);
    m_display->SetTextMatcher(MatchText);
    m_display->setGeometry(DisplayRect(client));
    rules.push_back({201, LayoutRule::GrowWidth | LayoutRule::GrowHeight});
    // Button 2 on a control that does not take it itself (the status line, the boxes, the
    // bare client area) reaches the client area.
    ForwardButton2ToMain(client);

    // The first field takes the whole change of width; the other two keep their size and move with
    // the right edge.
    const std::uint8_t statusRules[] = {LayoutRule::GrowWidth, LayoutRule::MoveRight,
                                        LayoutRule::MoveRight};
    const QFont statusFont = FindPublicFont("Helv", 8, false).value_or(QApplication::font());
    for (std::size_t i = 0; i < m_statusFields.size(); ++i) {
        auto* field = PlaceControl(client, new QLabel(client), kStatusIds[i], kStatusFields[i]);
        field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        field->setFont(statusFont);
        field->setIndent(9);
        m_statusFields[i] = field;
        rules.push_back({std::uint16_t(kStatusIds[i]), statusRules[i]});
    }
    m_layout =
        CreateDialogLayout(client, rules, TrackLimit::ShrinkWidth | TrackLimit::ShrinkHeight);
}

void MainWindow::BuildToolBar() {
    QWidget* client = centralWidget();
    // Counted in dialog units. Buttons 154, 166, 155 and 156 stand at 2, 20, 38 and 56; the 0
    // after them adds 4, so button 152 stands at 78.
    int x = 2;
    std::size_t made = 0;
    for (const int id : ToolBarOrder()) {
        if (id == 0) {
            x += kToolGap;
            continue;
        }
        auto* button = PlaceControl(client, new ToolButton(client), id,
                                    {x, kToolTop, kToolWidth, kToolHeight});
        button->setIcon(QIcon(QStringLiteral(":/icons/tool%1.svg").arg(id)));
        // A click on a button leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        // The hint texts are numbered in the order of the ids from 150, so button 155 takes the
        // fifth text after HintNextMessage. Button 166 has a text outside that run.
        const Text hintText = id == Command::GetMailButton
                                  ? Text::HintGetNewMail
                                  : Text(int(Text::HintNextMessage) + (id - 150));
        const QString hint = Cp437ToScreen(LoadMessageString(hintText));
        button->setToolTip(hint);
        // Kept as a property for eventFilter, which shows it in the status line.
        button->setProperty("hint", hint);
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this, [this, id] { Command(id); });
        // One slot is used for each nonzero entry of ToolBarOrder, so a button added to the tool
        // bar needs room in m_tools as well.
        m_tools[made++] = button;
        x += kToolWidth;
    }
}

WindowHandle MainWindow::QueryMessageWindow() const {
    return m_display->Handle();
}
WindowHandle MainWindow::QueryFoundList() const {
    return ListHandleOf(m_foundList.get());
}
WindowHandle MainWindow::QueryMessageList() const {
    return ListHandleOf(m_messageList.get());
}
WindowHandle MainWindow::QueryBookmarkList() const {
    return ListHandleOf(m_bookmarks.get());
}
WindowHandle MainWindow::QueryConferenceList() const {
    return ListHandleOf(m_conferenceList.get());
}

// Texts and objects sent in mp1 are taken out with the Take functions, so each such message must
// take its content just once.
MsgParam MainWindow::HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) {
    switch (msg) {
    case WM_COMMAND:
        Command(LowWord(mp1));
        return 0;
    case UM_SETTITLE:
        SetTitle();
        return 0;
    case UM_STARTUP:
        Startup();
        return 0;
    case UM_SHOWMESSAGE:
        ShowMessageCommand();
        return 0;
    case UM_CONFERENCECHANGED:
        ConferenceChanged();
        return 0;
    case UM_LOADPACKET:
        // RequestLoad posts this to the main window only when ZORLOADFORE is set; the packet is
        // then read on the window's own thread.
        LoadCurrentPacket(m_state.mainWindow, TakePostedText(mp1));
        return 0;
    case UM_STATUSTEXT: {
        const StatusText text = TakeStatusText(mp1);
        if (mp2 == StatusKept) {
            // A kept text is remembered so that it returns after a passing text; ShowStatus falls
            // back on it.
            m_keptStatus = text;
        }
        ShowStatus(&text, STATUS_TRANSIENT);
        return 0;
    }
    case WM_BUTTON2CLICK:
        // Button 2 released over a control: a tool button's hint no longer applies.
        SetStatus("", STATUS_TRANSIENT);
        // Goes through Command rather than opening the list directly, so it is refused while no
        // packet is open or one is loading.
        PostMsg(m_state.mainWindow, WM_COMMAND, Command::ChooseMessage);
        return 0;
    case WM_CHORD:
        PostMsg(m_state.mainWindow, WM_COMMAND, Command::ChooseConference);
        return 0;
    case UM_MESSAGEBOX: {
        const std::string text = TakePostedText(mp1);
        ShowMessage(m_state.mainWindow, Text(LowWord(mp2)), HighWord(mp2), text.c_str());
        return 0;
    }
    case WM_HELP:
        // Numbers above 4000 are not taken as panels: 4001 opens the main window's panel, while
        // 4000 is passed on as it is.
        ShowHelpPanel(mp1 > 4000 ? kMainWindowPanel : int(mp1));
        return 0;
    case UM_DISABLEPACKETITEMS:
        UpdatePacketMenus();
        return 0;
    case UM_CLOCK: {
        // The two numbers are joined without padding: 9 and 5 reach FormatNationalTime as "9:5".
        const std::string time = std::to_string(mp1) + ":" + std::to_string(mp2);
        SetStatus(FormatNationalTime(time).c_str(), STATUS_CLOCK);
        return 0;
    }
    case UM_LOADFINISHED:
        // If nothing can be taken out of mp1 the message is ignored. Otherwise the packet's
        // ownership moves on to LoadFinished, also when mp2 reports a failure.
        if (auto loaded = TakePosted<std::unique_ptr<Packet>>(mp1)) {
            LoadFinished(int(mp2), std::move(*loaded));
        }
        return 0;
    case UM_EXTEDITDONE:
        if (auto request = TakePosted<std::unique_ptr<ComposeRequest>>(mp1)) {
            ExternalEditDone(std::move(*request));
        }
        return 0;
    case UM_EXTEDITFAILED:
        ShowMessage(m_state.mainWindow, Text::EditorStartFailed, WarningStyle);
        return 0;
    case UM_REPLYSAVED:
        RepliesChanged();
        return 0;
    default:
        return 0;
    }
}

// The single entry for menus, keys, tool buttons and posted commands. The test at the top is also
// what allows the cases below to dereference m_state.packet: a command posted earlier may arrive
// after the packet has closed.
void MainWindow::Command(int id) {
    if (!IsItemEnabled(id, CurrentMenuState())) {
        return;
    }
    if (!m_keptStatus.m_utf8.empty()) {
        // Cleared before SetStatus, because an empty transient text would otherwise bring the kept
        // note straight back.
        m_keptStatus = {};
        SetStatus("", STATUS_TRANSIENT);
    }
    if (const int command = ToolButtonCommand(id); command != 0) {
        // Runs the menu command through the same test again, since a tool button can be enabled
        // while its command is not.
        Command(command);
        return;
    }
    if (IsSortOrder(id)) {
        ChooseSortOrder(id);
        return;
    }
    switch (id) {
    case Command::Open:
        OpenMailPacket();
        break;
    case Command::Close:
        // Asks about open editors first; if the user keeps one open, the packet stays open too.
        if (!ComposeBlocksClose()) {
            ClosePacketCommand();
        }
        break;
    case Command::QuickExit:
        QuickExit();
        break;
    case Command::GetNewMail:
        GetNewMailFromBoard();
        break;
    case Command::PackReplies:
        PackRepliesNow(*m_state.packet);
        break;
    case Command::SavePacketConfiguration:
        if (SavePacketConfiguration(*m_state.packet) == 0) {
            SetStatus("Config Saved...", STATUS_TRANSIENT);
        }
        break;
    case Command::OpenPacketConfiguration:
        OpenPacketConfiguration();
        break;
    case Command::SaveMessage:
        SaveCurrentMessage();
        break;
    case Command::CopyToClipboard:
        CopyToClipboard(*m_state.packet);
        break;
    case Command::FindInArchive:
        ShowArchiveWindow();
        break;
    case Command::AddBookmark:
        AddBookmark();
        break;
    case Command::SaveBookmarks:
        PostMsg(m_state.bookmarkDialog, UM_SAVEBOOKMARKS);
        break;
    case Command::ListBookmarks:
        ShowDialog(m_state.bookmarkDialog);
        break;
    case Command::ClearBookmarks:
        // The packet is tested again after the answer, since it may have gone while the question
        // was open.
        if (ShowMessage(m_state.mainWindow, Text::ClearBookmarks, QuestionStyle) == MBID_YES &&
            m_state.packet) {
            PostMsg(m_state.bookmarkDialog, UM_CLEARBOOKMARKS);
        }
        break;
    case Command::EditTaglineFile:
        EditListFile(Key::TaglineFile, Text::NoTaglineFile, [] {
            FreeTaglines();
            LoadTaglinesNow(GetMainWindow()); // the edit's thread is one of its own already
        });
        break;
    case Command::EditTwitFile:
        EditListFile(Key::TwitFile, Text::NoTwitFile, [] {
            FreeTwitList();
            LoadTwitList();
        });
        break;
    case Command::NewReply:
    case Command::EditReply:
    case Command::WriteNew:
        Compose(id);
        break;
    case Command::ReplyButton:
        // In the replies conference the button edits the current reply, elsewhere it answers the
        // current message. Without a packet it picks New Reply, which the test at the top then
        // refuses.
        Command(m_state.packet && m_state.packet->m_currentConference == RepliesConference
                    ? Command::EditReply
                    : Command::NewReply);
        break;
    case Command::KillReply:
        KillReplyCommand();
        break;
    case Command::Vote:
        // The vote commands report whether something was stored; on false VotesChanged does
        // nothing.
        VotesChanged(VoteCommand(*m_state.packet, this));
        break;
    case Command::UpVote:
    case Command::DownVote:
        VotesChanged(MessageVoteCommand(*m_state.packet, id == Command::UpVote));
        break;
    case Command::WriteNewPoll:
        VotesChanged(WriteNewPollCommand(*m_state.packet, this));
        break;
    case Command::StealTagline:
        StealTagline(*m_state.packet, m_state.mainWindow);
        break;
    case Command::PrintMessage:
        PrintCurrentMessage();
        break;
    case Command::PrintSetup:
        QueryPrintSetup(this, nullptr, true);
        break;
    case Command::Options:
        RunSetupNotebook(this);
        break;
    case Command::NextMessage:
        StepMessage(+1);
        break;
    case Command::PreviousMessage:
        StepMessage(-1);
        break;
    case Command::NextSubject:
        MoveBySubject(+1, Command::NextMessage);
        break;
    case Command::PreviousSubject:
        MoveBySubject(-1, Command::PreviousMessage);
        break;
    case Command::ReadReply:
        ReadReply();
        break;
    case Command::StartFind:
    case Command::FoundList:
    case Command::FindNext:
    case Command::FindPrevious:
        FindCommand(id);
        break;
    case Command::ChooseConference:
        ShowConferenceList();
        break;
    case Command::ChooseMessage:
        ShowMessageList();
        break;
    case Command::Information:
        RunPacketInfoDialog(*m_state.packet, this);
        break;
    case Command::PageDownOrNext:
    case Command::SpaceKey:
        PageDownOrNext();
        break;
    case Command::PageUpButton:
        ScrollMessage(Command::PageUp);
        break;
    case Command::ProductInformation:
        ShowProductInformation();
        break;
    case Command::ShowMessageInViewer:
        ViewCurrentMessage(this, *m_state.packet);
        break;
    case Command::HelpIndex:
        HelpIndex();
        break;
    case Command::HelpGeneral:
        HelpGeneral(kMainWindowPanel);
        break;
    case Command::HelpUsing:
        HelpUsing();
        break;
    case Command::HelpKeys:
        HelpKeys();
        break;
    default:
        // Ids 461 to 470 scroll, and 432 to 437 show a text, with 433 giving WorkText 1. The
        // Automatically Show items also end up here and need no action: Qt has already toggled
        // their check marks, which are read when needed.
        if (id >= Command::LineDown && id <= Command::ColumnLeft) {
            ScrollMessage(id);
        } else if (id >= Command::ShowWelcome && id <= Command::ShowGoodbye) {
            ShowWorkText(this, *m_state.packet, static_cast<WorkText>(id - Command::ShowWelcome));
        }
        break;
    }
}

// Runs once the object window has reported. Whether a packet is to be loaded decides the ending:
// LoadFinished completes the start after a load, and without one the Open command is posted.
void MainWindow::Startup() {
    // A saved number that names no order must not run some other command.
    const int saved = Query(Key::SortOrder);
    // Posted as a command, so the menu mark and the menu states follow just as when the user picks
    // the order.
    PostMsg(m_state.mainWindow, WM_COMMAND, IsSortOrder(saved) ? saved : OrderSubjectNumber);
    for (const auto& [id, bit] : kAutoShow) {
        Action(id)->setChecked(IsToggleSet(bit));
    }
    // The default comes first, so that a stored placement can replace it and the default stands if
    // there is none.
    setGeometry(DefaultGeometry());
    RestoreWindowSettings(this, 0, WindowName::MainWnd);
    SetStatus(nullptr, STATUS_PACKET);
    show();
    // A packet named on the command line goes before one left in the work directory, which
    // its load cleans.
    const bool load = !m_state.packetPath.empty() || CheckPreviousSession(m_state.mainWindow) == 1;
    if (load) {
        // First, so that the packet unpacks while the rest is built; the lists are there
        // before the load reports back, which this thread handles only afterwards.
        RequestLoad();
    }
    CreateListDialogs();
    CreateHelpInstance(this);
    // The menus and the status line are brought up to date by LoadFinished in this case.
    if (load) {
        return;
    }
    UpdatePacketMenus();
    // After the sort command posted above, which enables the packet items.
    PostMsg(m_state.mainWindow, UM_DISABLEPACKETITEMS);
    PostMsg(m_state.mainWindow, WM_COMMAND, Command::Open);
}

// Until a stored placement says otherwise the window is centred on its screen and holds
// 80 columns and 25 lines of the message font, but no more than the screen's free area.
QRect MainWindow::DefaultGeometry() const {
    const QFontMetrics metrics(m_display->font());
    const QSize text(metrics.averageCharWidth() * (kTextColumns + kTextMargins),
                     metrics.height() * kTextLines);
    // The display grows with the client area; its frame and scroll bars stay as they are.
    const QSize chrome = m_display->size() - m_display->maximumViewportSize();
    // The room for text in the designed window: the display's designed size less its frame and
    // scroll bars.
    const QSize designedText = DisplayRect(centralWidget()).size() - chrome;
    // Only a shortage is added, as expandedTo turns a negative difference into 0. If 656 pixels
    // are wanted and 500 are there, the window grows by 156; a small font never shrinks it below
    // the designed size.
    const QSize size = centralWidget()->sizeHint() + (text - designedText).expandedTo({0, 0}) +
                       QSize(0, menuBar()->sizeHint().height());
    const QMargins frame = WindowFrameMargins(this);
    const QRect area = screen()->availableGeometry();
    // The frame is added before the limit to the screen and taken off again at the end, because
    // setGeometry expects the area without it.
    const QSize framed = size.grownBy(frame).boundedTo(area.size());
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, framed, area)
        .marginsRemoved(frame);
}

// Makes each dialog at most once and stores its handle in m_state, where the posting code looks
// for it. The found list is not among them: it comes from StartFind.
void MainWindow::CreateListDialogs() {
    if (m_messageList == nullptr) {
        m_messageList = std::make_unique<MessageListDialog>(m_state.mainWindow);
        m_state.messageDialog = m_messageList->Handle();
    }
    if (m_conferenceList == nullptr) {
        m_conferenceList = std::make_unique<ConferenceListDialog>(m_state.mainWindow);
        m_state.conferenceDialog = m_conferenceList->Handle();
    }
    if (m_bookmarks == nullptr) {
        m_bookmarks = std::make_unique<BookmarkDialog>(m_state.mainWindow);
        m_state.bookmarkDialog = m_bookmarks->Handle();
    }
}

void MainWindow::RequestLoad() {
    // The window is marked as loading here rather than by the loading thread, which thus
    // never waits for the window: the unpacking starts while the window is still painted.
    m_state.loading = true;
    UpdatePacketMenus();
    // Must be off before the text is set: "Reading..." has to stay for as long as the load takes,
    // and LoadFinished switches the timing on again.
    m_transientTimesOut = false;
    SetStatus("Reading...", STATUS_TRANSIENT);
    // With ZORLOADFORE in the environment the request goes to this window instead of the object
    // window, and the window does not respond until the packet is read.
    const bool foreground = std::getenv("ZORLOADFORE") != nullptr;
    PostLoadPacket(foreground ? m_state.mainWindow : m_objectWindow->Handle(), m_state.packetPath);
}

// Ends every load, failed ones too: the loading mark, title, status and menus are reset in either
// case, but the lists and texts are filled only for a result of 0 with a packet.
void MainWindow::LoadFinished(int result, std::unique_ptr<Packet> loaded) {
    // Taken over here, on the window's thread, so that nothing else ever touches the packet
    // while it is built.
    m_state.packet = std::move(loaded);
    // Cleared before the automatic texts below, as Command refuses them while loading is set.
    m_state.loading = false;
    if (result == 0 && m_state.packet) {
        Packet& packet = *m_state.packet;
        if (m_state.packetPath.empty()) {
            m_state.packetPath = packet.m_path.substr(0, 259); // resumed: for the title
        }
        // Needed before the automatic texts are shown: Command looks at these bits to see whether
        // the packet has a text.
        m_texts = AvailableWorkTexts(packet);
        UpdatePacketMenus();
        ShowAutomaticTexts({{Command::AutoWelcome, Command::ShowWelcome},
                            {Command::AutoNews, Command::ShowNews},
                            {Command::AutoFiles, Command::ShowFiles}});
        // The reading state comes back before the read shares are computed and the conference list
        // is filled, so that both reflect it.
        RestoreReadingState(packet, m_state.bookmarkDialog);
        UpdateReadPercents(packet);
        SendMsg(m_state.conferenceDialog, UM_FILLCONFERENCES);
        SortMessages(packet, CheckedSortOrder(), m_state.mainWindow);
        // A conference of -1 means that there is no reading position to return to, so the user
        // chooses from the list.
        if (packet.m_currentConference != -1) {
            if (packet.m_currentPosition != -1) {
                // Sent, not posted, so the message list is filled before the message is shown and
                // selected in it.
                SendMsg(m_state.messageDialog, UM_REFILLMESSAGES);
                SendMsg(m_state.mainWindow, UM_SHOWMESSAGE);
            }
            SendMsg(m_state.conferenceDialog, UM_SELECTCURRENTCONFERENCE);
        } else {
            ShowConferenceList();
        }
        SetStatus(nullptr, STATUS_PACKET);
        // Set after the automatic texts, whose commands would have dropped it. The empty text set
        // further down makes it appear.
        m_keptStatus = packet.m_openingNote;
        m_archiving->PacketShown(packet);
    }
    PostMsg(m_state.mainWindow, UM_SETTITLE);
    m_transientTimesOut = true;
    SetStatus("", STATUS_TRANSIENT);
    // A second time, because the current conference and message have been set since the first
    // call, and the reply and vote items depend on them.
    UpdatePacketMenus();
}

MenuState MainWindow::CurrentMenuState() const {
    // m_texts keeps its value when a packet closes, so without a packet 0 is passed in its place.
    MenuState state{m_state.packet != nullptr, m_state.loading, CheckedSortOrder(),
                    m_state.packet ? m_texts : std::uint8_t{0}};
    state.foundList = m_state.foundDialog != nullptr;
    if (m_state.packet) {
        state.conference = m_state.packet->m_currentConference;
        state.message = m_state.packet->m_currentPosition != -1;
        state.polls = PacketTakesPolls(*m_state.packet);
    }
    return state;
}

void MainWindow::UpdatePacketMenus() {
    const MenuState state = CurrentMenuState();
    for (const auto& [id, action] : m_actions) {
        action->setEnabled(IsItemEnabled(id, state));
    }
    // Buttons are judged by their own id, not by that of the menu command behind them.
    for (QToolButton* button : m_tools) {
        button->setEnabled(IsItemEnabled(button->objectName().mid(2).toInt(), state));
    }
}

// Null and empty differ: null shows the packet's status in the first field, whatever the mode,
// while an empty text clears the field of its mode.
void MainWindow::SetStatus(const char* text, StatusMode mode) {
    if (text == nullptr) {
        ShowStatus(nullptr, mode);
        return;
    }
    const StatusText words = StatusWords(text);
    ShowStatus(&words, mode);
}

// Picks the field and the text, then shortens a path if needed, and sets the label only when its
// text changes.
void MainWindow::ShowStatus(const StatusText* text, StatusMode mode) {
    QLabel* field = nullptr;
    QString shown;
    // An empty transient text brings back the kept one.
    const bool showsKept = mode == STATUS_TRANSIENT && text != nullptr &&
                           (text->m_utf8.empty() || *text == m_keptStatus);
    if (mode == STATUS_PACKET || text == nullptr) {
        field = m_statusFields[0];
        shown = Cp437ToScreen(PacketStatusText(m_state.packet.get()));
    } else {
        field = m_statusFields[mode == STATUS_TRANSIENT ? 1 : 2];
        shown = QString::fromStdString((showsKept ? m_keptStatus : *text).m_utf8);
    }
    if (field == m_statusFields[1]) {
        // A path too long for the field (where a reply packet went) keeps its end, the file
        // and its folder, in sight, and shows whole as the field's tip.
        const QString whole = shown;
        if (whole.contains(u'/')) {
            shown = field->fontMetrics().elidedText(
                whole, Qt::ElideLeft, field->contentsRect().width() - field->indent());
        }
        field->setToolTip(shown != whole ? whole : QString());
    }
    if (field->text() != shown) {
        field->setText(shown);
    }
    // An empty text counts as the kept one, so the text set by the timer itself does not start it
    // again. A new passing text restarts a running timer and gets its full 2000 milliseconds.
    if (field == m_statusFields[1] && m_transientTimesOut && !showsKept) {
        m_transientTimer.start(kTransientMs);
    }
}

void MainWindow::ShowCurrentMessage() {
    m_display->ShowCurrentMessage(m_state.packet.get());
}

void MainWindow::ScrollMessage(int command) {
    struct Scroll {
        int command;
        std::uint32_t msg;
        std::uint16_t code;
        std::int16_t position;
    };
    // Home and End are sent as slider positions rather than as steps. The position travels as an
    // unsigned 16-bit value, so -10000 goes out as 55536.
    static constexpr Scroll scrolls[] = {
        {461, WM_VSCROLL, SB_LINEDOWN, 0},         {462, WM_VSCROLL, SB_LINEUP, 0},
        {463, WM_VSCROLL, SB_PAGEDOWN, 0},         {464, WM_VSCROLL, SB_PAGEUP, 0},
        {465, WM_VSCROLL, SB_SLIDERTRACK, -10000}, {466, WM_VSCROLL, SB_SLIDERTRACK, 10000},
        {467, WM_HSCROLL, SB_LINERIGHT, 0},        {468, WM_HSCROLL, SB_LINELEFT, 0},
        {469, WM_HSCROLL, SB_PAGERIGHT, 0},        {470, WM_HSCROLL, SB_PAGELEFT, 0},
    };
    for (const Scroll& scroll : scrolls) {
        if (scroll.command == command) {
            SendMsg(m_display->Handle(), scroll.msg, 0,
                    MakeParam(static_cast<std::uint16_t>(scroll.position), scroll.code));
        }
    }
}

void MainWindow::PageDownOrNext() {
    const MsgParam moved = SendMsg(m_display->Handle(), WM_VSCROLL, 0, MakeParam(0, SB_PAGEDOWN));
    // The display answers 0 when it did not scroll, which means the end of the message was already
    // in view; the same key then moves on to the next message.
    if (moved == 0) {
        PostMsg(m_state.mainWindow, WM_COMMAND, Command::NextMessage);
    }
}

void MainWindow::ShowConferenceList() {
    if (m_state.packet) {
        ShowDialog(m_state.conferenceDialog);
    }
}

void MainWindow::ShowMessageList() {
    if (m_state.packet) {
        ShowDialog(m_state.messageDialog);
    }
}

void MainWindow::ShowDialog(WindowHandle dialog) {
    // Does nothing if the handle has no widget. A dialog that is already open is brought to the
    // front and activated.
    if (QWidget* widget = WidgetOf(dialog)) {
        widget->show();
        widget->raise();
        widget->activateWindow();
    }
}

// Brings both lists, the display and the menus in line with the packet's current message. It does
// not choose a message itself: callers change the position first and then send or post
// UM_SHOWMESSAGE.
void MainWindow::ShowMessageCommand() {
    if (!m_state.packet) {
        return;
    }
    PostMsg(m_state.messageDialog, UM_SELECTCURRENTMESSAGE);
    PostMsg(m_state.conferenceDialog, UM_REFRESHSELECTEDCONFERENCE);
    std::int32_t count = 0;
    if (GetMessageCount(*m_state.packet, -1, count) != 0 || count == 0) {
        // With no messages there is nothing to display, so the user is offered the conferences
        // instead.
        ShowConferenceList();
        return;
    }
    ShowCurrentMessage();
    UpdatePacketMenus(); // New Reply outside the replies, Edit and Kill Reply on a reply
}

// Sent one after the other, so the message list holds the new conference before its current
// message is shown and selected.
void MainWindow::ConferenceChanged() {
    SendMsg(m_state.messageDialog, UM_REFILLMESSAGES);
    SendMsg(m_state.mainWindow, UM_SHOWMESSAGE);
    SendMsg(m_state.conferenceDialog, UM_SELECTCURRENTCONFERENCE);
}

void MainWindow::StepMessage(int direction) {
    if (!m_state.packet || m_state.messageDialog == nullptr) {
        return;
    }
    // The zor:: prefix is needed: inside this method the plain name would find the member function
    // itself.
    switch (zor::StepMessage(*m_state.packet, direction, IsToggleSet(Toggle::ConferenceJumping))) {
    case StepResult::Moved:
        PostMsg(m_state.mainWindow, UM_SHOWMESSAGE);
        break;
    case StepResult::ConferenceChanged:
        // Handled before the lines below run, so the new conference is already on view when the
        // status text and the beep announce it.
        SendMsg(m_state.mainWindow, UM_CONFERENCECHANGED);
        SetStatus("Conference Changed.", STATUS_TRANSIENT);
        QApplication::beep();
        break;
    case StepResult::EndReached:
        // No step was possible, so the conference list opens with the neighbour in the direction
        // of travel selected.
        ShowConferenceList();
        SendMsg(m_state.conferenceDialog,
                direction > 0 ? UM_SELECTNEXTCONFERENCE : UM_SELECTPREVIOUSCONFERENCE);
        break;
    }
}

void MainWindow::MoveBySubject(int direction, int thenCommand) {
    // Works in two steps. If the current subject fills positions 4 to 7, going forward moves to 7
    // and the posted Next then reaches 8; going back moves to 4 and Previous reaches 3.
    MoveToSubjectEdge(*m_state.packet, direction);
    PostMsg(m_state.mainWindow, WM_COMMAND, thenCommand);
}

void MainWindow::ReadReply() {
    if (FindFirstReply(*m_state.packet) == 1) {
        PostMsg(m_state.mainWindow, UM_SHOWMESSAGE);
    } else {
        ShowMessage(m_state.mainWindow, Text::NoReply, NoticeStyle);
    }
}

void MainWindow::FindCommand(int id) {
    switch (id) {
    case Command::FoundList:
        ShowDialog(m_state.foundDialog);
        break;
    case Command::FindNext:
        SendMsg(m_state.foundDialog, UM_FINDNEXT, 0, 0);
        break;
    case Command::FindPrevious:
        SendMsg(m_state.foundDialog, UM_FINDPREVIOUS, 0, 0);
        break;
    default:
        StartFind(m_state.mainWindow, m_foundList);
        // Read again after each start, since StartFind is given the owning pointer and can change
        // it. The menu update that follows enables Found List, Find Next and Find Previous once a
        // list exists.
        m_state.foundDialog = m_foundList ? m_foundList->Handle() : nullptr;
        UpdatePacketMenus();
        break;
    }
}

void MainWindow::ChooseSortOrder(int order) {
    // The check mark is the only record of the order, so it is set first: the menu update below
    // reads it to decide on Next and Previous Subject.
    Action(order)->setChecked(true);
    UpdatePacketMenus();
    if (m_state.packet) {
        PositionMap moved;
        // Fills the map of moved positions that the two calls below pass on.
        ResortMessages(*m_state.packet, order, m_state.mainWindow, moved);
        // Bookmarks and found messages name messages by position: they follow them.
        SendMessagesMoved(m_state.bookmarkDialog, moved);
        SendMessagesMoved(m_state.foundDialog, moved);
        // Without a packet the list is empty: the order chosen at start-up, before the load
        // reports back, must not empty the list that the load fills.
        PostMsg(m_state.messageDialog, UM_CLEARMESSAGES);
        PostMsg(m_state.messageDialog, UM_REFILLMESSAGES);
    }
}

// Gives 0 when no order is checked yet, as before the command posted by Startup has run.
int MainWindow::CheckedSortOrder() const {
    for (const int id : SortOrders) {
        if (Action(id)->isChecked()) {
            return id;
        }
    }
    return 0;
}

// A running external editor is refused before the dialog opens. The internal editors are asked
// only after a packet is chosen, so cancelling the dialog closes none of them.
void MainWindow::OpenMailPacket() {
    if (ExternalEditBlocks()) {
        return;
    }
    std::string chosen = m_state.packetPath;
    if (ChooseMailPacket(m_state.mainWindow, chosen) == 0) {
        OpenChosenPacket(chosen);
    }
}

void MainWindow::GetNewMailFromBoard() {
    if (ExternalEditBlocks()) {
        return;
    }
    GetMailWindow window;
    window.owner = this;
    window.handle = m_state.mainWindow;
    // The flow learns which board and file are open; without a packet both fields keep their
    // defaults.
    if (m_state.packet) {
        window.openBbsId = m_state.packet->m_bbs.m_bbsId;
        window.openPath = m_state.packet->m_path;
    }
    // Answers false and leaves the packet as it is while one is loading or an editor stays open,
    // so the caller must check the result before it goes on.
    window.closePacket = [this] {
        if (m_state.loading || ComposeBlocksClose()) {
            return false;
        }
        ClosePacketCommand();
        return true;
    };
    window.openPacket = [this](const std::string& path) { OpenHandedPacket(path); };
    GetNewMailCommand(window);
}

void MainWindow::OpenHandedPacket(const std::string& path) {
    if (!ExternalEditBlocks()) {
        OpenChosenPacket(path);
    }
}

void MainWindow::OpenChosenPacket(const std::string& path) {
    // A dropped file comes here without passing through Command, so loading has to be tested here
    // too.
    if (m_state.loading || ComposeBlocksClose()) {
        return;
    }
    ClosePacketCommand();
    // Set after the old packet is closed. The title message posted by the closing is handled only
    // later and then finds the new path.
    m_state.packetPath = path.substr(0, 259);
    RequestLoad();
}

// Without a packet it returns at once, so calling it again on destruction, after the packet has
// already been closed, does no harm.
void MainWindow::SaveStateAndClose() {
    if (!m_state.packet) {
        return;
    }
    // The lists and the display point into the packet: they are emptied before it goes, as
    // a message box of the closing steps repaints them. The bookmarks are saved first.
    SendMsg(m_state.conferenceDialog, UM_CLEARCONFERENCES);
    SendMsg(m_state.messageDialog, UM_CLEARMESSAGES);
    m_display->ShowCurrentMessage(nullptr);
    SaveReadingState(*m_state.packet,
                     m_bookmarks ? m_bookmarks->Bookmarks() : std::vector<std::uint32_t>());
    SendMsg(m_state.bookmarkDialog, UM_CLEARBOOKMARKS);
    // The search thread reads the packet too.
    SendMsg(m_state.foundDialog, UM_CLEARFOUND);
    // Told while the packet is still complete; the next line closes it.
    m_archiving->PacketClosing(*m_state.packet);
    ClosePacket(m_state.packet);
}

// Also works with no packet open: it still cleans the work directory and refreshes menus, status
// and title. The directory is cleaned after the packet is closed.
void MainWindow::ClosePacketCommand() {
    SaveStateAndClose();
    CleanWorkDir(m_state.mainWindow);
    UpdatePacketMenus();
    SetStatus(nullptr, STATUS_PACKET);
    PostMsg(m_state.mainWindow, UM_SETTITLE);
}

void MainWindow::ShowArchiveWindow() {
    // Made on first use and then kept, so it is centred only once and later stays where the user
    // put it.
    if (!m_archiveWindow) {
        m_archiveWindow = std::make_unique<ArchiveWindow>(this);
        CentreOnOwner(m_archiveWindow.get());
    }
    m_archiveWindow->show();
    m_archiveWindow->raise();
    m_archiveWindow->activateWindow();
    m_archiveWindow->QueryField()->setFocus();
}

void MainWindow::SaveCurrentMessage() {
    const MessageHeader* header = nullptr;
    if (GetCurrentHeader(*m_state.packet, header) == 0) {
        // The braces make a list of one header, as SaveMessages takes a pointer and a count.
        SaveMessages(m_state.mainWindow, *m_state.packet, {&header, 1});
    }
}

void MainWindow::AddBookmark() {
    const Packet* packet = m_state.packet.get();
    // A bookmark carries its position in 16 bits: a later one would name another message.
    if (!packet || packet->m_currentPosition < 0 || packet->m_currentPosition > 0xFFFF) {
        QApplication::beep();
        return;
    }
    PostMsg(m_state.bookmarkDialog, UM_ADDBOOKMARK,
            BookmarkDialog::BookmarkValue(packet->m_currentConference, packet->m_currentPosition));
}

// Does on the window's own thread what RequestLoad and LoadFinished do for a packet, hence the
// wait cursor. Editors are asked to close only after a file has been chosen.
void MainWindow::OpenPacketConfiguration() {
    std::string path;
    if (ExternalEditBlocks() || ChoosePacketConfiguration(m_state.mainWindow, path) != 0 ||
        ComposeBlocksClose()) {
        return;
    }
    ClosePacketCommand();
    SetStatus("Reading...", STATUS_TRANSIENT);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<Packet> packet;
    const int result = ReadPacketConfiguration(m_state.mainWindow, path, packet);
    QApplication::restoreOverrideCursor();
    // By now the previous packet is closed, so after a failed read the window stays without one.
    if (result != 0) {
        return;
    }
    m_state.packet = std::move(packet);
    m_state.packetPath = path.substr(0, 259); // for the title
    m_texts = AvailableWorkTexts(*m_state.packet);
    UpdatePacketMenus();
    UpdateReadPercents(*m_state.packet);
    SendMsg(m_state.conferenceDialog, UM_FILLCONFERENCES);
    ShowCurrentMessage();
    SortMessages(*m_state.packet, CheckedSortOrder(), m_state.mainWindow);
    ShowConferenceList(); // a configuration has no reading position
    SetStatus(nullptr, STATUS_PACKET);
    // Stored first; the empty text on the next line then replaces "Reading..." with it.
    m_keptStatus = m_state.packet->m_openingNote;
    SetStatus("", STATUS_TRANSIENT);
    PostMsg(m_state.mainWindow, UM_SETTITLE);
}

void MainWindow::QuickExit() {
    if (m_state.loading) {
        QApplication::beep(); // see closeEvent
        return;
    }
    if (ComposeBlocksClose()) {
        return;
    }
    // Saves and closes the packet but, unlike ClosePacketCommand, does not clean the work
    // directory.
    SaveStateAndClose();
    m_state.quickExit = true;
    // Makes closeEvent skip the question and the goodbye text.
    m_closing = true;
    close();
}

// Returns false only if the user declines; with no packet open there is no question.
bool MainWindow::ConfirmExit() {
    if (m_state.packet) {
        const std::string bbs = m_state.packet->m_bbs.m_bbsName;
        if (ShowMessage(m_state.mainWindow, Text::ClosePacketAndExit, MB_OKCANCEL | MB_QUERY,
                        bbs.c_str()) != MBID_OK) {
            return false;
        }
    }
    // Shown before the packet closes, since the text comes from it. Without a packet Command
    // refuses it and nothing appears.
    ShowAutomaticTexts({{Command::AutoGoodbye, Command::ShowGoodbye}});
    ClosePacketCommand();
    return true;
}

// Each pair names a check item and the command it triggers. Command skips a text that the packet
// does not have.
void MainWindow::ShowAutomaticTexts(std::initializer_list<std::pair<int, int>> items) {
    for (const auto& [check, command] : items) {
        if (Action(check)->isChecked()) {
            Command(command);
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The loading thread hands its packet back to this window: it must be there to take it.
    if (m_state.loading) {
        event->ignore();
        QApplication::beep();
        return;
    }
    // Once m_closing is set, a further close event is accepted without asking again, as the packet
    // is already closed.
    if (!m_closing && (ComposeBlocksClose() || !ConfirmExit())) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A tool button's hint shows in the status line while the mouse rests on it, and on
    // button 2 as before.
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    const bool button2 = mouse != nullptr && mouse->button() == Qt::RightButton;
    if (event->type() == QEvent::Enter || button2) {
        const QString hint = watched->property("hint").toString();
        // Leaving the button is not handled: the hint disappears when the transient timer runs
        // out, or when another text replaces it.
        SetStatus(ScreenToCp437(hint).c_str(), STATUS_TRANSIENT);
    }
    // Button 2 on a tool button shows its hint only: it never reaches the client area.
    return button2 || QMainWindow::eventFilter(watched, event);
}

bool MainWindow::focusNextPrevChild(bool) {
    // Tab and Shift+Tab are the keys of Next and Previous Subject, never of the focus: with
    // those commands off (no subject order) they do nothing.
    return true;
}

void MainWindow::SaveOnDestroy() {
    SaveStateAndClose();
    // Stored as the menu id; Startup checks it with IsSortOrder before using it again.
    Write(Key::SortOrder, CheckedSortOrder());
    std::uint32_t bits = 0;
    std::uint32_t mask = 0;
    for (const auto& [id, bit] : kAutoShow) {
        mask |= bit;
        bits |= Action(id)->isChecked() ? bit : 0;
    }
    // Two calls leave the other toggles untouched. With a mask of binary 1111 and items 0101
    // checked, the first clears 1010 and the second sets 0101.
    SetToggle(mask & ~bits, false);
    SetToggle(bits, true);
    SaveWindowSettings(this, 0, WindowName::MainWnd);
}

void MainWindow::ShowProductInformation() {
    QMessageBox about(this);
    about.setObjectName(QStringLiteral("productInformation"));
    AssociateHelp(&about, 2);
    about.setWindowTitle(Cp437ToScreen(LoadMessageString(Text::Title)));
    about.setText(Cp437ToScreen(LoadMessageString(Text::Title)) +
                  QStringLiteral("\n\nVersion %1 (%2-bit)\n\nA QWK-Compatible Message Reader For "
                                 "The Linux Desktop.")
                      .arg(QString::fromLatin1(ProgramVersion()))
                      .arg(QT_POINTER_SIZE * 8));
    about.exec();
}

// The reply being written in the external editor belongs to the open packet, and its text
// to the work directory: neither may go while the editor runs.
bool MainWindow::ExternalEditBlocks() {
    // Not a silent test: when it blocks it also writes to the status line and beeps, so call it
    // only where an action is about to be refused.
    if (!ExternalEditRunning()) {
        return false;
    }
    SetStatus("The editor is still open.", STATUS_TRANSIENT);
    QApplication::beep();
    return true;
}

// The internal editors write to the open packet: each closes as by Cancel first, so a
// changed text goes only when the user says so (Text::AbandonEdits).
bool MainWindow::ComposeBlocksClose() {
    // While the external editor runs, the internal editors are not asked at all. A result of false
    // means that they have been closed, not just that they could be.
    return ExternalEditBlocks() || !CloseMessageEditors();
}

// Write New needs no current message; the other two do nothing if there is none. The caller has
// made sure that a packet is open.
void MainWindow::Compose(int id) {
    Packet& packet = *m_state.packet;
    MessageHeader* current = nullptr;
    if (id == Command::WriteNew) {
        ComposeMessage(m_state.mainWindow, packet, nullptr, "Enter New Message", ComposeNewOrReply);
    } else if (GetCurrentHeader(packet, current) == 0 && id == Command::EditReply &&
               IsVoteRecord(*current)) {
        // A vote among the replies is no text message, so it goes to the vote editor instead of
        // the message editor.
        VotesChanged(EditVoteCommand(packet, *current, this));
    } else if (GetCurrentHeader(packet, current) == 0) {
        const bool edit = id == Command::EditReply;
        ComposeMessage(m_state.mainWindow, packet, current,
                       edit ? "Edit Reply Message" : "Reply To Message",
                       edit ? ComposeEdit : ComposeNewOrReply);
    }
}

void MainWindow::ExternalEditDone(std::unique_ptr<ComposeRequest> request) {
    // The packet stays open while the editor runs; a request for another one is stale.
    if (request->packet != m_state.packet.get()) {
        return;
    }
    if (RunWriteNewDialog(*request, IsSubjectOrder(CheckedSortOrder()), this) != 0) {
        PostMsg(m_state.mainWindow, UM_REPLYSAVED);
        PostMsg(m_state.conferenceDialog, UM_SELECTCURRENTCONFERENCE);
    }
}

// If the replies are on view, the list and the display are emptied before the conferences are
// refilled, since they may refer to a reply that has gone. In another conference only the
// conference list needs refreshing.
void MainWindow::RepliesChanged() {
    if (m_state.packet && m_state.packet->m_currentConference == RepliesConference) {
        SendMsg(m_state.messageDialog, UM_CLEARMESSAGES);
        m_display->ShowCurrentMessage(nullptr);
        SendMsg(m_state.conferenceDialog, UM_FILLCONFERENCES);
        SendMsg(m_state.mainWindow, UM_CONFERENCECHANGED);
    } else {
        SendMsg(m_state.conferenceDialog, UM_FILLCONFERENCES);
    }
    activateWindow();
    setFocus();
}

// A vote changes the replies and what the current message shows of its poll or votes.
void MainWindow::VotesChanged(bool stored) {
    if (!stored) {
        return;
    }
    RepliesChanged();
    // Emptied first, so that the same message is built anew with its changed votes.
    m_display->ShowCurrentMessage(nullptr);
    ShowCurrentMessage();
}

void MainWindow::PrintCurrentMessage() {
    const MessageHeader* header = nullptr;
    if (GetCurrentHeader(std::as_const(*m_state.packet), header) == 0 && header != nullptr) {
        PrintMessage(m_state.mainWindow, *m_state.packet, *header);
    }
}

void MainWindow::KillReplyCommand() {
    // Stops if the user does not answer Yes or if the reply cannot be removed; a result of 0 means
    // success.
    if (ShowMessage(m_state.mainWindow, Text::KillReply, QuestionStyle) != MBID_YES ||
        KillReply(*m_state.packet) != 0) {
        return;
    }
    PostMsg(m_state.foundDialog, UM_REPLYKILLED);
    PostMsg(m_state.bookmarkDialog, UM_REPLYKILLED);
    // The old position may lie past the end after the removal, so the first message becomes
    // current before the lists are refilled.
    SelectMessage(*m_state.packet, 0);
    RepliesChanged();
}

// `reload` is handed on with the path to the external edit. If no file is set up, the user gets
// `missingMessage` and nothing is started.
void MainWindow::EditListFile(const TextSetting& setting, Text missingMessage,
                              std::function<void()> reload) {
    const std::string path = Query(setting);
    if (path.empty()) {
        ShowMessage(m_state.mainWindow, missingMessage, NoticeStyle);
        return;
    }
    EditFileExternally(path, std::move(reload));
}

void MainWindow::SetTitle() {
    // Reads packet and path at the time of the call; a posted UM_SETTITLE therefore shows the
    // state that holds when it is handled.
    setWindowTitle(QString::fromStdString(WindowTitle(m_state.packet.get(), m_state.packetPath)));
}

} // namespace zor
