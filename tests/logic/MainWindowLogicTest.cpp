/*
 * Exercises the logic behind the main window without opening one: stepping through messages, the
 * status and title texts, the menu table and which commands are enabled. The navigation tests
 * share a packet built in memory, where the control text is parsed before the messages so that the
 * conferences exist when the messages are assigned. The status tests change fields of that packet
 * directly and read the text back. The command tests need no packet: they walk the static menu
 * table or pass hand-made window states.
 */
#include "PacketTestSupport.h"
#include "core/TextUtil.h"
#include "packet/MessageFile.h"
#include "packet/SortOrder.h"
#include "reading/MainCommands.h"
#include "reading/Navigation.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace zor;
using namespace zor::test;

namespace {

// Conferences Main (2 messages), Seven (none) and Big (1 message), all from the headers.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(
            ParseControlText(m_packet, ControlText({{0, "Main"}, {7, "Seven"}, {300, "Big"}})), 0);
        // With a block count of 1 a message is its header alone, so the three messages sit at
        // blocks 1, 2 and 3. The argument true assigns them to conferences by their headers.
        ASSERT_EQ(
            LoadMessageImage(m_packet, true,
                             Bytes(FirstBlock() + RawHeader({.number = "1", .blocks = "1"}) +
                                   RawHeader({.number = "2", .blocks = "1"}) +
                                   RawHeader({.number = "3", .blocks = "1", .conference = 300}))),
            0);
    }
    int Current() const { return m_packet.m_currentConference; }
    std::int32_t Position() const { return m_packet.m_currentPosition; }

    PacketHome m_home;
    Packet m_packet;
};

// Places in the packet's conference list, not conference numbers: Main has number 0 but place 2,
// Big has number 300 but place 4. Seven lies between them at 3.
constexpr int Main = 2, Big = 4;

TEST_F(NavigationTest, NextWalksTheConferenceThenJumpsOverEmptyConferences) {
    ASSERT_EQ(SelectConference(m_packet, Main), 0);
    ASSERT_EQ(SelectMessage(m_packet, 0), 0);
    EXPECT_EQ(StepMessage(m_packet, +1, true), StepResult::Moved);
    EXPECT_EQ(Position(), 1);
    // Position 1 is the last of Main's two messages, so this step has to leave the conference.
    EXPECT_EQ(StepMessage(m_packet, +1, true), StepResult::ConferenceChanged);
    EXPECT_EQ(Current(), Big) << "Seven has no messages";
    EXPECT_EQ(Position(), -1) << "a conference not read yet has no current message";
    // Stepping on from -1 gives 0, so the first message of a newly entered conference is not
    // skipped.
    EXPECT_EQ(StepMessage(m_packet, +1, true), StepResult::Moved);
    EXPECT_EQ(Position(), 0);
    // The last message of the last conference: nowhere to jump.
    EXPECT_EQ(StepMessage(m_packet, +1, true), StepResult::EndReached);
    EXPECT_EQ(Current(), Big);
}

TEST_F(NavigationTest, PreviousJumpsToTheLastMessageOfTheConferenceBefore) {
    ASSERT_EQ(SelectConference(m_packet, Big), 0);
    ASSERT_EQ(SelectMessage(m_packet, 0), 0);
    // Going back enters Main at its last message, position 1, although Main was not visited
    // before. A forward jump leaves the position at -1 instead.
    EXPECT_EQ(StepMessage(m_packet, -1, true), StepResult::ConferenceChanged);
    EXPECT_EQ(Current(), Main);
    EXPECT_EQ(Position(), 1);
}

TEST_F(NavigationTest, WithoutJumpingTheEndOfAConferenceStaysPut) {
    ASSERT_EQ(SelectConference(m_packet, Main), 0);
    ASSERT_EQ(SelectMessage(m_packet, 1), 0);
    // With false as the last argument the step reports the end and must leave both conference and
    // position as they were.
    EXPECT_EQ(StepMessage(m_packet, +1, false), StepResult::EndReached);
    EXPECT_EQ(Current(), Main);
    EXPECT_EQ(Position(), 1);
    ASSERT_EQ(SelectMessage(m_packet, 0), 0);
    EXPECT_EQ(StepMessage(m_packet, -1, false), StepResult::EndReached);
}

