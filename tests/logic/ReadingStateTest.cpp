#include "packet/ReadingState.h"

#include "core/Settings.h"
#include "core/UserMessages.h"
#include "platform/RecordingMessages.h"
#include "support/MessageRecorder.h"
#include "support/PacketBuilder.h"
#include "support/TempHome.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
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

const WindowHandle kBookmarks = RecordingMessages::FakeWindow(1);
constexpr int Main = FirstPacketConference, Other = FirstPacketConference + 1;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The read mark of every message in file order.
std::vector<bool> Marks(const Packet& packet) {
    std::vector<bool> marks;
    for (std::size_t block = 1; block < packet.m_headerBlocks.size(); ++block) {
        marks.push_back(
            reinterpret_cast<const MessageHeader*>(packet.m_messages.data() + block * BlockSize)
                ->IsMarkedRead());
    }
    return marks;
}

// A packet file of five messages on disk (conference 10 with three, 11 with two); its
// bookmark list answers from `m_bookmarks`, and what is posted to it is recorded.
class ReadingStateTest : public testing::Test {
protected:
    void SetUp() override {
        OpenSettings(m_home.Dir() + "ZORMAIL.INI");
        m_packetFile = m_home.Dir() + "TEST.QWK";
        std::ofstream(m_packetFile) << "packet";
        m_messages.SetResponder([this](const RecordedMessage& message) -> MsgParam {
            if (message.msg == UM_QUERYBOOKMARKCOUNT) {
                return MsgParam(m_bookmarks.size());
            }
            if (message.msg == UM_QUERYBOOKMARK) {
                return MsgParam(m_bookmarks.at(std::size_t(message.mp1)));
            }
            return 0;
        });
    }
    void TearDown() override { CloseSettings(); }

    std::unique_ptr<Packet> FreshPacket(bool resumed = false) const {
        auto packet =
            BuildPacket({{10, "Main", NumberedMessages(3)}, {11, "Other", NumberedMessages(2)}});
        packet->m_path = m_packetFile;
        packet->m_resumed = resumed;
        return packet;
    }

    std::vector<std::uint32_t> PostedBookmarks() const {
        std::vector<std::uint32_t> posted;
        for (const RecordedMessage& message : m_messages.Messages()) {
            if (message.posted && message.msg == UM_ADDBOOKMARK && message.window == kBookmarks) {
                posted.push_back(std::uint32_t(message.mp1));
            }
        }
        return posted;
    }

    TempHome m_home;
    MessageRecorder m_boxes{MBID_YES};
    RecordingMessages m_messages;
    std::string m_packetFile;
    std::vector<std::uint32_t> m_bookmarks;
};

TEST_F(ReadingStateTest, BitmapHasOneByteForEveryEightMessagesPlusOne) {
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
    ASSERT_EQ(MarkRead(*packet, -1, -1, 1), 0);
    ASSERT_EQ(SelectConference(*packet, Main), 0);
    ASSERT_EQ(SelectMessage(*packet, 0), 0);
    ASSERT_EQ(MarkRead(*packet, -1, -1, 1), 0);
    ASSERT_EQ(SelectMessage(*packet, 2), 0);
    m_bookmarks = {std::uint32_t(Other << 16 | 1), std::uint32_t(Main << 16 | 2)};
    ASSERT_EQ(SaveReadingState(*packet, kBookmarks), 0);
    const std::string stored = Slurp(m_packetFile);
    EXPECT_EQ(stored, "packet") << "the state goes beside the contents";
    EXPECT_FALSE(fs::exists(StateSidePath(m_packetFile)));

    auto reopened = FreshPacket();
    ASSERT_EQ(RestoreReadingState(*reopened, kBookmarks), 0);
    EXPECT_THAT(m_boxes.Numbers(), ElementsAre(30));
    EXPECT_EQ(Marks(*reopened), Marks(*packet));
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
    ASSERT_EQ(SaveReadingState(*packet, kBookmarks), 0);

    m_boxes.SetAnswer(MBID_NO);
    auto declined = FreshPacket();
    ASSERT_EQ(RestoreReadingState(*declined, kBookmarks), 0);
    EXPECT_EQ(declined->m_currentConference, -1);

    auto resumed = FreshPacket(true);
    ASSERT_EQ(RestoreReadingState(*resumed, kBookmarks), 0);
    EXPECT_EQ(resumed->m_currentConference, Other);
    EXPECT_THAT(m_boxes.Numbers(), ElementsAre(30));
}

