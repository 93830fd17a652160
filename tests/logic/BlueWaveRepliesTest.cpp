/*
 * Checks how replies and area changes leave for a Blue Wave board and come back. A typical test
 * opens a zipped sample packet, adds replies or area changes, and packs with PackRepliesNow or
 * ClosePacket into WAVETEST.NEW. The members of that archive are then examined: a UPL file with a
 * header and one record per reply, a text file for each record, and an OLC or PDQ file for area
 * changes. Opening the packet again takes the replies back out of the archive. The reply path is
 * set before a packet is opened, and tests that pack create its folder first.
 */
#include "packet/BlueWaveReplies.h"

#include "BlueWaveTestSupport.h"
#include "PacketTestSupport.h"
#include "ZipWriter.h"
#include "compose/Compose.h"
#include "packet/BodyKludges.h"
#include "packet/ReplyStore.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace zor {
namespace {

constexpr int General = 2, Empty = 3, Netmail = 4;
// Stored replies carry the area's place in the INF file, not the conference index, which is 2
// higher: netmail is 2 as an area and 4 as a conference. The records given to AddReply use the
// first, SelectConference and the Request calls the second.
constexpr std::uint16_t GeneralArea = 0, NetmailArea = 2;

// The defaults make a plain answer to message 101 in General. A test names just the fields it
// changes, in the order declared here, as designated initializers require. Reference "0" stands
// for a message that answers nothing.
struct StoredFields {
    std::string to = "Sysop";
    std::string subject = "Re: Hello";
    std::string text = "Thanks.";
    std::uint16_t area = GeneralArea;
    std::string reference = "101";
    char status = ' ';
};

// At most N - 1 bytes go into the zeroed field, so it always ends in a null. A longer name is cut
// here and stays whole in the kludge lines that Reply writes.
template <std::size_t N> void PutText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A reply as the editor stores it: fields past the header's 25 characters as kludge lines.
std::string Reply(const StoredFields& fields) {
    std::string body =
        BuildReplyKludges(fields.to, "Demo User", fields.subject, false) + fields.text + '\xE3';
    // A record is made of whole blocks, so the body is rounded up and filled with blanks. With
    // blocks of 128 bytes, a body of 130 becomes (130 + 127) / 128 = 2 blocks, and the block count
    // below is then 3, because the header counts as one.
    body.resize((body.size() + BlockSize - 1) / BlockSize * BlockSize, ' ');
    MessageHeader header{};
    header.m_status = fields.status;
    PutText(header.m_number, std::to_string(fields.area));
    PutText(header.m_date, "12-22-26");
    PutText(header.m_time, "10:00");
    PutText(header.m_to, fields.to);
    PutText(header.m_from, "Demo User");
    PutText(header.m_subject, fields.subject);
    PutText(header.m_reference, fields.reference);
    PutText(header.m_blocks, std::to_string(1 + body.size() / BlockSize));
    header.m_active = 0xE1;
    header.SetConferenceNumber(fields.area);
    return std::string(reinterpret_cast<const char*>(&header), BlockSize) + body;
}

// This is only a view, so the string has to outlive its use. Span(Reply(...)) inside a call to
// AddReply works because the temporary string lives until the whole statement is done.
std::span<const char> Span(const std::string& bytes) {
    return {bytes.data(), bytes.size()};
}

// A record that reaches past the end fails the test and comes back zeroed instead of being read
// out of bounds. The bytes are copied because a record may start at any offset, such as 21 bytes
// after another in the PDQ file.
template <class T> T RecordIn(const std::string& bytes, std::size_t at) {
    T record = test::ZeroRecord<T>();
    EXPECT_LE(at + sizeof record, bytes.size());
    if (at + sizeof record <= bytes.size()) {
        std::memcpy(&record, bytes.data() + at, sizeof record);
    }
    return record;
}

// A zipped sample packet in a folder of its own, replies packed beside it.
class BlueWaveRepliesTest : public ::testing::Test {
protected:
    // Runs before the test body opens a packet. The folder is only named here; the tests that pack
    // create it.
    void SetUp() override { WriteStringOption("Reply Path", m_replyDir.string()); }

