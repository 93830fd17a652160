/*
 * Saves and restores a reader's place in a packet against real files in a temporary home, because
 * the state lives in an extended attribute of the packet file or in a side file near it. The usual
 * path is to build a packet with FreshPacket, move or mark something, save, build a second packet
 * and restore into that one. A stamp read from the file when a packet is built ties the state to
 * that file, so the moment at which a test touches the file matters. Message boxes and posted
 * window messages are recorded and count as part of the result.
 */
#include "packet/ReadingState.h"

#include "core/RawSettings.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "platform/RecordingMessages.h"
#include "support/MessageRecorder.h"
#include "support/PacketBuilder.h"
#include "support/TempHome.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>

using namespace zor;
using namespace zor::test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

const fs::path kBrokenStates = fs::path(ZOR_TEST_DATA) / "broken-state";

// A made-up window that stands for the bookmark list. PostedBookmarks counts only what was posted
// to this handle.
const WindowHandle kBookmarks = RecordingMessages::FakeWindow(1);
// These are indexes into Packet::m_conferences, in the order in which FreshPacket lists its
// conferences. They are not the conference numbers 10 and 11.
constexpr int Main = FirstPacketConference, Other = FirstPacketConference + 1;

// A fixed write time keeps the stamp independent of when the test runs and lets a case move it by
// a known amount, such as kWritten + 3600.
constexpr std::int64_t kWritten = 1700000000;

// user.ZOR refused as ext4 refuses a value larger than its attribute space.
int RefuseWithNoSpace(const std::string&, std::span<const char>) {
    return ENOSPC;
}

