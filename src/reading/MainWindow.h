// The main window: the reading window of the program. It holds the open packet, runs every
// command of the menu bar, the keys and the tool bar, and answers the private messages that
// the other windows and threads send it.
#pragma once

#include "compose/Compose.h"
#include "core/ReadingHost.h"
#include "core/SettingKeys.h"
#include "packet/Packet.h"
#include "platform/QtWindowMessage.h"
#include "reading/MainCommands.h"
#include "reading/PacketArchiving.h"
#include "ui/DialogLayout.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace zor {

class ArchiveWindow;
class BookmarkDialog;
class ConferenceListDialog;
class FoundListDialog;
class HeaderBox;
class MessageDisplay;
class MessageListDialog;
class ObjectWindow;

// The command message: first parameter, the command id in its low word.
constexpr std::uint32_t WM_COMMAND = 0x0020;

// The reading state of the program.
struct MainState {
    std::unique_ptr<Packet> packet; // null while no packet is open, and while one loads
    WindowHandle mainWindow = nullptr;
    WindowHandle messageDialog = nullptr;
    WindowHandle conferenceDialog = nullptr;
    WindowHandle foundDialog = nullptr;
    WindowHandle bookmarkDialog = nullptr;
    std::string packetPath; // the packet to load; empty resumes the one in the work directory
    bool loading = false;
    bool quickExit = false;
};

// The three fields of the status line.
enum StatusMode { STATUS_PACKET = 1, STATUS_TRANSIENT = 2, STATUS_CLOCK = 3 };

class MainWindow : public QMainWindow, public MessageWindow, public ReadingHost {
    Q_OBJECT
public:
    // `packetPath`: the packet named on the command line, or empty.
    explicit MainWindow(std::string packetPath);
    ~MainWindow() override;

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    Packet* QueryPacket() const override { return m_state.packet.get(); }
    int QuerySortOrder() const override { return CheckedSortOrder(); }
    WindowHandle QueryMainWindow() const override { return m_state.mainWindow; }
    WindowHandle QueryMessageWindow() const override;
    WindowHandle QueryFoundDialog() const override { return m_state.foundDialog; }
    WindowHandle QueryFoundList() const override;
    WindowHandle QueryMessageDialog() const override { return m_state.messageDialog; }
    WindowHandle QueryMessageList() const override;
    WindowHandle QueryBookmarkDialog() const override { return m_state.bookmarkDialog; }
    WindowHandle QueryBookmarkList() const override;
    WindowHandle QueryConferenceDialog() const override { return m_state.conferenceDialog; }
    WindowHandle QueryConferenceList() const override;
    WindowHandle Handle() const { return m_state.mainWindow; }
    const Packet* CurrentPacket() const { return m_state.packet.get(); }
    bool QuickExitChosen() const { return m_state.quickExit; }
    bool Loading() const { return m_state.loading; }
    // A packet handed over by a later start of the program: opened as Open Mail Packet
    // opens the one chosen in its dialog.
    void OpenHandedPacket(const std::string& path);

    // Writes one field of the status line; a null text rebuilds the packet field. `text` is
    // the program's words, in code page 437.
    void SetStatus(const char* text, StatusMode mode);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowStatus(const StatusText* text, StatusMode mode);
    void BuildMenus();
    void AddMenuEntries(QMenu* menu, std::span<const MenuEntry> entries);
    void BuildClient();
    void BuildToolBar();
    QAction* Action(int id) const;

    void Command(int id);
    void Startup();
    QRect DefaultGeometry() const;
    void RequestLoad();
    void LoadFinished(int result, std::unique_ptr<Packet> packet);
    MenuState CurrentMenuState() const;
    void UpdatePacketMenus();
    void CreateListDialogs();
    void ShowCurrentMessage();
    void ScrollMessage(int command);
    void PageDownOrNext();
    void ShowConferenceList();
    void ShowMessageList();
    void ShowDialog(WindowHandle dialog);
    void ShowMessageCommand();
    void ConferenceChanged();
    void StepMessage(int direction);
    void MoveBySubject(int direction, int thenCommand);
    void ReadReply();
    void FindCommand(int id);
    void ChooseSortOrder(int order);
    int CheckedSortOrder() const;
    void OpenMailPacket();
    // File > Get New Mail: the transfer runs beside the window; the fetched packet opens.
    void GetNewMailFromBoard();
    void OpenChosenPacket(const std::string& path);
    void ClosePacketCommand();
    // Saves the reading state of the open packet, then closes it.
    void SaveStateAndClose();
    void SaveCurrentMessage();
    void ShowArchiveWindow();
    void AddBookmark();
    void OpenPacketConfiguration();
    void QuickExit();
    bool ConfirmExit();
    // Runs each command whose "Automatically Show" item (the first of a pair) is checked.
    void ShowAutomaticTexts(std::initializer_list<std::pair<int, int>> items);
    void SaveOnDestroy();
    void ShowProductInformation();
    bool ExternalEditBlocks();
    bool ComposeBlocksClose();
    void Compose(int id);
    void ExternalEditDone(std::unique_ptr<ComposeRequest> request);
    // A reply was stored or killed: the lists and, in the replies, the display follow.
    void RepliesChanged();
    void VotesChanged(bool stored);
    void KillReplyCommand();
    void PrintCurrentMessage();
    void EditListFile(const TextSetting& setting, Text missingMessage,
                      std::function<void()> reload);
    void SetTitle();

    MainState m_state;
    std::unique_ptr<ObjectWindow> m_objectWindow;
    HeaderBox* m_header = nullptr;
    MessageDisplay* m_display = nullptr;
    std::unique_ptr<MessageListDialog> m_messageList;
    std::unique_ptr<ConferenceListDialog> m_conferenceList;
    std::unique_ptr<BookmarkDialog> m_bookmarks;
    std::unique_ptr<FoundListDialog> m_foundList;
    PacketArchiving* m_archiving = nullptr;
    std::unique_ptr<ArchiveWindow> m_archiveWindow;
    std::map<int, QAction*> m_actions;
    std::array<QToolButton*, 17> m_tools{};
    std::array<QLabel*, 3> m_statusFields{};
    QTimer m_transientTimer;
    bool m_transientTimesOut = true;
    StatusText m_keptStatus; // a transient text kept until the next command
    std::unique_ptr<DialogLayout> m_layout;
    bool m_closing = false;
    std::uint8_t m_texts = 0; // the texts of the open packet (MenuState::texts)
};

} // namespace zor