    int OpenZipped(const test::BwTestFiles& files) {
        // The stream is a temporary, destroyed at the end of this statement, so the archive is
        // written out and closed before OpenPacket reads it.
        std::ofstream(m_packetPath, std::ios::binary | std::ios::trunc)
            << test::ZipBytes({{"WAVETEST.INF", files.inf},
                               {"WAVETEST.MIX", files.mix},
                               {"WAVETEST.FTI", files.fti},
                               {"WAVETEST.DAT", files.dat}});
        return OpenPacket(nullptr, m_packetPath, m_packet);
    }
    // Looks in the packed archive, not in the folder. The tests take an empty result as the sign
    // that a member was not written.
    std::string Member(const std::string& name) const {
        return test::UnzippedMember(m_replyDir / "WAVETEST.NEW", name);
    }

    // Has to stay the first field: the initializers of m_replyDir and m_packetPath call WorkDir on
    // it, and fields are initialized in the order declared. Destruction runs in reverse, so the
    // packet goes first.
    test::PacketHome m_home;
    fs::path m_replyDir = m_home.WorkDir().parent_path() / "replies";
    std::string m_packetPath = (m_home.WorkDir().parent_path() / "WAVETEST.SU0").string();
    std::unique_ptr<Packet> m_packet;
};

// Four replies are added and the third is killed, so the netmail, added fourth, becomes the third
// record of the UPL file.
TEST_F(BlueWaveRepliesTest, RepliesPackIntoNewAsTheUplLayoutSaysAndComeBackOnTheNextOpen) {
    fs::create_directories(m_replyDir);
    ASSERT_EQ(OpenZipped(test::BuildBlueWave(test::SampleAreas())), 0);
    const std::string longName = "Christopher Alexander Longname-Smit";
    const std::string longSubject = "Re: A subject of seventy-one characters, far past the QWK";
    const std::string reply = Reply({.to = longName, .subject = longSubject, .text = "One\xE3Two"});
    const std::string newMessage = Reply({.to = "All", .subject = "News", .reference = "0"});
    const std::string killed = Reply({.text = "Killed"});
    const std::string netmail = Reply({.to = "Far Away",
                                       .subject = "Re: Private word",
                                       .text = "Private answer",
                                       .area = NetmailArea,
                                       .reference = "7",
                                       .status = '*'});
    for (const std::string* record : {&reply, &newMessage, &killed, &netmail}) {
        ASSERT_EQ(AddReply(*m_packet, Span(*record)), 0);
    }
    ASSERT_EQ(SelectConference(*m_packet, RepliesConference), 0);
    // Messages count from 0, so 2 is the reply "Killed". KillReply works on the selected message,
    // which is why both selections come before it.
    ASSERT_EQ(SelectMessage(*m_packet, 2), 0);
    ASSERT_EQ(KillReply(*m_packet), 0);
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);
    EXPECT_TRUE(fs::exists(m_replyDir / "WAVETEST.NEW"));
    EXPECT_FALSE(fs::exists(m_replyDir / "WAVETEST.REP"));
    EXPECT_FALSE(fs::exists(m_replyDir / "WAVETEST.UPL"));
    EXPECT_FALSE(fs::exists(m_replyDir / "ZR000001.TXT"));
    EXPECT_TRUE(m_home.Messages().empty());

    const std::string upl = Member("WAVETEST.UPL");
    // This is 256 + 3 * 320 = 1216 bytes; the killed reply has no record.
    ASSERT_EQ(upl.size(), sizeof(BwUplHeader) + 3 * sizeof(BwUplRecord));
    const auto header = RecordIn<BwUplHeader>(upl, 0);
    EXPECT_EQ(ReadWord(header.m_headerLength), 256);
    EXPECT_EQ(ReadWord(header.m_recordLength), 320);
    EXPECT_EQ(RecordText(header.m_loginName), "Demo User");
    EXPECT_EQ(RecordText(header.m_aliasName), "Demo");
    EXPECT_EQ(RecordText(header.m_readerName), "ZOR Mail");

