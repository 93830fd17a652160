/*
 * Opens small QWK packets and checks what the packet reader makes of them, from a few hand-built
 * blocks to sample folders and deliberately broken ones. A PacketHome gives each test a temporary
 * program directory, files are put into its work directory, and an open with an empty path resumes
 * them without unpacking. The tests then read the resulting Packet through the free functions or
 * straight from its fields. Failures are judged by the return code, a null packet and the message
 * boxes recorded by the PacketHome. The prestart tests instead open packet files by path and count
 * the runs of a scripted unzipper.
 */
#include "packet/Packet.h"

#include "PacketTestSupport.h"
#include "core/RawSettings.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace zor;
using namespace zor::test;

namespace {

// Each folder below this one holds the files of a packet that is already unpacked, ready for
// CopyFrom to place in the work directory.
const std::string kSamples = std::string(ZOR_TEST_DATA) + "/samples/";

// Conference 0 "Main" holds messages 1 and 2; conference 7 "Seven" holds message 3, which
// is also to the user and so in "Personal".
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home.Put("CONTROL.DAT", ControlText({{0, "Main"}, {7, "Seven"}, {9, "Empty"}}));
        // Block 0 is the first block, message 1 takes block 1, message 2 takes block 2 with its
        // text in block 3, and message 3 takes block 4. Tests that check sizes or overwrite index
        // entries depend on this layout.
        m_home.Put(
            "MESSAGES.DAT",
            FirstBlock() + RawHeader({.number = "1", .blocks = "1"}) +
                RawHeader({.number = "2", .blocks = "2"}) + TextBlock() +
                RawHeader({.number = "3", .to = "Demo User", .blocks = "1", .conference = 7}));
        ASSERT_EQ(m_home.Open(m_packet), 0);
    }
    // Uses EXPECT because the fatal ASSERT macros only work in functions returning void. If the
    // call fails without setting the text, the null pointer reaches EXPECT_STREQ, which reports it
    // as a mismatch.
    const char* Percent(int conference) {
        const char* text = nullptr;
        EXPECT_EQ(GetReadPercentText(*m_packet, conference, text), 0);
        return text;
    }

    PacketHome m_home;
    // Declared after m_home so that it is destroyed first, while the settings and the work
    // directory still exist.
    std::unique_ptr<Packet> m_packet;
};

// Positions in m_conferences, not the numbers from CONTROL.DAT: conference 0 is at 2, conference 7
// at 3 and conference 9 at 4. The two entries before them do not come from the packet's list;
// PersonalConference is such an entry.
constexpr int Main = 2, Seven = 3, Empty = 4;

TEST_F(ModelTest, ResumeTakesPathAndTypesFromLastPacketSettings) {
    WriteIntOption("Last-Pkt-Type", 2);
    WriteIntOption("Last-Rep-Type", 1);
    // The path is only remembered: the mail itself still comes from the files SetUp put into the
    // work directory. The two types must be written before this call, since the open reads them
    // from the settings.
    ASSERT_EQ(m_home.Open(m_packet, "/home/me/BBS.QWK"), 0);
    EXPECT_EQ(m_packet->m_path, "/home/me/BBS.QWK");
    EXPECT_EQ(m_packet->m_packetType, 2);
    EXPECT_EQ(m_packet->m_replyType, 1);
    EXPECT_TRUE(m_packet->m_resumed);
    // A resumed packet starts with no conference selected, which -1 stands for.
    EXPECT_EQ(m_packet->m_currentConference, -1);
    EXPECT_EQ(QueryStringOption("Last-Pkt", "", 260), "/home/me/BBS.QWK");
    PacketSummary summary;
    ASSERT_EQ(GetPacketSummary(*m_packet, summary), 0);
    // Five blocks of 128 bytes, 640 in all: the first block, three headers and one text block. The
    // conference count of 5 likewise includes the two entries that precede the three from
    // CONTROL.DAT.
    EXPECT_EQ(summary.m_dataSize, 5 * 128);
    EXPECT_EQ(summary.m_conferenceCount, 5);
    EXPECT_EQ(summary.m_messageCount, 3);
    EXPECT_TRUE(m_home.Messages().empty());
}

