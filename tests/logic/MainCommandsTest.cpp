/*
 * Checks the main menu's tables and the rule that enables their items, without opening a window.
 * The first two tests walk MainMenu with its submenus and compare it with the sort orders and the
 * tool bar. The others pass hand-made MenuState values to IsItemEnabled and compare the answers
 * with tables, one column for each state. A new command usually needs a row there.
 */
#include "reading/MainCommands.h"

#include "core/TextUtil.h"
#include "packet/Packet.h"
#include "packet/SortOrder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace zor;

namespace {

// A letter that two items of one menu share opens neither at once.
TEST(MainCommandsTest, NoTwoItemsOfAMenuShareAMnemonic) {
    // A lambda can't name itself, so it is handed itself as `self` to walk the submenus.
    const auto check = [](auto&& self, const char* title,
                          std::span<const MenuEntry> entries) -> void {
        // A new set for each level: a submenu may use a letter again that its parent menu has.
        std::set<char> letters;
        for (const MenuEntry& entry : entries) {
            const char* tilde = entry.text != nullptr ? std::strchr(entry.text, '~') : nullptr;
            if (tilde != nullptr) {
                // The letter after the tilde is compared in lower case, so "~O" and "~o" clash.
                EXPECT_TRUE(letters.insert(LowerAscii(tilde[1])).second)
                    << title << ": " << entry.text;
            }
            self(self, entry.text, entry.submenu);
        }
    };
    std::vector<MenuEntry> bar;
    for (const Menu& menu : MainMenu()) {
        // The titles are wrapped as entries without submenus, so the same check serves the menu
        // bar.
        bar.push_back({0, menu.title});
        check(check, menu.title, menu.entries);
    }
    check(check, "the menu bar", bar);
}

TEST(MainCommandsTest, EveryMenuItemHasOneIdAndAText) {
    // Shared by the whole walk, so an id may not come back in another menu or submenu either.
    std::set<int> ids;
    const auto check = [&](auto&& self, std::span<const MenuEntry> entries) -> void {
        for (const MenuEntry& entry : entries) {
            // Id 0 marks an entry that is no command; it must have no text and is not looked into
            // further.
            if (entry.id == 0) {
                EXPECT_EQ(entry.text, nullptr);
                continue;
            }
            EXPECT_TRUE(ids.insert(entry.id).second) << entry.id << " twice";
            ASSERT_NE(entry.text, nullptr) << entry.id;
            self(self, entry.submenu);
        }
    };
    for (const Menu& menu : MainMenu()) {
        check(check, menu.entries);
    }
    for (const int id : SortOrders) {
        // Each sort order needs a menu item with the same id, or it could not be chosen from the
        // menu.
        EXPECT_TRUE(ids.count(id)) << id;
    }
    std::set<int> buttons;
    for (const int id : ToolBarOrder()) {
        if (id != 0) {
            EXPECT_TRUE(buttons.insert(id).second);
        }
    }
    // 17 different ids from 150 to 166 leave no gap, as 166 - 150 + 1 = 17. Adding a button means
    // changing these numbers.
    EXPECT_EQ(buttons.size(), 17u);
    EXPECT_EQ(*buttons.begin(), 150);
    EXPECT_EQ(*buttons.rbegin(), 166);
}

TEST(MainCommandsTest, ItemStatesFollowTheWindowState) {
    const MenuState none{};
    const MenuState loading{.packet = false, .loading = true};
    // Sort order 419 counts as a subject order and 418 below does not, which decides NextSubject.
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
        {Command::GetNewMail, true, false, true},    {Command::GetMailButton, true, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsItemEnabled(c.id, none), c.none) << c.id;
        EXPECT_EQ(IsItemEnabled(c.id, loading), c.loading) << c.id;
        EXPECT_EQ(IsItemEnabled(c.id, open), c.open) << c.id;
    }
    EXPECT_FALSE(IsItemEnabled(Command::NextSubject, byNumber)) << "not a subject order";
    // Write New Poll only where the board reads polls back.
    EXPECT_FALSE(IsItemEnabled(Command::WriteNewPoll, open));
    EXPECT_TRUE(IsItemEnabled(Command::WriteNewPoll, {.packet = true, .polls = true}));
    EXPECT_FALSE(IsItemEnabled(Command::WriteNewPoll, {.loading = true, .polls = true}));
    // Each packet text is offered only when the packet brings it (bit 0 welcome ... 5 goodbye).
    const MenuState welcomeAndSession{.packet = true, .texts = 0b010001};
    for (int id = Command::ShowWelcome; id <= Command::ShowGoodbye; ++id) {
        const bool there = id == Command::ShowWelcome || id == Command::ShowGoodbye - 1;
        EXPECT_EQ(IsItemEnabled(id, welcomeAndSession), there) << id;
        // Texts alone are not enough: without an open packet even a full set of bits enables
        // nothing.
        EXPECT_FALSE(IsItemEnabled(id, {.loading = true, .texts = 0b111111})) << id;
    }
    EXPECT_TRUE(IsItemEnabled(Command::ShowMessageInViewer, open));
    EXPECT_FALSE(IsItemEnabled(Command::ShowMessageInViewer, none));
    const MenuState found{.packet = true, .foundList = true};
    for (const int id : {Command::FoundList, Command::FindNext, Command::FindPrevious}) {
        EXPECT_TRUE(IsItemEnabled(id, found)) << id;
        // Likewise, a found list without a packet leaves these items disabled.
        EXPECT_FALSE(IsItemEnabled(id, {.foundList = true})) << id;
    }
}

TEST(MainCommandsTest, ReplyItemsFollowTheCurrentConference) {
    const MenuState board{.packet = true, .conference = 2, .message = true};
    // Differs from `board` only in the conference, so that alone swaps NewReply for EditReply and
    // KillReply.
    const MenuState replies{.packet = true, .conference = RepliesConference, .message = true};
    // Without a current message there is nothing to answer, edit or kill, yet WriteNew stays
    // enabled.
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