    const auto first = RecordIn<BwUplRecord>(upl, 256);
    EXPECT_EQ(RecordText(first.m_from), "Demo User");
    EXPECT_EQ(RecordText(first.m_to), longName);
    EXPECT_EQ(RecordText(first.m_subject), longSubject);
    EXPECT_EQ(RecordText(first.m_echoTag), "GENERAL");
    // A reference other than 0 gives the reply flag and the number answered. The second record,
    // stored with reference "0", has neither.
    EXPECT_EQ(ReadWord(first.m_attributes), BwUplRecord::IsReply);
    EXPECT_EQ(ReadLong(first.m_replyTo), 101u);
    EXPECT_NE(ReadLong(first.m_unixDate), 0u);
    // The record names its own text file. In it the 0xE3 line ends have become CR LF, and the
    // kludge lines and filling blanks are gone.
    EXPECT_EQ(Member(RecordText(first.m_fileName)), "One\r\nTwo\r\n");

    const auto second = RecordIn<BwUplRecord>(upl, 256 + 320);
    EXPECT_EQ(RecordText(second.m_to), "All");
    EXPECT_EQ(ReadWord(second.m_attributes), 0);
    EXPECT_EQ(ReadLong(second.m_replyTo), 0u);
    EXPECT_EQ(Member(RecordText(second.m_fileName)), "Thanks.\r\n");

    const auto third = RecordIn<BwUplRecord>(upl, 256 + 2 * 320);
    EXPECT_EQ(RecordText(third.m_echoTag), "NETMAIL");
    EXPECT_EQ(ReadWord(third.m_attributes),
              BwUplRecord::IsReply | BwUplRecord::IsNetmail | BwUplRecord::Private);
    // The stored reply names no address, so 1:234/56 is where the answered message 7 came from.
    EXPECT_EQ(ReadWord(third.m_destZone), 1);
    EXPECT_EQ(ReadWord(third.m_destNet), 234);
    EXPECT_EQ(ReadWord(third.m_destNode), 56);
    EXPECT_EQ(Member(RecordText(third.m_fileName)), "Private answer\r\n");
    // The file numbers run on without a gap for the killed reply. An empty text gives npos just as
    // a blank one does, so both fail.
    for (const std::string name : {"ZR000001.TXT", "ZR000002.TXT", "ZR000003.TXT"}) {
        EXPECT_NE(Member(name).find_first_not_of(' '), std::string::npos) << name;
    }
    EXPECT_EQ(Member("WAVETEST.OLC"), "") << "no area changes";

    // The next open takes the replies over from the reply packet, long fields and all.
    ASSERT_EQ(ClosePacket(m_packet), 0);
    ASSERT_EQ(OpenPacket(nullptr, m_packetPath, m_packet), 0);
    ASSERT_EQ(m_packet->m_replyCount, 3);
    const MessageHeader* taken = nullptr;
    ASSERT_EQ(GetHeader(std::as_const(*m_packet), RepliesConference, 0, taken), 0);
    const BodyKludges kludges = ReadBodyKludges(GetMessageText(*m_packet, *taken));
    EXPECT_EQ(kludges.m_to, longName);
    EXPECT_EQ(kludges.m_subject, longSubject);
    EXPECT_STREQ(taken->m_reference, "101");
    EXPECT_EQ(taken->ConferenceNumber(), GeneralArea);
    EXPECT_EQ(ShownText(GetMessageText(*m_packet, *taken)).substr(0, 8), "One\xE3Two\xE3");
    ASSERT_EQ(GetHeader(std::as_const(*m_packet), RepliesConference, 2, taken), 0);
    EXPECT_EQ(taken->m_status, '*');
    EXPECT_EQ(taken->ConferenceNumber(), NetmailArea);
}