TEST_F(NavigationTest, StatusAndTitleNameThePacketOnlyWhileOneIsOpen) {
    EXPECT_EQ(PacketStatusText(nullptr), "No packet loaded.");
    EXPECT_EQ(PacketStatusText(&m_packet), "Test BBS Town.  [01-02-2026, 10:30:00]");
    // The path is passed even without a packet, which shows that the packet alone decides whether
    // it appears.
    EXPECT_EQ(WindowTitle(nullptr, "/p/A.QWK"), "ZOR Mail/2");
    EXPECT_EQ(WindowTitle(&m_packet, "/p/A.QWK"), "ZOR Mail/2 - /p/A.QWK");
}

TEST_F(NavigationTest, StatusSaysWhatWasRepairedInControlDat) {
    m_packet.m_controlReport.repairs = {"line 11 is not a number and is read as 0"};
    EXPECT_EQ(PacketStatusText(&m_packet), "Test BBS Town.  [01-02-2026, 10:30:00]  CONTROL.DAT "
                                           "was repaired: line 11 is not a number and is read as "
                                           "0.");
}

TEST_F(NavigationTest, StatusSaysHowManyMessagesADamagedMessagesFileLost) {
    const std::string head = "Test BBS Town.  [01-02-2026, 10:30:00]";
    // The number counts messages that the index files name but the file lacks, the flag says that
    // the file ends inside a message. The four rows cover each combination of the two, as the
    // wording differs for each.
    const std::pair<MessagesDamage, std::string> cases[] = {
        {{0, false}, head},
        {{14, false},
         head + "  MESSAGES.DAT is damaged: it ends before 14 messages that the "
                "index files name, and they are missing."},
        {{0, true},
         head + "  MESSAGES.DAT is damaged: it ends inside the last message, which "
                "is cut short; any messages after it are missing."},
        {{14, true},
         head + "  MESSAGES.DAT is damaged: it ends inside a message, which is cut "
                "short, and 14 messages after it that the index files name are "
                "missing."},
    };
    for (const auto& [damage, expected] : cases) {
        m_packet.m_damage = damage;
        EXPECT_EQ(PacketStatusText(&m_packet), expected);
    }
}

// A letter that two items of one menu share opens neither at once.
TEST(MainCommandsTest, NoTwoItemsOfAMenuShareAMnemonic) {
    // The lambda receives itself as its first argument so that it can descend into submenus, and
    // the explicit void return type is what permits that recursive call. Every call has its own
    // set of letters, so a submenu may reuse a letter of its parent.
    const auto check = [](auto&& self, const char* title,
                          std::span<const MenuEntry> entries) -> void {
        std::set<char> letters;
        for (const MenuEntry& entry : entries) {
            // Separators have no text, and searching a null string would be undefined. The letter
            // after the tilde is folded to lower case, so 'O' and 'o' count as the same mnemonic.
            const char* tilde = entry.text != nullptr ? std::strchr(entry.text, '~') : nullptr;
            if (tilde != nullptr) {
                EXPECT_TRUE(letters.insert(LowerAscii(tilde[1])).second)
                    << title << ": " << entry.text;
            }
            self(self, entry.text, entry.submenu);
        }
    };
    // The titles on the bar compete for letters as well, so they are wrapped as entries to pass
    // through the same check.
    std::vector<MenuEntry> bar;
    for (const Menu& menu : MainMenu()) {
        bar.push_back({0, menu.title});
        check(check, menu.title, menu.entries);
    }
    check(check, "the menu bar", bar);
}

TEST(MainCommandsTest, EveryMenuItemHasOneIdAndAText) {
    // Shared by all menus and submenus, unlike the letters above: an id may occur only once in the
    // whole table.
    std::set<int> ids;
    const auto check = [&](auto&& self, std::span<const MenuEntry> entries) -> void {
        for (const MenuEntry& entry : entries) {
            // Id 0 marks a separator. Skipping it before the insert lets separators repeat without
            // counting as duplicates.
            if (entry.id == 0) {
                EXPECT_EQ(entry.text, nullptr);
                continue;
            }
            EXPECT_TRUE(ids.insert(entry.id).second) << entry.id << " twice";
            // A failure here leaves only the current call of the lambda, so the remaining menus
            // are still checked.
            ASSERT_NE(entry.text, nullptr) << entry.id;
            self(self, entry.submenu);
        }
    };
    for (const Menu& menu : MainMenu()) {
        check(check, menu.entries);
    }
    for (const int id : SortOrders) {
        EXPECT_TRUE(ids.count(id)) << id;
    }
    std::set<int> buttons;
    for (const int id : ToolBarOrder()) {
        // Zeros in the tool bar order are not buttons and may repeat.
        if (id != 0) {
            EXPECT_TRUE(buttons.insert(id).second);
        }
    }
    // Sixteen different ids with 150 as the smallest and 165 as the largest leave no gap, since
    // 165 - 150 + 1 = 16.
    EXPECT_EQ(buttons.size(), 16u);
    EXPECT_EQ(*buttons.begin(), 150);
    EXPECT_EQ(*buttons.rbegin(), 165);
}