TEST_F(ModelTest, SelectConferenceRefusesEmptyOrUnknownConference) {
    ASSERT_EQ(SelectConference(*m_packet, Main), 0);
    // Conference 9 is listed in CONTROL.DAT but has no message, so it is refused just like a
    // position outside the list.
    EXPECT_EQ(SelectConference(*m_packet, Empty), -1);
    EXPECT_EQ(SelectConference(*m_packet, 99), -1);
    EXPECT_EQ(SelectConference(*m_packet, -2), -1);
    int current = -1;
    GetCurrentConference(*m_packet, current);
    // A refused selection leaves the earlier one in place. The position is still -1 because
    // selecting a conference for the first time selects no message in it.
    EXPECT_EQ(current, Main);
    std::int32_t position = 0;
    GetCurrentPosition(*m_packet, position);
    EXPECT_EQ(position, -1);
}

TEST_F(ModelTest, SelectConferenceReturnsToTheRememberedPosition) {
    ASSERT_EQ(SelectConference(*m_packet, Main), 0);
    // Positions count from 0, so position 1 is the message numbered "2". Going to Seven and back
    // must restore this position without another SelectMessage, while position 2 is already past
    // the end of Main's two messages.
    ASSERT_EQ(SelectMessage(*m_packet, 1), 0);
    ASSERT_EQ(SelectConference(*m_packet, Seven), 0);
    ASSERT_EQ(SelectConference(*m_packet, Main), 0);
    const MessageHeader* header = nullptr;
    ASSERT_EQ(GetCurrentHeader(*m_packet, header), 0);
    EXPECT_STREQ(header->m_number, "2");
    EXPECT_EQ(SelectMessage(*m_packet, 2), -1);
}

TEST_F(ModelTest, PersonalReadCountsBothConferencesUntilMarked) {
    ASSERT_EQ(SelectConference(*m_packet, PersonalConference), 0);
    // Message 3 is addressed to "Demo User" and CONTROL.DAT names "DEMO USER", so the match for
    // Personal ignores case. One selection counts for both Personal and Seven, and as each holds a
    // single message, both go to 1 of 1, or 100%.
    ASSERT_EQ(SelectMessage(*m_packet, 0), 0);
    EXPECT_STREQ(Percent(PersonalConference), "100%");
    EXPECT_STREQ(Percent(Seven), "100%");
    // The two -1 arguments stand for the current conference and the current message; IsRead takes
    // -1 for the current message in the same way.
    ASSERT_EQ(MarkRead(*m_packet, -1, -1, 1), 0);
    int read = 0;
    ASSERT_EQ(IsRead(*m_packet, -1, read), 0);
    EXPECT_EQ(read, 1);
    // Selecting a message that is already marked read must not count it again, so the count in
    // Seven stays at 1 instead of growing to 2.
    ASSERT_EQ(SelectMessage(*m_packet, 0), 0);
    EXPECT_EQ(m_packet->m_conferences[Seven].m_readCount, 1);
    ASSERT_EQ(MarkRead(*m_packet, -1, -1, 0), 0); // a zero flag never clears
    ASSERT_EQ(IsRead(*m_packet, 0, read), 0);
    EXPECT_EQ(read, 1);
}

TEST(ReadPercentTest, FormatsShareOfReadMessages) {
    // The share is rounded to the nearest whole number: 1 of 3 is 33.3 and gives 33%, 2 of 3 is
    // 66.7 and gives 67%. An empty conference gives "N/A" instead of dividing by zero, and a count
    // above the total, such as 5 of 2, is capped at 100%.
    EXPECT_EQ(FormatReadPercent(1, 3), "33%");
    EXPECT_EQ(FormatReadPercent(2, 3), "67%");
    EXPECT_EQ(FormatReadPercent(0, 0), "N/A");
    EXPECT_EQ(FormatReadPercent(5, 2), "100%");
    EXPECT_EQ(FormatReadPercent(0, 4), "0%");
}

TEST_F(ModelTest, CurrentConferenceNameFollowsTheMessage) {
    const char* name = nullptr;
    GetCurrentConferenceName(*m_packet, name);
    EXPECT_STREQ(name, "(Unknown)");
    // Personal gathers mail from several conferences, so it has no name to give until a message is
    // selected; then the name is that of the conference the message belongs to. An ordinary
    // conference gives its own name at once, as Main does below.
    ASSERT_EQ(SelectConference(*m_packet, PersonalConference), 0);
    GetCurrentConferenceName(*m_packet, name);
    EXPECT_STREQ(name, "(Unknown)");
    ASSERT_EQ(SelectMessage(*m_packet, 0), 0);
    GetCurrentConferenceName(*m_packet, name);
    EXPECT_STREQ(name, "Seven");
    ASSERT_EQ(SelectConference(*m_packet, Main), 0);
    GetCurrentConferenceName(*m_packet, name);
    EXPECT_STREQ(name, "Main");
}