TEST_F(BlueWaveRepliesTest, AreaChangesGoOutAsOfflineConfigurationWhereTheBoardTakesIt) {
    fs::create_directories(m_replyDir);
    ASSERT_EQ(OpenZipped(test::BuildBlueWave(test::SampleAreas())), 0);
    ASSERT_EQ(RequestAdd(*m_packet, Empty), 0);
    ASSERT_EQ(RequestDrop(*m_packet, General), 0);
    ASSERT_EQ(AddReply(*m_packet, Span(Reply({}))), 0);
    ASSERT_EQ(ClosePacket(m_packet), 0);
    // The file lists the areas wanted from now on, not the changes: EMPTY was added, NETMAIL was
    // subscribed already, and GENERAL is dropped by being left out.
    EXPECT_EQ(Member("WAVETEST.OLC"), "[Global Mail Host Configuration]\r\nAreaChanges = ON\r\n\r\n"
                                      "[EMPTY]\r\nScan = All\r\n\r\n"
                                      "[NETMAIL]\r\nScan = All\r\n\r\n");
    // No control message goes out as a reply.
    EXPECT_EQ(Member("WAVETEST.UPL").size(), sizeof(BwUplHeader) + sizeof(BwUplRecord));

    // Without any reply, the area changes still go out.
    fs::remove(m_replyDir / "WAVETEST.NEW");
    // The archive of the first round is removed beforehand, since opening would take its reply
    // back and the UPL file below would be more than a bare header. The subscriptions start afresh
    // from the INF file, so EMPTY is off again and dropping NETMAIL leaves GENERAL alone.
    ASSERT_EQ(OpenZipped(test::BuildBlueWave(test::SampleAreas())), 0);
    ASSERT_EQ(RequestDrop(*m_packet, Netmail), 0);
    ASSERT_EQ(ClosePacket(m_packet), 0);
    EXPECT_EQ(Member("WAVETEST.UPL").size(), sizeof(BwUplHeader));
    EXPECT_EQ(Member("WAVETEST.OLC"), "[Global Mail Host Configuration]\r\nAreaChanges = ON\r\n\r\n"
                                      "[GENERAL]\r\nScan = All\r\n\r\n");

    // The archive of the round before is still in place with its OLC member, so the empty result
    // below shows that packing did not keep it.
    ASSERT_EQ(OpenZipped(test::BuildBlueWave(test::SampleAreas(), "Demo User", "Demo",
                                             BwInfHeader::NoConfiguration)),
              0);
    ASSERT_EQ(RequestDrop(*m_packet, Netmail), 0);
    ASSERT_EQ(AddReply(*m_packet, Span(Reply({.text = "Again"}))), 0);
    ASSERT_EQ(ClosePacket(m_packet), 0);
    EXPECT_EQ(Member("WAVETEST.OLC"), "");
    ASSERT_FALSE(m_home.Messages().empty());
    EXPECT_EQ(m_home.Messages().back().id, Text::BlueWaveNoConfiguration);
}