// Sets the last write of the file, in seconds.
void SetModified(const std::string& path, std::int64_t seconds) {
    // The first entry is the access time and the second the modification time; both get whole
    // seconds.
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    // A failing ASSERT returns from this helper alone, so the calling test goes on after it.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A file that is absent or cannot be opened gives an empty string, because the iterator of a
// failed stream is at its end at once.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The read mark of every message in file order.
std::vector<bool> Marks(const Packet& packet) {
    std::vector<bool> marks;
    // Block 0 is skipped because it comes before the first message. Every later block is read as a
    // header, so this fits only packets whose messages are one block long: the five messages of
    // FreshPacket sit in blocks 1 to 5.
    for (std::size_t block = 1; block < packet.m_headerBlocks.size(); ++block) {
        marks.push_back(
            reinterpret_cast<const MessageHeader*>(packet.m_messages.data() + block * BlockSize)
                ->IsMarkedRead());
    }
    return marks;
}

// A packet file of five messages on disk (conference 10 with three, 11 with two); the
// bookmarks saved are `m_bookmarks`, and what is posted to the bookmark list is recorded.
class ReadingStateTest : public testing::Test {
protected:
    void SetUp() override {
        OpenSettings(m_home.Dir() + "ZORMAIL.INI");
        m_packetFile = m_home.Dir() + "TEST.QWK";
        // The temporary stream is closed at the end of this statement. The time has to be set
        // after that, since the write itself would move it to now.
        std::ofstream(m_packetFile) << "packet";
        SetModified(m_packetFile, kWritten);
    }
    void TearDown() override {
        // The attribute writer is shared by the whole process. Without this reset a test that
        // refuses attributes would make the later ones refuse them too.
        SetStateAttributeWriterForTest(nullptr);
        CloseSettings();
    }

    // The packet as the loader gives it: with the stamp of its file as it is now.
    std::unique_ptr<Packet> FreshPacket(bool resumed = false, int otherMessages = 2) const {
        // `otherMessages` changes conference 11 alone and leaves the file untouched, so a test can
        // vary the message count under an unchanged stamp: 3 + 2 = 5 messages by default, 3 + 4 =
        // 7 with four.
        auto packet = BuildPacket(
            {{10, "Main", NumberedMessages(3)}, {11, "Other", NumberedMessages(otherMessages)}});
        packet->m_path = m_packetFile;
        // The stamp is read from disk at this point. Whatever a test does to the file afterwards
        // makes the packet and its file disagree, which is how the tests of replaced files work.
        packet->m_stamp = QueryPacketStamp(m_packetFile);
        packet->m_resumed = resumed;
        return packet;
    }

    // The current conference a fresh packet gets back; -1 when nothing was restored.
    int RestoredConference() const {
        auto packet = FreshPacket();
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_EQ(RestoreReadingState(*packet, kBookmarks), 0);
        return packet->m_currentConference;
    }

    // Saves the state with the packet's current conference `conference`.
    void SaveAt(Packet& packet, int conference) const {
        // The conference is selected before the save because the state is taken from the packet as
        // it stands at that moment.
        ASSERT_EQ(SelectConference(packet, conference), 0);
        ASSERT_EQ(SaveReadingState(packet, m_bookmarks), 0);
    }

    std::vector<std::uint32_t> PostedBookmarks() const {
        std::vector<std::uint32_t> posted;
        for (const RecordedMessage& message : m_messages.Messages()) {
            if (message.posted && message.msg == UM_ADDBOOKMARK && message.window == kBookmarks) {
                // The value has the conference index in its upper 16 bits and the message position
                // in the lower 16, the form in which the tests fill m_bookmarks. The second
                // message of Other is `Other << 16 | 1`.
                posted.push_back(std::uint32_t(message.mp1));
            }
        }
        return posted;
    }

    TempHome m_home;
    // Questions are answered Yes until a test calls SetAnswer.
    MessageRecorder m_boxes{MBID_YES};
    RecordingMessages m_messages;
    std::string m_packetFile;
    std::vector<std::uint32_t> m_bookmarks;
};

TEST_F(ReadingStateTest, BitmapHasOneByteForEveryEightMessagesPlusOne) {
    // The length is messages / 8 + 1 in whole numbers: 7 / 8 + 1 = 1, 8 / 8 + 1 = 2 and 16 / 8 + 1
    // = 3. An exact multiple of eight therefore has a byte more than its bits need, and the pairs
    // 7 and 8 pin down that step.
    for (const auto& [messages, length] : {std::pair{7, 1u}, {8, 2u}, {16, 3u}}) {
        const auto packet = BuildPacket({{10, "Main", NumberedMessages(messages)}});
        std::vector<char> value;
        ASSERT_EQ(EncodeReadingState(*packet, {}, value), 0);
        ReadingState state;
        ASSERT_EQ(DecodeReadingState(value, state), 0);
        EXPECT_EQ(state.m_head.m_bitmapLength, length) << messages;
        EXPECT_EQ(state.m_bitmap.size(), length) << messages;
    }
}

TEST_F(ReadingStateTest, ReopenedPacketGetsBackReadMarksPositionsAndBookmarks) {
    auto packet = FreshPacket();
    ASSERT_EQ(SelectConference(*packet, Other), 0);
    ASSERT_EQ(SelectMessage(*packet, 1), 0);
    // With -1 for both conference and position the current message is marked. Position 1 of Other
    // follows the three messages of Main, so it is index 3 + 1 = 4 in file order, the last `true`
    // expected below.
    ASSERT_EQ(MarkRead(*packet, -1, -1, 1), 0);
    ASSERT_EQ(SelectConference(*packet, Main), 0);
    ASSERT_EQ(SelectMessage(*packet, 0), 0);
    ASSERT_EQ(MarkRead(*packet, -1, -1, 1), 0);
    // Main is left on a message other than the one marked, so a position wrongly derived from the
    // read marks would show.
    ASSERT_EQ(SelectMessage(*packet, 2), 0);
    // Other's bookmark comes first although Main comes first in the packet. The comparison at the
    // end is ordered, so it also checks that bookmarks are posted in the order saved and not
    // sorted.
    m_bookmarks = {std::uint32_t(Other << 16 | 1), std::uint32_t(Main << 16 | 2)};
    ASSERT_EQ(SaveReadingState(*packet, m_bookmarks), 0);
    const std::string stored = Slurp(m_packetFile);
    EXPECT_EQ(stored, "packet") << "the state goes beside the contents";
    EXPECT_FALSE(fs::exists(StateSidePath(m_packetFile)));

    auto reopened = FreshPacket();
    ASSERT_EQ(RestoreReadingState(*reopened, kBookmarks), 0);
    EXPECT_THAT(m_boxes.Texts(), ElementsAre(Text::RestoreReadingPosition));
    EXPECT_EQ(Marks(*reopened), Marks(*packet));
    // The literal list is checked besides the comparison with the first packet, which would also
    // pass if neither packet had any marks.
    EXPECT_THAT(Marks(*reopened), ElementsAre(true, false, false, false, true));
    EXPECT_EQ(reopened->m_currentConference, Main);
    EXPECT_EQ(reopened->m_currentPosition, 2);
    for (const int conference : {Main, Other}) {
        EXPECT_EQ(reopened->m_conferences[conference].m_currentPosition,
                  packet->m_conferences[conference].m_currentPosition);
        EXPECT_EQ(reopened->m_conferences[conference].m_readCount,
                  packet->m_conferences[conference].m_readCount);
    }
    EXPECT_EQ(PostedBookmarks(), m_bookmarks);
}

TEST_F(ReadingStateTest, DeclinedStateChangesNothingAndResumedPacketIsNotAsked) {
    auto packet = FreshPacket();
    ASSERT_EQ(SelectConference(*packet, Other), 0);
    ASSERT_EQ(SaveReadingState(*packet, m_bookmarks), 0);

    m_boxes.SetAnswer(MBID_NO);
    auto declined = FreshPacket();
    ASSERT_EQ(RestoreReadingState(*declined, kBookmarks), 0);
    // A fresh packet has no current conference, so -1 means that nothing was restored.
    EXPECT_EQ(declined->m_currentConference, -1);

    // The answer is still No here. Had the resumed packet been asked, its conference would have
    // stayed at -1; the single question recorded belongs to the declined packet.
    auto resumed = FreshPacket(true);
    ASSERT_EQ(RestoreReadingState(*resumed, kBookmarks), 0);
    EXPECT_EQ(resumed->m_currentConference, Other);
    EXPECT_THAT(m_boxes.Texts(), ElementsAre(Text::RestoreReadingPosition));
}

TEST_F(ReadingStateTest, SwitchedOffSavesNothingButAnEarlierStateIsStillOffered) {
    auto packet = FreshPacket();
    ASSERT_EQ(SelectConference(*packet, Other), 0);
    ASSERT_EQ(SaveReadingState(*packet, m_bookmarks), 0);
    // Clears the one bit for saving bookmarks and leaves the other toggles at their defaults.
    WriteIntOption("Toggles", Toggle::Fallbacks & ~Toggle::SaveBookmarks);
    ASSERT_EQ(SelectConference(*packet, Main), 0);
    // The save reports success although it writes nothing. The packet now stands on Main, so
    // getting Other back below proves that the stored value was neither replaced nor removed.
    ASSERT_EQ(SaveReadingState(*packet, m_bookmarks), 0);

    auto reopened = FreshPacket();
    ASSERT_EQ(RestoreReadingState(*reopened, kBookmarks), 0);
    EXPECT_EQ(reopened->m_currentConference, Other);
}

TEST_F(ReadingStateTest, PacketWithoutStateOrPathIsLeftAlone) {
    auto packet = FreshPacket();
    EXPECT_EQ(RestoreReadingState(*packet, kBookmarks), 0);
    // Without a path there is no file to keep a state for. Saving and restoring both count that as
    // success and ask nothing.
    packet->m_path.clear();
    EXPECT_EQ(SaveReadingState(*packet, m_bookmarks), 0);
    EXPECT_EQ(RestoreReadingState(*packet, kBookmarks), 0);
    EXPECT_THAT(m_boxes.Texts(), IsEmpty());
}

TEST_F(ReadingStateTest, StateTooLargeIsNotSavedAndTheEarlierOneGoes) {
    auto packet = FreshPacket();
    // A small state has to be stored first, or the empty value found below would not show that the
    // refused save removed it.
    ASSERT_EQ(SaveReadingState(*packet, m_bookmarks), 0);
    // 2,100 bookmarks of 8 bytes do not fit into 16,384 bytes.
    m_bookmarks.assign(2100, std::uint32_t(Main << 16));
    EXPECT_EQ(SaveReadingState(*packet, m_bookmarks), StateTooLarge);
    std::vector<char> value;
    // Reading where nothing is stored succeeds with an empty value, so absence is told by the
    // value and not by the result.
    ASSERT_EQ(ReadStateValue(m_packetFile, value), 0);
    EXPECT_THAT(value, IsEmpty());
    ASSERT_THAT(m_boxes.Texts(), ElementsAre(Text::ReadingStateTooLarge));
    EXPECT_EQ(m_boxes.Requests()[0].text,
              "The bookmark set for this mail packet could not be saved: with 5 messages and "
              "2100 bookmarks it is larger than the 16384 bytes ZOR Mail/2 can keep.\r\rThe "
              "next time you open this mail packet, your current reading position cannot be "
              "restored.\r");
}

// Some 32,000 messages and more need a bitmap larger than one ext4 attribute holds.
TEST_F(ReadingStateTest, BigPacketStateIsSavedWhereTheFileSystemHasRoom) {
    // The bitmap alone takes 40,000 / 8 + 1 = 5,001 bytes, more than a 4,096-byte block.
    constexpr int count = 40000;
    // The packet is built twice through this lambda, because the state must be restored into one
    // without any read marks.
    const auto bigPacket = [&] {
        std::vector<TestMessage> messages = NumberedMessages(count);
        auto packet = BuildPacket({{10, "Main", std::move(messages)}});
        packet->m_path = m_packetFile;
        packet->m_stamp = QueryPacketStamp(m_packetFile);
        return packet;
    };
    auto packet = bigPacket();
    // The first and last messages and one near the 32,000 mark, so a bitmap cut short on its way
    // would lose at least one of them.
    for (const int position : {0, 31999, count - 1}) {
        ASSERT_EQ(MarkRead(*packet, Main, position, 1), 0);
    }
    ASSERT_EQ(SaveReadingState(*packet, m_bookmarks), 0);
    EXPECT_THAT(m_boxes.Texts(), IsEmpty());
    // Which store takes the value depends on the file system below the temporary folder, so either
    // one is accepted.
    if (fs::exists(StateSidePath(m_packetFile))) {
        char byte;
        EXPECT_LT(::getxattr(m_packetFile.c_str(), "user.ZOR", &byte, 1), 0) << "no stale one";
    }

    auto reopened = bigPacket();
    ASSERT_EQ(RestoreReadingState(*reopened, kBookmarks), 0);
    EXPECT_EQ(Marks(*reopened), Marks(*packet));
    EXPECT_EQ(reopened->m_conferences[Main].m_readCount, packet->m_conferences[Main].m_readCount);
}

// Whatever the reason the attribute is refused, the side file takes the state, and the
// attribute left from an earlier save never wins over it.
TEST_F(ReadingStateTest, RefusedAttributeFallsBackToTheSideFileWhichWins) {
    // Static storage lets the lambda below read it without a capture, and a lambda without
    // captures can be used as a plain function.
    static int refusal = 0;
    for (const int error : {ENOSPC, E2BIG, EPERM, ENOTSUP}) {
        SCOPED_TRACE(std::strerror(error));
        SetStateAttributeWriterForTest(nullptr);
        auto packet = FreshPacket();
        SaveAt(*packet, Other);
        // 64 bytes are enough for the state of five messages. A longer value would make getxattr
        // fail, which the check on `size` catches.
        std::vector<char> earlier(64);
        const ssize_t size =
            ::getxattr(m_packetFile.c_str(), "user.ZOR", earlier.data(), earlier.size());
        ASSERT_GT(size, 0);

        refusal = error;
        SetStateAttributeWriterForTest(
            [](const std::string&, std::span<const char>) { return refusal; });
        // Main goes to the side file while the copy in `earlier` still says Other, so the
        // conference restored tells which store was read.
        SaveAt(*packet, Main);
        EXPECT_TRUE(fs::exists(StateSidePath(m_packetFile)));
        // As if the attribute could not be removed either.
        ASSERT_EQ(::setxattr(m_packetFile.c_str(), "user.ZOR", earlier.data(), size_t(size), 0), 0);
        // Both stores hold a state with the right stamp at this point: Other in the attribute,
        // Main in the side file. Main coming back shows that the side file is preferred.
        EXPECT_EQ(RestoredConference(), Main);

        // Once the attribute takes the state again, the side file goes.
        SetStateAttributeWriterForTest(nullptr);
        // Because the side file is preferred, a successful attribute write has to remove it;
        // otherwise the next restore would bring back the older Main.
        SaveAt(*packet, Other);
        EXPECT_FALSE(fs::exists(StateSidePath(m_packetFile)));
        EXPECT_EQ(RestoredConference(), Other);
    }
    EXPECT_EQ(Slurp(m_packetFile), "packet");
    EXPECT_THAT(m_boxes.Texts(), testing::Each(Text::RestoreReadingPosition));
}

TEST_F(ReadingStateTest, StateThatNoStoreTakesIsTold) {
    const std::string side = StateSidePath(m_packetFile);
    // A directory in the side file's place can be neither replaced nor removed.
    fs::create_directories(fs::path(side) / "held");
    auto packet = FreshPacket();
    const std::string expected =
        "The bookmark set for this mail packet could not be saved: the file '" + side +
        "' cannot be written or removed (" + std::strerror(EISDIR) +
        ").\r\rZOR Mail/2 keeps the bookmark set in that file when the mail packet file '" +
        m_packetFile +
        "' cannot hold it.  The next time you open this mail packet, your current reading "
        "position cannot be restored.\r";
    // The attribute taken, but the side file would win over it.
    EXPECT_EQ(SaveReadingState(*packet, m_bookmarks), -1);
    // The attribute refused, and the side file cannot be written.
    SetStateAttributeWriterForTest(RefuseWithNoSpace);
    EXPECT_EQ(SaveReadingState(*packet, m_bookmarks), -1);
    ASSERT_THAT(m_boxes.Texts(),
                ElementsAre(Text::ReadingStateWriteFailed, Text::ReadingStateWriteFailed));
    EXPECT_EQ(m_boxes.Requests()[0].text, expected);
    EXPECT_EQ(m_boxes.Requests()[0].style, unsigned(MB_OK | MB_WARNING));
}

// Boards send every packet as BBSID.QWK: what was saved for the last one is not the next
// one's, whether the new file was written over the old one (keeping its attribute) or put
// in its place (keeping the side file).
TEST_F(ReadingStateTest, StateOfAnEarlierPacketOfTheSameNameIsIgnored) {
    // `inSideFile` picks the store that holds the old state, by refusing the attribute or not.
    // `otherMessages` is the size of conference 11 in the packet opened afterwards.
    struct Case {
        const char* what;
        bool inSideFile;
        std::function<void(const std::string&)> replace;
        int otherMessages = 2;
    };
    const Case cases[] = {
        {"written over in place", false,
         [](const std::string& path) {
             // Truncating in place keeps the same file and with it the attribute, while the size
             // grows from 6 to 12 bytes.
             std::ofstream(path, std::ios::binary | std::ios::trunc) << "newer packet";
         }},
        {"renamed into place", true,
         [](const std::string& path) {
             std::ofstream(path + ".part") << "newer packet";
             fs::rename(path + ".part", path);
         }},
        {"same size, written later", false,
         [](const std::string& path) { SetModified(path, kWritten + 3600); }},
        {"same file, other message count", true, [](const std::string&) {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the original contents and time, since the case before may have
        // replaced the file.
        std::ofstream(m_packetFile, std::ios::trunc) << "packet";
        SetModified(m_packetFile, kWritten);
        SetStateAttributeWriterForTest(c.inSideFile ? RefuseWithNoSpace : nullptr);
        auto packet = FreshPacket();
        ASSERT_EQ(MarkRead(*packet, Main, 0, 1), 0);
        SaveAt(*packet, Other);
        ASSERT_EQ(fs::exists(StateSidePath(m_packetFile)), c.inSideFile);

        c.replace(m_packetFile);
        auto next = FreshPacket(false, c.otherMessages);
        EXPECT_EQ(RestoreReadingState(*next, kBookmarks), 0);
        // Neither the position nor the read mark comes back, and at the end no question has been
        // recorded: a state of another packet is dropped before the user hears of it.
        EXPECT_EQ(next->m_currentConference, -1);
        EXPECT_EQ(next->m_conferences[Main].m_readCount, 0);
        // Both stores are emptied because the next case uses the same file name.
        fs::remove(StateSidePath(m_packetFile));
        ::removexattr(m_packetFile.c_str(), "user.ZOR");
    }
    EXPECT_THAT(m_boxes.Texts(), IsEmpty());
}

TEST_F(ReadingStateTest, PacketFileReplacedWhileReadGetsNoState) {
    auto packet = FreshPacket();
    ASSERT_EQ(SelectConference(*packet, Other), 0);
    std::ofstream(m_packetFile + ".part") << "newer packet";
    fs::rename(m_packetFile + ".part", m_packetFile);
    // The packet still carries the stamp of the file it was loaded from. Saving would hand this
    // reader's place to a different packet, so the save is turned down without a box.
    EXPECT_EQ(SaveReadingState(*packet, m_bookmarks), StateOtherPacket);
    fs::remove(m_packetFile);
    // A packet file that has gone gives the same result as one that was replaced.
    EXPECT_EQ(SaveReadingState(*packet, m_bookmarks), StateOtherPacket);
    EXPECT_FALSE(fs::exists(StateSidePath(m_packetFile)));
    EXPECT_THAT(m_boxes.Texts(), IsEmpty());
}

// The value as the version before identity records saved it.
std::vector<char> WithoutIdentity(const std::vector<char>& value, std::size_t bitmapLength) {
    // The value starts with a two-byte length, followed by the head, the bitmap and then the three
    // identity records. That order is what makes `at` the place to cut.
    const std::size_t at = 2 + StateHeadSize + bitmapLength;
    const std::size_t identity = 3 * StateRecordSize;
    // The size is checked before the erase, whose iterators would otherwise run past the end. The
    // value is returned unchanged so that the caller has something to go on with.
    if (value.size() < at + identity) {
        ADD_FAILURE() << "no identity records in a value of " << value.size() << " bytes";
        return value;
    }
    std::vector<char> old(value);
    old.erase(old.begin() + std::ptrdiff_t(at), old.begin() + std::ptrdiff_t(at + identity));
    // The length counts the whole value, its own two bytes included, and is stored low byte first:
    // 300 becomes 0x2C, 0x01. It must be rewritten after the cut, or the value would claim more
    // bytes than it has.
    old[0] = char((old.size()) & 0xFF);
    old[1] = char(old.size() >> 8);
    return old;
}

TEST_F(ReadingStateTest, StateWithoutIdentityIsKeptWhenItsBitmapFitsThePacket) {
    auto packet = FreshPacket();
    ASSERT_EQ(SelectConference(*packet, Other), 0);
    std::vector<char> value;
    ASSERT_EQ(EncodeReadingState(*packet, {}, value), 0);
    ReadingState state;
    ASSERT_EQ(DecodeReadingState(value, state), 0);
    EXPECT_TRUE(state.m_identity.has_value());
    ASSERT_EQ(WriteStateValue(m_packetFile, WithoutIdentity(value, 1)), 0);
    // The same object is decoded into a second time, so decoding has to clear the identity left
    // from the first value.
    ASSERT_EQ(DecodeReadingState(WithoutIdentity(value, 1), state), 0);
    EXPECT_FALSE(state.m_identity.has_value());

    // 5 and 7 messages give a bitmap of one byte; 8 or more messages do not.
    for (const auto& [otherMessages, restored] : {std::pair{2, Other}, {4, Other}, {5, -1}}) {
        auto reopened = FreshPacket(false, otherMessages);
        EXPECT_EQ(RestoreReadingState(*reopened, kBookmarks), 0);
        EXPECT_EQ(reopened->m_currentConference, restored) << otherMessages;
    }
    // The third packet, with 3 + 5 = 8 messages, adds no question: without an identity the bitmap
    // length decides, and it is compared before the user is asked.
    EXPECT_THAT(m_boxes.Texts(),
                ElementsAre(Text::RestoreReadingPosition, Text::RestoreReadingPosition));
}

TEST_F(ReadingStateTest, BitsBeyondThePacketsMessagesAreIgnored) {
    ReadingState state;
    // 40 bytes hold 320 bits for a packet of five messages. The state is applied directly, without
    // a stored value, so the surplus bits have to be dropped by ApplyReadingState itself.
    state.m_bitmap.assign(40, std::uint8_t{0xFF});
    auto packet = FreshPacket();
    ApplyReadingState(*packet, state);
    EXPECT_THAT(Marks(*packet), testing::Each(true));
}

TEST_F(ReadingStateTest, OversizedStoredValueIsRefusedAsDamaged) {
    // Written straight to the side file, past the size check that a save makes. The user is first
    // asked as usual and learns of the damage only after the Yes.
    std::ofstream(StateSidePath(m_packetFile), std::ios::binary)
        << std::string(MaxStateData + 3, '\x02');
    auto packet = FreshPacket();
    EXPECT_EQ(RestoreReadingState(*packet, kBookmarks), StateDamaged);
    EXPECT_THAT(m_boxes.Texts(),
                ElementsAre(Text::RestoreReadingPosition, Text::BookmarksOutOfDate));
}

// Each stored value of the folder restored onto a fresh packet, from the side file.
struct BrokenState {
    const char* file;
    int result;
    int conference; // the packet's current conference and position afterwards
    std::int32_t position;
    int marked;                // messages marked read
    std::int32_t mainPosition; // conference 10's remembered position
    bool offered = true;       // Text::RestoreReadingPosition asked
};

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second testing::Test.
class BrokenStateTest : public ReadingStateTest, public testing::WithParamInterface<BrokenState> {};

TEST_P(BrokenStateTest, IsRefusedOrClampedNeverReadPastItsEnd) {
    const BrokenState& expected = GetParam();
    // The packet file has no attribute in these tests, so the value in the side file is the one
    // restored.
    fs::copy_file(kBrokenStates / (std::string(expected.file) + ".zor"),
                  StateSidePath(m_packetFile));
    auto packet = FreshPacket();
    EXPECT_EQ(RestoreReadingState(*packet, kBookmarks), expected.result);
    EXPECT_EQ(packet->m_currentConference, expected.conference);
    EXPECT_EQ(packet->m_currentPosition, expected.position);
    const std::vector<bool> marks = Marks(*packet);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), true), expected.marked);
    EXPECT_EQ(packet->m_conferences[Main].m_currentPosition, expected.mainPosition);
    // There are three outcomes: not offered at all, offered and used, or offered and then refused
    // with a second box. The number of boxes tells them apart where the packet ends up the same.
    if (!expected.offered) {
        EXPECT_THAT(m_boxes.Texts(), IsEmpty()) << "another packet's";
    } else if (expected.result == 0) {
        EXPECT_THAT(m_boxes.Texts(), ElementsAre(Text::RestoreReadingPosition));
    } else {
        EXPECT_THAT(m_boxes.Texts(),
                    ElementsAre(Text::RestoreReadingPosition, Text::BookmarksOutOfDate))
            << "out of date or corrupt";
    }
    EXPECT_THAT(PostedBookmarks(), IsEmpty());
}