TEST_F(ModelTest, AddAndDropRequestsReplaceEachOther) {
    ASSERT_EQ(RequestAdd(*m_packet, Seven), 0);
    // The whole flag value is compared, not a single bit, so a request that left the opposite one
    // set would fail here.
    EXPECT_EQ(m_packet->m_conferences[Seven].m_flags, Conference::AddRequested);
    ASSERT_EQ(RequestDrop(*m_packet, Seven), 0);
    EXPECT_EQ(m_packet->m_conferences[Seven].m_flags, Conference::DropRequested);
    EXPECT_TRUE(m_packet->m_membershipChanged);
    EXPECT_EQ(RequestAdd(*m_packet, 42), -1);
    // Closing also resets the caller's pointer, so the packet must not be used after this call.
    EXPECT_EQ(ClosePacket(m_packet), 0);
    EXPECT_EQ(m_packet, nullptr);
}

TEST_F(ModelTest, GetHeaderRefusesEntriesThatAreNoHeader) {
    auto& index = m_packet->m_conferences[Main].m_index;
    // Entries are block numbers. Block 0 is the first block, 3 is the text of message 2, 5 lies
    // just past the last block, and 1 << 30 times 128 bytes is 2 to the power of 37, too large for
    // 32-bit arithmetic. A negative entry follows, and only the last one, block 2, is a real
    // header.
    index = {0, 3, 5, 1 << 30, -7, 2};
    for (std::int32_t position = 0; position < 5; ++position) {
        const MessageHeader* header = nullptr;
        EXPECT_EQ(GetHeader(*m_packet, Main, position, header), -1) << position;
    }
    const MessageHeader* header = nullptr;
    EXPECT_EQ(GetHeader(*m_packet, Main, 5, header), 0);
    // The index has six entries, so position 6 is refused for lying outside the index, not for
    // what an entry holds.
    EXPECT_EQ(GetHeader(*m_packet, Main, 6, header), -1);
    // Selecting a bad entry is allowed but counts nothing and marks nothing.
    ASSERT_EQ(SelectConference(*m_packet, Main), 0);
    // Position 3 holds the 1 << 30 entry.
    ASSERT_EQ(SelectMessage(*m_packet, 3), 0);
    EXPECT_EQ(m_packet->m_conferences[Main].m_readCount, 0);
    EXPECT_EQ(MarkRead(*m_packet, -1, -1, 1), -1);
}

TEST(OpenPacketTest, ControlFileFailuresShowTheirMessage) {
    // The second text stops after four lines, before the line that would carry the BBS id. Its
    // file is stored under a lower-case name, so the error also shows that the file was found
    // despite its case.
    const struct {
        std::string control; // empty: no file
        int code;
        Text message;
    } cases[] = {{"", -1, Text::ControlFileMissing},
                 {"BBS\nCity\nPhone\nSysop\n", -6, Text::ControlFileDamaged}};
    for (const auto& c : cases) {
        PacketHome home;
        if (!c.control.empty()) {
            home.Put("control.dat", c.control);
        }
        home.Put("MESSAGES.DAT", FirstBlock());
        std::unique_ptr<Packet> packet;
        EXPECT_EQ(home.Open(packet), c.code);
        EXPECT_EQ(packet, nullptr);
        ASSERT_EQ(home.Messages().size(), 1u);
        EXPECT_EQ(home.Messages()[0].id, c.message);
        EXPECT_EQ(home.Messages()[0].style, MB_OK | MB_WARNING);
        // Only the damaged file has its error code in the message text; a missing file is reported
        // without this check.
        if (c.code != -1) {
            EXPECT_NE(home.Messages()[0].text.find("(Error -6)"), std::string::npos);
        }
    }
}