// A netmail written new goes to the address typed for it; a reply offers where the answered
// message came from and goes where the user changed it to. Both come back from the reply
// packet with their addresses.
TEST_F(BlueWaveRepliesTest, NetmailGoesToTheAddressTypedForIt) {
    fs::create_directories(m_replyDir);
    ASSERT_EQ(OpenZipped(test::BuildBlueWave(test::SampleAreas())), 0);
    ASSERT_EQ(SelectConference(*m_packet, Netmail), 0);
    const ComposeRequest writeNew = MakeComposeRequest(*m_packet, nullptr, nullptr, "New", 0);
    const HeaderFieldValues fresh = ComputeHeaderFields(*m_packet, writeNew, false);
    EXPECT_EQ(fresh.addressConferences, std::vector<int>{Netmail});
    EXPECT_EQ(fresh.address, "");
    // An empty address is an error in a netmail conference and of no concern in another one. No
    // value means that the address is accepted.
    EXPECT_EQ(CheckNetmailAddress(*m_packet, Netmail, ""), Text::NetmailAddressInvalid);
    EXPECT_EQ(CheckNetmailAddress(*m_packet, General, ""), std::nullopt);
    zor::ReplyFields fields;
    fields.from = "Demo User";
    fields.to = "Far Away";
    fields.subject = "Hello";
    fields.conference = Netmail;
    fields.address = " 2:345/678.9 ";
    EXPECT_EQ(CheckNetmailAddress(*m_packet, Netmail, fields.address), std::nullopt);
    ASSERT_TRUE(BuildReplyBlock(*m_packet, fields, writeNew, "New netmail"));

    const MessageHeader* answered = nullptr;
    ASSERT_EQ(GetHeader(std::as_const(*m_packet), Netmail, 0, answered), 0);
    const ComposeRequest reply = MakeComposeRequest(*m_packet, nullptr, answered, "Reply", 0);
    const HeaderFieldValues offered = ComputeHeaderFields(*m_packet, reply, false);
    EXPECT_EQ(offered.address, "1:234/56");
    // The other fields keep the values of the first message; the address replaces the 1:234/56
    // that was offered.
    fields.address = "1:234/99";
    ASSERT_TRUE(BuildReplyBlock(*m_packet, fields, reply, "Answer"));
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);

    const std::string upl = Member("WAVETEST.UPL");
    ASSERT_EQ(upl.size(), sizeof(BwUplHeader) + 2 * sizeof(BwUplRecord));
    const auto first = RecordIn<BwUplRecord>(upl, sizeof(BwUplHeader));
    EXPECT_EQ(ReadWord(first.m_attributes), BwUplRecord::IsNetmail);
    EXPECT_EQ((FidoAddress{ReadWord(first.m_destZone), ReadWord(first.m_destNet),
                           ReadWord(first.m_destNode), ReadWord(first.m_destPoint)}),
              (FidoAddress{2, 345, 678, 9}));
    // The address travels in the four words of the record, so its line must not remain in the
    // text.
    EXPECT_EQ(Member(RecordText(first.m_fileName)).find("DEST"), std::string::npos);
    const auto second = RecordIn<BwUplRecord>(upl, sizeof(BwUplHeader) + sizeof(BwUplRecord));
    EXPECT_EQ((FidoAddress{ReadWord(second.m_destZone), ReadWord(second.m_destNet),
                           ReadWord(second.m_destNode), ReadWord(second.m_destPoint)}),
              (FidoAddress{1, 234, 99, 0}));

    ASSERT_EQ(ClosePacket(m_packet), 0);
    ASSERT_EQ(OpenPacket(nullptr, m_packetPath, m_packet), 0);
    ASSERT_EQ(m_packet->m_replyCount, 2);
    const MessageHeader* taken = nullptr;
    ASSERT_EQ(GetHeader(std::as_const(*m_packet), RepliesConference, 0, taken), 0);
    EXPECT_EQ(ReadBodyKludges(GetMessageText(*m_packet, *taken)).m_address, "2:345/678.9");
    EXPECT_EQ(ShownText(GetMessageText(*m_packet, *taken)).substr(0, 11), "New netmail");
}

TEST_F(BlueWaveRepliesTest, AnAreaThatWantsTheAliasGetsItAsFrom) {
    std::vector<test::BwTestArea> areas = test::SampleAreas();
    // Set before the files are built, so that the INF file carries it. The area's other flags are
    // kept.
    areas[0].flags |= BwAreaRecord::AliasName;
    ASSERT_EQ(OpenZipped(test::BuildBlueWave(areas)), 0);
    // One request serves both checks below: the From offered depends on the conference selected
    // when ComputeHeaderFields runs, not on when the request was made.
    const ComposeRequest request = MakeComposeRequest(*m_packet, nullptr, nullptr, "New", 0);
    ASSERT_EQ(SelectConference(*m_packet, General), 0);
    EXPECT_EQ(ComputeHeaderFields(*m_packet, request, false).from, "Demo");
    ASSERT_EQ(SelectConference(*m_packet, Netmail), 0);
    EXPECT_EQ(ComputeHeaderFields(*m_packet, request, false).from, "Demo User");
}