TEST_F(ReadingStateTest, SwitchedOffSavesNothingButAnEarlierStateIsStillOffered) {
    auto packet = FreshPacket();
    ASSERT_EQ(SelectConference(*packet, Other), 0);
    ASSERT_EQ(SaveReadingState(*packet, kBookmarks), 0);
    WriteIntOption("Toggles", Toggle::Fallbacks & ~Toggle::SaveBookmarks);
    ASSERT_EQ(SelectConference(*packet, Main), 0);
    ASSERT_EQ(SaveReadingState(*packet, kBookmarks), 0);

    auto reopened = FreshPacket();
    ASSERT_EQ(RestoreReadingState(*reopened, kBookmarks), 0);
    EXPECT_EQ(reopened->m_currentConference, Other);
}

TEST_F(ReadingStateTest, PacketWithoutStateOrPathIsLeftAlone) {
    auto packet = FreshPacket();
    EXPECT_EQ(RestoreReadingState(*packet, kBookmarks), 0);
    packet->m_path.clear();
    EXPECT_EQ(SaveReadingState(*packet, kBookmarks), 0);
    EXPECT_EQ(RestoreReadingState(*packet, kBookmarks), 0);
    EXPECT_THAT(m_boxes.Numbers(), IsEmpty());
}

TEST_F(ReadingStateTest, StateTooLargeIsNotSavedAndTheEarlierOneGoes) {
    auto packet = FreshPacket();
    ASSERT_EQ(SaveReadingState(*packet, kBookmarks), 0);
    // 2,100 bookmarks of 8 bytes do not fit into 16,384 bytes.
    m_bookmarks.assign(2100, std::uint32_t(Main << 16));
    EXPECT_EQ(SaveReadingState(*packet, kBookmarks), StateTooLarge);
    std::vector<char> value;
    ASSERT_EQ(ReadStateValue(m_packetFile, value), 0);
    EXPECT_THAT(value, IsEmpty());
}

TEST_F(ReadingStateTest, OversizedStoredValueIsRefusedAsDamaged) {
    std::ofstream(StateSidePath(m_packetFile), std::ios::binary)
        << std::string(MaxStateData + 3, '\x02');
    auto packet = FreshPacket();
    EXPECT_EQ(RestoreReadingState(*packet, kBookmarks), StateDamaged);
    EXPECT_THAT(m_boxes.Numbers(), ElementsAre(30, 31));
}

// Each stored value of the folder restored onto a fresh packet, from the side file.
struct BrokenState {
    const char* file;
    int result;
    int conference; // the packet's current conference and position afterwards
    std::int32_t position;
    int marked;                // messages marked read
    std::int32_t mainPosition; // conference 10's remembered position
};

class BrokenStateTest : public ReadingStateTest, public testing::WithParamInterface<BrokenState> {};

TEST_P(BrokenStateTest, IsRefusedOrClampedNeverReadPastItsEnd) {
    const BrokenState& expected = GetParam();
    fs::copy_file(kBrokenStates / (std::string(expected.file) + ".zor"),
                  StateSidePath(m_packetFile));
    auto packet = FreshPacket();
    EXPECT_EQ(RestoreReadingState(*packet, kBookmarks), expected.result);
    EXPECT_EQ(packet->m_currentConference, expected.conference);
    EXPECT_EQ(packet->m_currentPosition, expected.position);
    const std::vector<bool> marks = Marks(*packet);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), true), expected.marked);
    EXPECT_EQ(packet->m_conferences[Main].m_currentPosition, expected.mainPosition);
    if (expected.result == 0) {
        EXPECT_THAT(m_boxes.Numbers(), ElementsAre(30));
    } else {
        EXPECT_THAT(m_boxes.Numbers(), ElementsAre(30, 31)) << "out of date or corrupt";
    }
    EXPECT_THAT(PostedBookmarks(), IsEmpty());
}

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
                    BrokenState{"bitmap-longer-than-messages", 0, Main, 0, 5, -1},
                    BrokenState{"unknown-record-and-cut-record", 0, Main, 1, 0, -1}),
    [](const testing::TestParamInfo<BrokenState>& info) {
        std::string name = info.param.file;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