TEST(OpenPacketTest, ReplyPacketIsNamedAsSuchWithItsBbs) {
    PacketHome home;
    std::unique_ptr<Packet> packet;
    EXPECT_EQ(OpenPacket(nullptr, std::string(ZOR_TEST_DATA) + "/replies/VISION3.REP", packet), -1);
    EXPECT_EQ(packet, nullptr);
    ASSERT_EQ(home.Messages().size(), 1u);
    EXPECT_EQ(home.Messages()[0].id, Text::PacketIsReplyPacket);
    EXPECT_NE(home.Messages()[0].text.find("This is a reply packet: it holds the replies "
                                           "(VISION3.MSG) to the QWK mail packet of the "
                                           "bulletin board with the BBS id 'VISION3'"),
              std::string::npos)
        << home.Messages()[0].text;
    // Left there, its replies would be taken for unsent ones at the next clean-up.
    EXPECT_FALSE(std::filesystem::exists(home.WorkDir() / "VISION3.MSG"));
}

TEST(OpenPacketTest, MissingMessagesFileShowsMessage69) {
    PacketHome home;
    // A valid CONTROL.DAT is needed here, otherwise the open would stop at that file and show its
    // message instead.
    home.Put("CONTROL.DAT", ControlText({{0, "Main"}}));
    std::unique_ptr<Packet> packet;
    EXPECT_EQ(home.Open(packet), -1);
    EXPECT_EQ(packet, nullptr);
    ASSERT_EQ(home.Messages().size(), 1u);
    EXPECT_EQ(home.Messages()[0].id, Text::MessagesFileMissing);
}

TEST(OpenPacketTest, UnpackFailureHandsOutNoPacket) {
    PacketHome home;
    std::unique_ptr<Packet> packet;
    // Only a nonzero code is expected, since which one is returned is not part of this test. The
    // PacketHome is needed all the same, as it opens the settings.
    EXPECT_NE(OpenPacket(nullptr, "/nonexistent/NONE.QWK", packet), 0);
    EXPECT_EQ(packet, nullptr);
}

// The packet named at start unpacks before its open; the unzipper leaves a line in RUNS at
// every run.
class PrestartedPacketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The packets are copied into the temporary program directory, so the opens work on copies
        // and leave the test data alone.
        m_demo = GetProgramDir() + "DEMO.QWK";
        m_vision3 = GetProgramDir() + "VISION3.QWK";
        std::filesystem::copy_file(ZOR_DEMO_PACKET, m_demo);
        std::filesystem::copy_file(ZOR_TEST_DATA "/packets/VISION3.QWK", m_vision3);
        // With exec the shell is replaced by the unzipper, so ending the started process ends the
        // unzipper itself and not just a shell around it.
        UseUnzipper("exec zorunzip -o -j \"$@\"");
    }
    // Drops an unpack that no open has claimed, so it cannot carry over into the next test. This
    // runs before m_home is destroyed, while the folder still exists.
    void TearDown() override { DiscardPrestartedPacket(); }

    // Writes a shell script that adds its line to RUNS first and then runs the given commands, so
    // a run that fails is counted too. The file must be made executable before the program can
    // start it, and calling this again replaces the script.
    void UseUnzipper(const std::string& rest) {
        const std::string path = GetProgramDir() + "unzipper";
        WriteFile(path, "#!/bin/sh\necho run >> '" + GetProgramDir() + "RUNS'\n" + rest + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        WriteStringOption("UnZipper", path);
    }
    // Without a RUNS file the loop reads nothing and the result is 0.
    int Runs() const {
        std::ifstream runs(GetProgramDir() + "RUNS");
        int count = 0;
        for (std::string line; std::getline(runs, line);) {
            ++count;
        }
        return count;
    }
    std::string OpenedBbs(const std::string& path) {
        std::unique_ptr<Packet> packet;
        return OpenPacket(nullptr, path, packet) == 0 ? packet->m_bbs.m_bbsId : "<none>";
    }

    PacketHome m_home;
    std::string m_demo;
    std::string m_vision3;
};

TEST_F(PrestartedPacketTest, ItsOpenTakesTheUnpackOverInsteadOfRunningItAgain) {
    PrestartPacket(m_demo);
    EXPECT_EQ(OpenedBbs(m_demo), "ZORDEMO");
    EXPECT_EQ(Runs(), 1);
    EXPECT_TRUE(m_home.Messages().empty());
    // Open later unpacks afresh, as always.
    EXPECT_EQ(OpenedBbs(m_demo), "ZORDEMO");
    EXPECT_EQ(Runs(), 2);
}