TEST(MainCommandsTest, ItemStatesFollowTheWindowState) {
    const MenuState none{};
    const MenuState loading{.packet = false, .loading = true};
    // 419 is a subject order, which NextSubject requires; 418 below differs in that respect only.
    const MenuState open{.packet = true, .sortOrder = 419, .texts = 0};
    const MenuState byNumber{.packet = true, .sortOrder = 418};
    const struct {
        int id;
        bool none, loading, open;
    } cases[] = {
        {Command::Open, true, false, true},          {Command::Close, false, false, true},
        {Command::QuickExit, true, true, true},      {Command::ChooseMessage, false, false, true},
        {Command::NextSubject, false, false, true},  {Command::NextMessage, true, false, true},
        {Command::ShowWelcome, false, false, false}, {414, true, true, true},
        {Command::AutoGoodbye, true, true, true},    {Command::PackReplies, false, false, true},
        {Command::WriteNew, false, false, true},     {Command::EditTwitFile, true, true, true},
        {Command::StartFind, false, false, true},    {Command::FindButton, false, false, true},
        {Command::FindNext, false, false, false}, // not before the first search
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsItemEnabled(c.id, none), c.none) << c.id;
        EXPECT_EQ(IsItemEnabled(c.id, loading), c.loading) << c.id;
        EXPECT_EQ(IsItemEnabled(c.id, open), c.open) << c.id;
    }
    EXPECT_FALSE(IsItemEnabled(Command::NextSubject, byNumber)) << "not a subject order";
    // Each packet text is offered only when the packet brings it (bit 0 welcome ... 5 goodbye).
    const MenuState welcomeAndSession{.packet = true, .texts = 0b010001};
    for (int id = Command::ShowWelcome; id <= Command::ShowGoodbye; ++id) {
        // Bits 0 and 4 are set. Goodbye is bit 5, so bit 4 belongs to the command just before it.
        const bool there = id == Command::ShowWelcome || id == Command::ShowGoodbye - 1;
        EXPECT_EQ(IsItemEnabled(id, welcomeAndSession), there) << id;
        // Even with all six text bits set, nothing is offered while loading, because no packet is
        // open yet.
        EXPECT_FALSE(IsItemEnabled(id, {.loading = true, .texts = 0b111111})) << id;
    }
    EXPECT_TRUE(IsItemEnabled(Command::ShowMessageInViewer, open));
    EXPECT_FALSE(IsItemEnabled(Command::ShowMessageInViewer, none));
    const MenuState found{.packet = true, .foundList = true};
    for (const int id : {Command::FoundList, Command::FindNext, Command::FindPrevious}) {
        EXPECT_TRUE(IsItemEnabled(id, found)) << id;
        // A found list alone is not enough: the same commands need an open packet too.
        EXPECT_FALSE(IsItemEnabled(id, {.foundList = true})) << id;
    }
}

TEST(MainCommandsTest, ReplyItemsFollowTheCurrentConference) {
    // Place 2 is an ordinary conference, where a message can be answered but not edited or killed.
    // The replies conference is the reverse, and writing a new message needs only the packet.
    const MenuState board{.packet = true, .conference = 2, .message = true};
    const MenuState replies{.packet = true, .conference = RepliesConference, .message = true};
    const MenuState noMessage{.packet = true, .conference = 2};
    const struct {
        int id;
        bool board, replies, noMessage;
    } cases[] = {
        {Command::NewReply, true, false, false},
        {Command::EditReply, false, true, false},
        {Command::KillReply, false, true, false},
        {Command::WriteNew, true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsItemEnabled(c.id, board), c.board) << c.id;
        EXPECT_EQ(IsItemEnabled(c.id, replies), c.replies) << c.id;
        EXPECT_EQ(IsItemEnabled(c.id, noMessage), c.noMessage) << c.id;
    }
}

} // namespace
