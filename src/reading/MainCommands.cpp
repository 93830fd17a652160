/*
 * Holds the menus and the tool bar as constant tables and decides which command is enabled in a
 * given state. The main window builds its menus and buttons from MainMenu and ToolBarOrder, then
 * uses IsItemEnabled both to grey items out and to refuse a command that arrives anyway.
 * ToolButtonCommand turns a tool button into the menu command it stands for. Nothing here keeps
 * state: the answers depend on the arguments and the tables, and the spans returned point to
 * static arrays.
 */
#include "reading/MainCommands.h"

#include "packet/Packet.h"
#include "packet/SortOrder.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zor {

namespace {

constexpr MenuEntry Separator{0, nullptr};

// The hint after the tab is documentation only: the main window cuts it off, and the keys that
// work are those in its own key table.
constexpr MenuEntry FileMenu[] = {
    {401, "~Open Mail Packet...\tCtrl+O"},
    {402, "~Close Mail Packet\tCtrl+Q"},
    {412, "~Get New Mail..."},
    {409, "Pack ~Replies\tCtrl-Z"},
    Separator,
    {403, "~Save Message...\tCtrl+S"},
    {404, "~Print Message"},
    {405, "Print Se~tup..."},
    Separator,
    {407, "S~ave Packet Configuration"},
    {408, "Ope~n Packet Configuration..."},
    Separator,
    {406, "Quick E~xit\tAlt-X"},
};

// These ids are also the sort order numbers, stored as such in the settings. The main window looks
// up an action for each of SortOrders without a null check, so each order needs its entry here.
constexpr MenuEntry SortMenu[] = {
    {414, "~From"},
    {415, "~To"},
    {416, "~Subject"},
    {419, "Subject & M~essage Number"},
    {420, "Subject & D~ate"},
    {421, "Subject & ~Reference Number"},
    {422, "Subject & Reference ~Chain"},
    {425, "~By Thread (Message-ID)"},
    {417, "~Date"},
    {418, "~Message Number"},
};

constexpr MenuEntry SetupMenu[] = {
    {411, "~Options..."},           {413, "~Sort Options", SortMenu}, Separator,
    {423, "Edit Ta~gline File..."}, {424, "Edit T~wit File..."},
};

constexpr MenuEntry AutoShowMenu[] = {
    {439, "W~elcome"},
    {440, "~News"},
    {441, "Fi~les"},
    {442, "~Goodbye"},
};

constexpr MenuEntry PacketMenu[] = {
    {431, "~Information..."},
    Separator,
    {432, "W~elcome..."},
    {433, "~News..."},
    {434, "~Bulletins..."},
    {435, "Fi~les..."},
    {436, "~Session..."},
    {437, "~Goodbye..."},
    Separator,
    {438, "~Automatically Show", AutoShowMenu},
};

constexpr MenuEntry MessageMenu[] = {
    {452, "Choose ~Message...\tI, Ins"},
    {451, "Choose ~Conference...\tCtrl-C, Del"},
    Separator,
    {459, "Next ~Subject\tTab"},
    {460, "Previous S~ubject\tShift-Tab"},
    {472, "Read Rep~ly\tCtrl-R"},
    Separator,
    {453, "New ~Reply...\tR"},
    {454, "~Edit Reply...\tE"},
    {456, "~Kill Reply...\tK"},
    {455, "~Write New...\tW"},
    {479, "Wr~ite New Poll..."},
    Separator,
    {476, "~Vote...\tV"},
    {477, "U~p-vote\tU"},
    {478, "Dow~n-vote\tD"},
    Separator,
    {457, "C~opy To Clipboard\tCtrl-Ins"},
    {458, "S~teal Tagline\tCtrl-T"},
    {471, "~Display Message in Viewer...\tCtrl-V"},
};

constexpr MenuEntry FindMenu[] = {
    {481, "~Start Find...\tF"},
    {482, "~Found List...\tCtrl-F"},
    {483, "Find Next\tCtrl-N"},
    {484, "Find Previous\tCtrl-P"},
    {0, nullptr},
    {486, "Find in ~Archive...\tCtrl-Shift-F"},
};

constexpr MenuEntry BookmarkMenu[] = {
    {491, "~Add\tCtrl-A"},
    {492, "~List...\tCtrl-B"},
    {494, "~Save To File..."},
    {493, "~Clear"},
};

constexpr MenuEntry HelpMenu[] = {
    {504, "Help ~index"},
    {502, "~General help"},
    {501, "~Using help"},
    {503, "~Help For Keys"},
    Separator,
    {506, "~Product information"},
};

constexpr Menu Menus[] = {
    {"~File", FileMenu},       {"~Setup", SetupMenu}, {"~Packet", PacketMenu},
    {"~Message", MessageMenu}, {"F~ind", FindMenu},   {"~Bookmark", BookmarkMenu},
    {"~Help", HelpMenu},
};

constexpr int ToolBar[] = {154, 166, 155, 156, 0,   152, 153, 0,   161, 162,
                           163, 159, 160, 0,   158, 157, 151, 150, 164, 165};

// The tool buttons that act as a menu command, and that command.
constexpr std::pair<int, int> ToolCommands[] = {
    {152, 452}, {153, 451}, {154, 401}, {155, 403}, {156, 404}, {157, 459},
    {166, 412}, {158, 460}, {159, 455}, {161, 481}, {162, 491}, {163, 458},
};

// Items that need nothing but a loaded packet. Some ids listed, such as 453 and 482, never get
// this far, because IsItemEnabled answers them earlier with a stricter test.
constexpr std::array PacketItems = {402, 403, 404, 407, 409, 431, 451, 452, 453, 454, 455, 456,
                                    457, 458, 471, 472, 481, 482, 483, 484, 491, 492, 493, 494};

bool Contains(std::span<const int> ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

std::span<const Menu> MainMenu() {
    return Menus;
}

std::span<const int> ToolBarOrder() {
    return ToolBar;
}

// Also gives 0 for ids that are no tool buttons, so the window can pass any command through it.
int ToolButtonCommand(int button) {
    for (const auto& [tool, command] : ToolCommands) {
        if (tool == button) {
            return command;
        }
    }
    return 0;
}

// The first test that matches an id decides, so the narrow cases must stay above the PacketItems
// list and the final default.
bool IsItemEnabled(int id, const MenuState& state) {
    const bool enable = state.packet && !state.loading;
    if (id == Command::NextSubject || id == Command::PreviousSubject) {
        return enable && IsSubjectOrder(state.sortOrder);
    }
    // New Reply answers a message of the packet; Edit and Kill act on a reply.
    const bool inReplies = state.conference == RepliesConference;
    if (id == Command::NewReply || (id >= Command::Vote && id <= Command::DownVote)) {
        return enable && state.message && !inReplies;
    }
    if (id == Command::EditReply) {
        return enable && state.message && inReplies;
    }
    if (id == Command::KillReply) {
        return enable && inReplies;
    }
    if (id >= Command::ShowWelcome && id <= Command::ShowGoodbye) {
        // News is 433, so its bit is 433 - 432 = 1 and its mask 2; with texts equal to 2, only
        // News is enabled among these items.
        return enable && (state.texts & (1u << (id - Command::ShowWelcome))) != 0;
    }
    if (id == Command::FindButton) {
        return enable;
    }
    if (id == Command::WriteNewPoll) {
        return enable && state.polls;
    }
    if (id >= Command::FoundList && id <= Command::FindPrevious) {
        return enable && state.foundList;
    }
    if (Contains(PacketItems, id)) {
        return enable;
    }
    // Open, Open Packet Configuration and the tool buttons wait while a packet loads.
    if (id == Command::Open || id == Command::OpenPacketConfiguration ||
        id == Command::GetNewMail || id == Command::GetMailButton ||
        (id >= Command::NextMessage && id <= Command::PageUpButton)) {
        // A tool button stays enabled without a packet, yet its menu command is tested again when
        // it runs: button 155 passes here, then 403 is refused.
        return !state.loading;
    }
    // Reached by the help items, Options, Quick Exit, the sort orders and the scrolling keys,
    // which are enabled even while a packet loads.
    return true;
}

} // namespace zor