TEST_F(PrestartedPacketTest, AnyOtherFirstOpenEndsItUnused) {
    // A resumed session is such an open too. The unused unzipper may be ended before it has
    // left its line; the later open of the packet runs one of its own all the same.
    const auto resume = [this] {
        // Resumes whatever the last open left in the work directory, so the id it returns depends
        // on the steps before it.
        std::unique_ptr<Packet> packet;
        EXPECT_EQ(m_home.Open(packet), 0);
        return packet ? packet->m_bbs.m_bbsId : "<none>";
    };
    const struct {
        const char* what;
        std::function<std::string()> open;
        const char* bbs;
    } cases[] = {{"another packet", [this] { return OpenedBbs(m_vision3); }, "VISION3"},
                 {"a resumed session", resume, "VISION3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrestartPacket(m_demo);
        EXPECT_EQ(c.open(), c.bbs);
        // Counted only after the other open, because the discarded unzipper may or may not have
        // left a line. The comparison with runs + 1 then holds in both cases.
        const int runs = Runs();
        EXPECT_EQ(OpenedBbs(m_demo), "ZORDEMO");
        EXPECT_EQ(Runs(), runs + 1);
        EXPECT_EQ(OpenedBbs(m_vision3), "VISION3"); // left for the resume
    }
    EXPECT_TRUE(m_home.Messages().empty());
}

TEST_F(PrestartedPacketTest, ItsFailureIsReportedByTheOpen) {
    UseUnzipper("echo damaged >&2; exit 3");
    PrestartPacket(m_demo);
    // A prestart stays silent even when it fails; the message waits for the open that asks for
    // this packet.
    EXPECT_TRUE(m_home.Messages().empty());
    EXPECT_EQ(OpenedBbs(m_demo), "<none>");
    ASSERT_EQ(m_home.Messages().size(), 1u);
    EXPECT_EQ(m_home.Messages()[0].id, Text::ArchiverFailedSeeOutput);
    // The failed unpack is taken over as it is: the open does not start the unzipper a second
    // time.
    EXPECT_EQ(Runs(), 1);
}

// Lists the subjects by position. A refused entry still adds "<refused>", so the list stays as
// long as the message count and a bad entry shows up in a comparison instead of vanishing.
std::vector<std::string> Subjects(Packet& packet, int conference) {
    std::vector<std::string> subjects;
    std::int32_t count = 0;
    GetMessageCount(packet, conference, count);
    for (std::int32_t i = 0; i < count; ++i) {
        const MessageHeader* header = nullptr;
        subjects.push_back(GetHeader(std::as_const(packet), conference, i, header) == 0
                               ? header->m_subject
                               : "<refused>");
    }
    return subjects;
}

TEST(SamplePacketTest, Vision3LoadsConferencesAndPersonalMail) {
    PacketHome home;
    home.CopyFrom(kSamples + "VISION3");
    std::unique_ptr<Packet> packet;
    ASSERT_EQ(home.Open(packet), 0);
    // Two entries come before the packet's own, so its two conferences are at 2 and 3.
    ASSERT_EQ(packet->m_conferences.size(), 4u);
    EXPECT_EQ(packet->m_conferences[2].m_name, "Email");
    EXPECT_EQ(packet->m_conferences[3].m_name, "General");
    EXPECT_EQ(packet->m_bbs.m_bbsId, "VISION3");
    EXPECT_EQ(packet->m_bbs.m_userName, "testuser");
    EXPECT_EQ(packet->m_door.m_controlName, "VISION3");
    EXPECT_EQ(packet->m_door.m_controlFlags, DoorInfo::Add);
    EXPECT_EQ(packet->m_messageCount, 2);
    EXPECT_EQ(Subjects(*packet, 3).size(), 2u);
    EXPECT_EQ(Subjects(*packet, PersonalConference).size(), 1u);
    const MessageHeader* header = nullptr;
    ASSERT_EQ(GetHeader(std::as_const(*packet), 3, 0, header), 0);
    // The header carries the number the packet uses, here 1, while the same conference is found at
    // position 3 of m_conferences.
    EXPECT_EQ(header->ConferenceNumber(), 1);
}

TEST(SamplePacketTest, TestBbsKeepsSubjectCutTo25) {
    PacketHome home;
    home.CopyFrom(kSamples + "TESTBBS");
    std::unique_ptr<Packet> packet;
    ASSERT_EQ(home.Open(packet), 0);
    // The subject field of a header is 25 bytes wide, and this text fills it completely, so all 25
    // characters must survive without a terminator in the block.
    EXPECT_EQ(Subjects(*packet, 2), std::vector<std::string>{"This is a very long subje"});
    const MessageHeader* header = nullptr;
    ASSERT_EQ(GetHeader(std::as_const(*packet), 2, 0, header), 0);
    EXPECT_STREQ(header->m_from, "Felonius");
    EXPECT_STREQ(header->m_date, "07-01-26");
}

TEST(SamplePacketTest, PcboardLowerCaseFilesLoad) {
    PacketHome home;
    home.CopyFrom(kSamples + "PCBOARD15");
    std::unique_ptr<Packet> packet;
    ASSERT_EQ(home.Open(packet), 0);
    ASSERT_EQ(packet->m_conferences.size(), 3u);
    EXPECT_EQ(packet->m_conferences[2].m_name, "Main Board");
    EXPECT_EQ(packet->m_bbs.m_packetDate, "04-08-24");
    EXPECT_EQ(packet->m_bbs.m_goodbyeFile, "LOGOFF");
    EXPECT_EQ(packet->m_messageCount, 1);
    // Its status '%' is kept; the NDX entry still addresses the header.
    EXPECT_EQ(Subjects(*packet, 2), std::vector<std::string>{"test"});
}

// Their conference lists hold names only, and MULTICNF's 001.NDX names no header.
TEST(SamplePacketTest, NonConformingPacketsLoadWithEveryMessage) {
    using Conferences = std::vector<std::pair<int, std::string>>;
    using SubjectLists = std::vector<std::vector<std::string>>; // per packet conference
    const struct {
        const char* folder;
        Conferences conferences;
        SubjectLists subjects;
        std::string welcome;
    } cases[] = {
        {"DEMO1", {{0, "Main Board"}}, {{"TEST MESSAGE"}}, ""},
        {"MULTICNF",
         {{0, "Main Board"}, {1, "General Discussion"}},
         {{"Welcome"}, {"Hello", "Re: Hello"}},
         ""},
        {"ANSI_DEMO", {{0, "Main Board"}}, {{"ANSI in body"}}, "WELCOME.ANS"},
    };
    for (const auto& c : cases) {
        PacketHome home;
        home.CopyFrom(kSamples + c.folder);
        std::unique_ptr<Packet> packet;
        ASSERT_EQ(home.Open(packet), 0) << c.folder;
        EXPECT_TRUE(home.Messages().empty()) << c.folder;
        Conferences conferences;
        SubjectLists subjects;
        // Starts after the built-in entries, so Personal and its neighbour do not appear in the
        // comparison.
        for (std::size_t i = FirstPacketConference; i < packet->m_conferences.size(); ++i) {
            conferences.emplace_back(packet->m_conferences[i].m_number,
                                     packet->m_conferences[i].m_name);
            subjects.push_back(Subjects(*packet, int(i)));
        }
        EXPECT_EQ(conferences, c.conferences) << c.folder;
        EXPECT_EQ(subjects, c.subjects) << c.folder;
        EXPECT_EQ(packet->m_bbs.m_welcomeFile, c.welcome) << c.folder;
        // The repair shows no message box, as checked above; it is only recorded in
        // m_controlReport, from which this text is made.
        EXPECT_EQ(ControlRepairText(packet->m_controlReport),
                  "CONTROL.DAT was repaired: from line 12 the conferences are listed by name "
                  "only and are numbered from 0 in order.")
            << c.folder;
    }
}

} // namespace