// The row -1, -1, 0, -1 describes an untouched fresh packet. A result of 0 beside it means that
// the unusable parts were skipped without an error. Main with position -1 means that the
// conference was usable but the position in it was not. The case saved for 312 to 319 messages has
// a bitmap of 312 / 8 + 1 = 40 bytes, against one byte for the packet here, and so it is not
// offered.
INSTANTIATE_TEST_SUITE_P(
    Folder, BrokenStateTest,
    testing::Values(BrokenState{"length-overruns", StateDamaged, -1, -1, 0, -1},
                    BrokenState{"length-below-two", StateDamaged, -1, -1, 0, -1},
                    BrokenState{"no-data", StateDamaged, -1, -1, 0, -1},
                    BrokenState{"head-cut-short", StateDamaged, -1, -1, 0, -1},
                    BrokenState{"bitmap-overruns", StateDamaged, -1, -1, 0, -1},
                    BrokenState{"other-version", StateOtherVersion, -1, -1, 0, -1},
                    BrokenState{"position-out-of-range", 0, Main, -1, 0, -1},
                    BrokenState{"conference-out-of-range", 0, -1, -1, 0, -1},
                    BrokenState{"conference-without-messages", 0, -1, -1, 0, -1},
                    BrokenState{"record-position-out-of-range", 0, Main, 0, 0, -1},
                    // Saved without identity for a packet of 312 to 319 messages.
                    BrokenState{"bitmap-longer-than-messages", 0, -1, -1, 0, -1, false},
                    BrokenState{"unknown-record-and-cut-record", 0, Main, 1, 0, -1}),
    [](const testing::TestParamInfo<BrokenState>& info) {
        // Names of parameterised tests may hold letters, digits and underscores, so the hyphens of
        // the file names have to go.
        std::string name = info.param.file;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