// A board before packet level 3 reads no BBSID.OLC: the areas go in BBSID.PDQ, with the door
// settings of the INF file sent back as they came.
TEST_F(BlueWaveRepliesTest, AreaChangesOfAnOlderBoardGoOutAsPdq) {
    fs::create_directories(m_replyDir);
    test::BwTestFiles files = test::BuildBlueWave(test::SampleAreas());
    // Only this copy of the header is changed, and it later replaces the same number of bytes, so
    // the area records keep their places.
    auto inf = RecordIn<BwInfHeader>(files.inf, 0);
    inf.m_version = 2;
    PutRecordText(inf.m_keywords[0], "ZOR");
    PutRecordText(inf.m_filters[9], "SPAM");
    // The PDQ field keeps 77 of these 79 characters, so this macro comes back cut while the
    // shorter settings come back whole.
    PutRecordText(inf.m_macros[2], std::string(79, 'm'));
    PutRecordText(inf.m_password, "\x5A\x5B");
    inf.m_passwordType = 3;
    PutWord(inf.m_userFlags, 0x0009);
    files.inf.replace(0, sizeof inf, test::RecordBytes(inf));
    ASSERT_EQ(OpenZipped(files), 0);
    ASSERT_EQ(RequestAdd(*m_packet, Empty), 0);
    ASSERT_EQ(RequestDrop(*m_packet, General), 0);
    ASSERT_EQ(ClosePacket(m_packet), 0);
    EXPECT_EQ(Member("WAVETEST.OLC"), "");
    const std::string pdq = Member("WAVETEST.PDQ");
    ASSERT_EQ(pdq.size(), sizeof(BwPdqHeader) + 2 * sizeof(BwPdqRecord));
    const auto header = RecordIn<BwPdqHeader>(pdq, 0);
    EXPECT_EQ(RecordText(header.m_keywords[0]), "ZOR");
    EXPECT_EQ(RecordText(header.m_filters[9]), "SPAM");
    EXPECT_EQ(RecordText(header.m_macros[2]), std::string(77, 'm'));
    EXPECT_EQ(RecordText(header.m_password), "\x5A\x5B");
    EXPECT_EQ(header.m_passwordType, 3);
    EXPECT_EQ(ReadWord(header.m_flags), 0x0009 | BwPdqHeader::AreaChanges);
    EXPECT_EQ(RecordText(RecordIn<BwPdqRecord>(pdq, sizeof header).m_echoTag), "EMPTY");
    // Records of 21 bytes follow the header directly. As in the OLC file they name the areas
    // wanted, so GENERAL is absent because it was dropped.
    EXPECT_EQ(RecordText(RecordIn<BwPdqRecord>(pdq, sizeof header + 21).m_echoTag), "NETMAIL");
    EXPECT_TRUE(m_home.Messages().empty());

    // A board that takes no offline configuration still gets the warning.
    fs::remove(m_replyDir / "WAVETEST.NEW");
    // The copy still has version 2 and the settings above, so this flag is the one difference from
    // the packet before.
    PutWord(inf.m_controlFlags, BwInfHeader::NoConfiguration);
    files.inf.replace(0, sizeof inf, test::RecordBytes(inf));
    ASSERT_EQ(OpenZipped(files), 0);
    ASSERT_EQ(RequestDrop(*m_packet, Netmail), 0);
    ASSERT_EQ(AddReply(*m_packet, Span(Reply({}))), 0);
    ASSERT_EQ(ClosePacket(m_packet), 0);
    EXPECT_EQ(Member("WAVETEST.PDQ"), "");
    ASSERT_FALSE(m_home.Messages().empty());
    EXPECT_EQ(m_home.Messages().back().id, Text::BlueWaveNoConfiguration);
}