namespace {

// One folder under "broken" and what its open must give. The rows are filled by position, so a new
// field belongs at the end or every row has to change. When the code is not 0 the test stops early
// and the counts and the damage are not looked at.
struct BrokenCase {
    const char* folder;
    int code;
    std::optional<Text> message; // shown message
    std::int32_t messages;       // headers found
    std::size_t usable;          // entries of the first packet conference that give a header
    std::size_t refused;         // entries of it that are refused
    MessagesDamage damage;       // what a cut-short MESSAGES.DAT lost
};
} // namespace

namespace zor {
// GoogleTest finds PrintTo through the namespace of the argument's type, so this one has to be in
// zor and the unnamed namespace is closed around it. A damage of {2, true} prints as "{missing 2,
// last cut short}".
void PrintTo(const MessagesDamage& d, std::ostream* os) {
    *os << "{missing " << d.missing << (d.lastCutShort ? ", last cut short}" : "}");
}
} // namespace zor

namespace {

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.folder;
}

class BrokenPacketTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPacketTest, LoadsAsFarAsPossibleAndNeverReadsOutside) {
    const BrokenCase& c = GetParam();
    PacketHome home;
    home.CopyFrom(std::string(ZOR_TEST_DATA) + "/broken/" + c.folder);
    std::unique_ptr<Packet> packet;
    ASSERT_EQ(home.Open(packet), c.code);
    // A packet that loads shows no message box, even when mail was lost; the loss is told through
    // m_damage alone.
    ASSERT_EQ(home.Messages().size(), c.message ? 1u : 0u);
    if (c.message) {
        EXPECT_EQ(home.Messages()[0].id, c.message);
    }
    if (c.code != 0) {
        EXPECT_EQ(packet, nullptr);
        return;
    }
    EXPECT_EQ(packet->m_messageCount, c.messages);
    EXPECT_EQ(packet->m_damage, c.damage);
    const auto& index = packet->m_conferences[FirstPacketConference].m_index;
    std::size_t usable = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const MessageHeader* header = nullptr;
        if (GetHeader(std::as_const(*packet), FirstPacketConference, std::int32_t(i), header) ==
            0) {
            ++usable;
            const std::int32_t block = index[i];
            EXPECT_GE(header->BlockCount(), 1);
            // The header's block and the blocks it claims must end within the packet, so a block
            // count that is too large has to be reduced before the header is handed out.
            EXPECT_LE(block + header->BlockCount(), packet->m_blockCount);
        }
    }
    EXPECT_EQ(usable, c.usable);
    // All rows expect 0 here: bad NDX entries must not remain in the index after loading, as
    // opposed to being refused later by GetHeader.
    EXPECT_EQ(index.size() - usable, c.refused);
    // Each counted block must be backed by bytes in m_messages, so a partial block at the end of
    // the file may not be counted.
    EXPECT_LE(std::size_t(packet->m_blockCount) * BlockSize, packet->m_messages.size());
}

