// The commands of the main window: menu 1 with its texts and key hints, and which items are
// enabled in which state. The window builds its menu bar from these tables.
#pragma once

#include <cstdint>
#include <span>

namespace zor {

// The command ids the window itself acts on.
namespace Command {
constexpr int NextMessage = 150;
constexpr int PreviousMessage = 151;
// Tool buttons that act as a menu command (ToolButtonCommand).
constexpr int MessageListButton = 152;
constexpr int ConferenceListButton = 153;
constexpr int OpenButton = 154;
constexpr int SaveButton = 155;
constexpr int PrintButton = 156;
constexpr int NextSubjectButton = 157;
constexpr int PreviousSubjectButton = 158;
constexpr int WriteNewButton = 159;
constexpr int StealTaglineButton = 163;
constexpr int ReplyButton = 160;
constexpr int PageDownOrNext = 164;
constexpr int PageUpButton = 165;
constexpr int GetMailButton = 166;
constexpr int SpaceKey = 213;
constexpr int Open = 401;
constexpr int Close = 402;
constexpr int SaveMessage = 403;
constexpr int PrintMessage = 404;
constexpr int PrintSetup = 405;
constexpr int QuickExit = 406;
constexpr int SavePacketConfiguration = 407;
constexpr int PackReplies = 409;
constexpr int OpenPacketConfiguration = 408;
constexpr int Options = 411;
constexpr int GetNewMail = 412;
constexpr int EditTaglineFile = 423;
constexpr int EditTwitFile = 424;
constexpr int Information = 431;
constexpr int ShowWelcome = 432;
constexpr int ShowNews = 433;
constexpr int ShowBulletins = 434;
constexpr int ShowFiles = 435;
constexpr int ShowGoodbye = 437;
constexpr int AutoWelcome = 439;
constexpr int AutoNews = 440;
constexpr int AutoFiles = 441;
constexpr int AutoGoodbye = 442;
constexpr int ShowMessageInViewer = 471;
constexpr int ChooseConference = 451;
constexpr int StealTagline = 458;
constexpr int ChooseMessage = 452;
constexpr int NewReply = 453;
constexpr int EditReply = 454;
constexpr int WriteNew = 455;
constexpr int KillReply = 456;
constexpr int NextSubject = 459;
constexpr int PreviousSubject = 460;
constexpr int LineDown = 461;
constexpr int ColumnLeft = 470;
constexpr int PageUp = 464;
constexpr int ReadReply = 472;
constexpr int Vote = 476;
constexpr int UpVote = 477;
constexpr int DownVote = 478;
constexpr int WriteNewPoll = 479;
constexpr int FindButton = 161;
constexpr int BookmarkButton = 162;
constexpr int StartFind = 481;
constexpr int FoundList = 482;
constexpr int FindNext = 483;
constexpr int FindPrevious = 484;
constexpr int FindInArchive = 486;
constexpr int CopyToClipboard = 457;
constexpr int AddBookmark = 491;
constexpr int ListBookmarks = 492;
constexpr int ClearBookmarks = 493;
constexpr int SaveBookmarks = 494;
constexpr int HelpUsing = 501;
constexpr int HelpGeneral = 502;
constexpr int HelpKeys = 503;
constexpr int HelpIndex = 504;
constexpr int ProductInformation = 506;
} // namespace Command

// One entry of a menu: a command (id and text), a separator (id 0, no text), or a submenu
// (id of the submenu, text, and its entries).
struct MenuEntry {
    int id;
    const char* text; // "~" before the mnemonic, "\t" before the key hint
    std::span<const MenuEntry> submenu = {};
};

struct Menu {
    const char* title;
    std::span<const MenuEntry> entries;
};

// The menu bar, left to right.
std::span<const Menu> MainMenu();

// The tool buttons 150 to 166 in the order they stand on the tool bar; 0 marks a gap.
std::span<const int> ToolBarOrder();

// The menu command a tool button acts as, or 0 for a button that is a command of its own
// (150, 151, 160, 164, 165).
int ToolButtonCommand(int button);

// What the window shows when it computes the state of its items.
struct MenuState {
    bool packet = false;    // a packet is open
    bool loading = false;   // a packet is being loaded
    int sortOrder = 0;      // the checked order, one of SortOrders
    std::uint8_t texts = 0; // bit i: text 432 + i (welcome ... goodbye) is in the packet
    int conference = -1;    // the current conference's index
    bool message = false;   // there is a current message
    bool foundList = false; // the found list exists
    bool polls = false;     // the packet's board reads polls back (PacketTakesPolls)
};

// Whether the item is enabled in that state. Items whose feature is not built yet stay
// disabled in every state.
bool IsItemEnabled(int id, const MenuState& state);

} // namespace zor