TEST_F(BlueWaveRepliesTest, RepliesOfASessionThatEndedUnpackedAreRecoveredIntoNew) {
    fs::create_directories(m_replyDir);
    ASSERT_EQ(OpenZipped(test::BuildBlueWave(test::SampleAreas())), 0);
    const std::string longName = "Christopher Alexander Longname-Smit";
    ASSERT_EQ(AddReply(*m_packet, Span(Reply({.to = longName}))), 0);
    m_packet.reset(); // the session ends without packing, as a crash ends it
    EXPECT_FALSE(fs::exists(m_replyDir / "WAVETEST.NEW"));

    m_home.Answer(MBID_YES);
    ASSERT_EQ(OpenPacket(nullptr, m_packetPath, m_packet), 0);
    std::vector<Text> shown;
    for (const MessageBoxRequest& request : m_home.Messages()) {
        shown.push_back(request.id);
    }
    EXPECT_EQ(shown, (std::vector<Text>{Text::RepliesKeptUnsent, Text::RecoverReplies,
                                        Text::PackRestoredReplies}));
    EXPECT_EQ(m_packet->m_replyCount, 1);
    // The packet has not been closed since: opening it, with Yes as the answer, was enough to pack
    // the recovered reply.
    const std::string upl = Member("WAVETEST.UPL");
    ASSERT_EQ(upl.size(), sizeof(BwUplHeader) + sizeof(BwUplRecord));
    EXPECT_EQ(RecordText(RecordIn<BwUplRecord>(upl, sizeof(BwUplHeader)).m_to), longName);
}

// A damaged or foreign BBSID.UPL: the whole records of known areas with their texts are taken,
// the rest passed over.
TEST_F(BlueWaveRepliesTest, DamagedUplRecordsArePassedOver) {
    ASSERT_EQ(OpenZipped(test::BuildBlueWave(test::SampleAreas())), 0);
    const auto record = [](const char* tag, const char* file, std::uint16_t attributes) {
        auto upl = test::ZeroRecord<BwUplRecord>();
        PutRecordText(upl.m_from, "Demo User");
        PutRecordText(upl.m_to, "All");
        PutRecordText(upl.m_subject, "Taken");
        PutRecordText(upl.m_echoTag, tag);
        PutRecordText(upl.m_fileName, file);
        PutWord(upl.m_attributes, attributes);
        return test::RecordBytes(upl);
    };
    auto header = test::ZeroRecord<BwUplHeader>();
    PutWord(header.m_headerLength, sizeof header);
    PutWord(header.m_recordLength, sizeof(BwUplRecord));
    const std::string sound = record("general", "ONE.TXT", 0); // tags match in any case
    // Only a file too short for its header fails with -1. A record that cannot be used costs that
    // record alone: a sound one followed by 100 bytes of another still gives result 0 and one
    // reply. The inactive case is the sound record with attribute 1 set.
    const struct {
        const char* name;
        std::string upl;
        int result;
        std::size_t replies;
    } cases[] = {
        {"sound", test::RecordBytes(header) + sound, 0, 1},
        {"shorter than its header", test::RecordBytes(header).substr(0, 255), -1, 0},
        {"last record cut", test::RecordBytes(header) + sound + sound.substr(0, 100), 0, 1},
        {"unknown area", test::RecordBytes(header) + record("NOSUCH", "ONE.TXT", 0), 0, 0},
        {"inactive", test::RecordBytes(header) + record("GENERAL", "ONE.TXT", 1), 0, 0},
        {"text file missing", test::RecordBytes(header) + record("GENERAL", "TWO.TXT", 0), 0, 0},
        {"text file names a path", test::RecordBytes(header) + record("GENERAL", "../ONE.TXT", 0),
         0, 0},
    };
    const fs::path dir = m_home.WorkDir().parent_path() / "upl";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so it cannot find a file left by the case before.
        fs::remove_all(dir);
        fs::create_directories(dir);
        test::WriteFile(dir / "WAVETEST.UPL", c.upl);
        test::WriteFile(dir / "ONE.TXT", "Line one\r\nLine two\r\n");
        std::vector<char> replies;
        ASSERT_EQ(ReadBlueWaveReplies(*m_packet, dir.string(), replies), c.result);
        if (c.result != 0) {
            continue;
        }
        // The first block, then a header and one body block for each reply taken.
        EXPECT_EQ(replies.size(), (1 + 2 * c.replies) * BlockSize);
        if (c.replies != 0) {
            // Block 0 is the first block and block 1 the reply's header, so the body starts 2
            // blocks in. The CR LF pairs of ONE.TXT have become 0xE3 again.
            const std::string body(replies.data() + 2 * BlockSize, BlockSize);
            EXPECT_TRUE(body.starts_with("Line one\xE3Line two\xE3")) << body;
        }
    }
}

} // namespace
} // namespace zor