// The damage tells similar cuts apart: cut-inside-message and cut-between-messages both find 3
// headers and miss 2, but only the first has its last message cut short.
INSTANTIATE_TEST_SUITE_P(
    Folders, BrokenPacketTest,
    ::testing::Values(
        // The last message runs past the end: the file was cut short.
        BrokenCase{"truncated-messages", 0, std::nullopt, 1, 1, 0, {0, true}},
        BrokenCase{"cut-inside-message", 0, std::nullopt, 3, 3, 0, {2, true}},
        BrokenCase{"cut-between-messages", 0, std::nullopt, 3, 3, 0, {2, false}},
        BrokenCase{"zero-block-count", 0, std::nullopt, 1, 1, 0, {}},
        BrokenCase{"huge-block-count", 0, std::nullopt, 2, 2, 0, {0, true}},
        BrokenCase{"garbage-after-header", 0, std::nullopt, 1, 1, 0, {}},
        BrokenCase{"ndx-past-end", 0, std::nullopt, 1, 1, 0, {1, false}},
        BrokenCase{"empty-messages", 0, std::nullopt, 0, 0, 0, {}},
        BrokenCase{"no-messages", -1, Text::MessagesFileMissing, 0, 0, 0, {}},
        BrokenCase{"control-cut-short", -6, Text::ControlFileDamaged, 0, 0, 0, {}},
        BrokenCase{"control-non-numeric", 0, std::nullopt, 1, 1, 0, {}},
        BrokenCase{"control-huge-count", -13, Text::ControlFileDamaged, 0, 0, 0, {}},
        BrokenCase{"vote-record", 0, std::nullopt, 2, 2, 0, {}},
        BrokenCase{"repeated-index", 0, std::nullopt, 1, 1, 0, {1, false}},
        BrokenCase{"garbage-index", 0, std::nullopt, 1, 1, 0, {}},
        BrokenCase{"conference-65535", -15, Text::ControlFileDamaged, 0, 0, 0, {}}),
    [](const auto& info) {
        // GoogleTest does not accept hyphens in test names, so "ndx-past-end" becomes
        // "ndxpastend". Names must be unique, so two folders may not differ in hyphens alone.
        std::string name = info.param.folder;
        std::erase(name, '-');
        return name;
    });

} // namespace
