// Replies with long fields and UTF-8 replies: the fields the editor starts with, the kludges
// a reply is stored with, and the reply packet's HEADERS.DAT, packed and taken over again.
#include "PacketTestSupport.h"
#include "compose/Compose.h"
#include "core/RawSettings.h"
#include "find/ArchiveMessages.h"
#include "packet/BodyKludges.h"
#include "packet/HeadersFile.h"
#include "packet/ReplyStore.h"
#include "packet/TextEncoding.h"
#include "packet/ToReaderFile.h"
#include "platform/Cp437.h"
#include "support/BoardImport.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace zor;
using namespace zor::test;

namespace fs = std::filesystem;

namespace {

// Longer than the 25 characters of a header's subject field, so a reply with it needs a long field
// as well.
const std::string kLongSubject = "A subject of exactly forty characters ok"; // 40

// The TESTBBS sample (HEADERS.DAT, a subject of 31 characters) resumed from the work
// directory, with the reply packet going to a folder of the test's.
class LongReplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept apart from the work directory, so that the tests can tell packed files from the
        // packet's own.
        m_replyDir = m_home.WorkDir().parent_path() / "replies";
        fs::create_directories(m_replyDir);
        WriteStringOption("Reply Path", m_replyDir.string());
        WriteIntOption("Toggles", 0); // no formatting, no taglines
        m_home.CopyFrom(fs::path(ZOR_TEST_DATA) / "samples/TESTBBS");
        Open();
    }
    // Also called again after ClosePacket, to take over the replies from the TESTBBS.REP packed in
    // the meantime. It ends with message 0 selected, which Current and Answer rely on.
    void Open() {
        ASSERT_EQ(m_home.Open(m_packet, (m_replyDir / "TESTBBS.QWK").string()), 0);
        ASSERT_EQ(SelectConference(*m_packet, FirstPacketConference), 0);
        ASSERT_EQ(SelectMessage(*m_packet, 0), 0);
    }
    const MessageHeader* Current() {
        MessageHeader* header = nullptr;
        EXPECT_EQ(GetCurrentHeader(*m_packet, header), 0);
        return header;
    }
    // A request to answer the currently selected message. It reflects the long headers loaded at
    // that moment, so tests that change those call it afterwards.
    ComposeRequest Answer() { return MakeComposeRequest(*m_packet, nullptr, Current(), "", 0); }
    // Adds a reply with a fixed text, which lets the tests find where the text starts behind any
    // kludge lines. Gives false when the reply could not be stored.
    bool Store(const ReplyFields& fields, const ComposeRequest& request) {
        return BuildReplyBlock(*m_packet, fields, request, "Body text\n");
    }
    // The position counts from 0 within the replies. The reference points into the packet, so it
    // must not be kept across ClosePacket and Open.
    const MessageHeader& Reply(std::int32_t position) {
        const MessageHeader* header = nullptr;
        EXPECT_EQ(GetHeader(std::as_const(*m_packet), RepliesConference, position, header), 0);
        return *header;
    }
    // The stored text with its kludge lines, lines ending in 0xE3. Tests that want what a reader
    // sees pass it through ShownText.
    std::string Body(std::int32_t position) {
        return std::string(GetMessageText(*m_packet, Reply(position)));
    }

    PacketHome m_home;
    fs::path m_replyDir;
    std::unique_ptr<Packet> m_packet;
};

TEST_F(LongReplyTest, EditorStartsWithTheLongFieldsWhereThePacketSupportsThem) {
    const HeaderFieldValues values = ComputeHeaderFields(*m_packet, Answer(), false);
    EXPECT_EQ(values.subject, "This is a very long subject!!!");
    EXPECT_EQ(values.to, "Felonius");
    EXPECT_EQ(values.fieldLength, LongHeaderFieldLength);

    // An empty store makes the packet look as if it had come without HEADERS.DAT: the editor's
    // limit drops to the short length, and the subject is the one cut to 25 characters in the
    // header.
    m_packet->m_longHeaders = LongHeaderStore{};
    const HeaderFieldValues plain = ComputeHeaderFields(*m_packet, Answer(), false);
    EXPECT_EQ(plain.fieldLength, HeaderFieldLength);
    EXPECT_EQ(plain.subject, "This is a very long subje") << "the stored 25 characters";

    // QWKE is the second way a packet can support long fields. The store is still empty, yet the
    // long limit is back, and the alias joins the names offered as sender.
    ParseToReaderText(*m_packet, "ALIAS Rawhide\r\nAREA 1 aFPLA\r\nAREA 0 OU\r\n");
    const HeaderFieldValues qwke = ComputeHeaderFields(*m_packet, Answer(), false);
    EXPECT_EQ(qwke.fieldLength, LongHeaderFieldLength);
    EXPECT_EQ(qwke.fromList, (std::vector<std::string>{"felonius", "Rawhide"}));
    EXPECT_TRUE(m_packet->m_conferences[FirstPacketConference].m_subscribed);
    EXPECT_FALSE(m_packet->m_conferences[FirstPacketConference + 1].m_subscribed)
        << "no a, p or g: not selected";
}

TEST_F(LongReplyTest, LongSubjectReplyRoundTripsThroughTheReplyPacket) {
    // 32 characters, so the recipient does not fit its 25-character header field either.
    const std::string longTo = "Somebody With A Really Long Name";
    ASSERT_TRUE(
        Store({"Felonius", longTo, kLongSubject, "", false, FirstPacketConference}, Answer()));
    ASSERT_TRUE(Store({"Felonius", "All", "Short", "", false, FirstPacketConference}, Answer()));
    EXPECT_STREQ(Reply(0).m_subject, kLongSubject.substr(0, 25).c_str());
    // The header keeps the first 25 characters, and the full values go in front of the text, with
    // an empty line between. The literals are split because a hex escape takes in all hex digits
    // after it: "\xE3Body" would read the B as part of the number.
    EXPECT_TRUE(Body(0).starts_with("To: " + longTo +
                                    "\xE3"
                                    "Subject: " +
                                    kLongSubject +
                                    "\xE3\xE3"
                                    "Body text\xE3"));
    EXPECT_TRUE(Body(1).starts_with("Body text\xE3")) << "short fields need no kludges";

    ASSERT_EQ(PackRepliesNow(*m_packet), 0);
    const fs::path rep = m_replyDir / "TESTBBS.REP";
    // The first block is followed by the reply's header and its text, so the text starts at 2 *
    // BlockSize. The second reply's header is block 3, at 3 * 128 = 384 = 0x180, which is the name
    // of its section. That section has no To or Subject, as the short fields fit the header.
    const std::string msg = UnzippedMember(rep, "TESTBBS.MSG");
    ASSERT_GE(msg.size(), 3 * BlockSize);
    EXPECT_EQ(msg.substr(BlockSize + 71, 25), kLongSubject.substr(0, 25));
    EXPECT_EQ(msg.substr(2 * BlockSize, 10), "Body text\xE3")
        << "no QWKE lines where the packet shows no QWKE";
    // Keyed by the reply header's offset in TESTBBS.MSG, a section for every reply.
    EXPECT_EQ(UnzippedMember(rep, "HEADERS.DAT"),
              "[80]\r\nTo: " + longTo + "\r\nSubject: " + kLongSubject +
                  "\r\nIn-Reply-To: <4.1@testbbs>\r\nUtf8 = false\r\n"
                  "[180]\r\nIn-Reply-To: <4.1@testbbs>\r\nUtf8 = false\r\n");
    // HEADERS.DAT belongs inside the reply packet; none may stay behind in the reply folder.
    EXPECT_FALSE(fs::exists(m_replyDir / "HEADERS.DAT"));

    // From here on the replies come from the packed file. Its message text no longer holds the
    // kludge lines, so the long fields must be restored from HEADERS.DAT.
    ASSERT_EQ(ClosePacket(m_packet), 0);
    Open();
    const LongFields taken = GetLongFields(*m_packet, Reply(0));
    EXPECT_EQ(taken.m_subject, kLongSubject);
    EXPECT_EQ(taken.m_to, longTo);
    EXPECT_EQ(ShownText(GetMessageText(*m_packet, Reply(0))).substr(0, 10), "Body text\xE3");
}

// A message of an earlier packet, from the archive: the reply in the open packet takes its
// author, subject, conference and number, and answers its Message-ID, which stays with the
// reply through the reply packet, its take-over and an edit.
TEST_F(LongReplyTest, ReplyToAnArchivedMessageAnswersItsMessageId) {
    ArchivedMessage earlier;
    earlier.m_board = "TESTBBS";
    // The conference is stored by the board's number and must be translated back to an index in
    // the open packet, which is checked below.
    earlier.m_conference = m_packet->m_conferences[FirstPacketConference].m_number;
    earlier.m_number = 77;
    earlier.m_from = "An Earlier Author";
    earlier.m_to = "All";
    // 26 characters, one more than the header field holds, so getting it back in full shows that
    // the reply uses the archived long value.
    earlier.m_subject = "A topic of the week before";
    earlier.m_date = "12-28-26";
    earlier.m_time = "10:00";
    earlier.m_messageId = "<77.old@testbbs>";
    earlier.m_body = "Said before.\xE3";
    // The answered header lies in this packet and not in the open one, so it is passed along with
    // the request and has to outlive it.
    Packet archived;
    ArchivedMessagePacket(earlier, archived);
    const MessageHeader* answered = nullptr;
    ASSERT_EQ(GetCurrentHeader(archived, answered), 0);
    const ComposeRequest request =
        MakeComposeRequest(*m_packet, nullptr, answered, "", ComposeNewOrReply, &archived);
    const HeaderFieldValues values = ComputeHeaderFields(*m_packet, request, true);
    EXPECT_EQ(values.to, earlier.m_from);
    EXPECT_EQ(values.subject, earlier.m_subject);
    EXPECT_EQ(values.conference, FirstPacketConference);
    EXPECT_EQ(values.toList, std::vector<std::string>{"All"})
        << "no names of the open packet's current thread";

    ASSERT_TRUE(
        Store({"Felonius", values.to, values.subject, "", false, values.conference}, request));
    EXPECT_STREQ(Reply(0).m_reference, "77");
    // Compared as shown text, because the long subject puts a kludge line in front of the stored
    // body.
    EXPECT_EQ(ShownText(Body(0)).substr(0, 10), "Body text\xE3");
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);
    const fs::path rep = m_replyDir / "TESTBBS.REP";
    EXPECT_NE(UnzippedMember(rep, "HEADERS.DAT").find("\r\nIn-Reply-To: <77.old@testbbs>\r\n"),
              std::string::npos);
    EXPECT_EQ(UnzippedMember(rep, "TESTBBS.MSG").find("In-Reply-To"), std::string::npos)
        << "the board reads it from HEADERS.DAT alone";

    ASSERT_EQ(ClosePacket(m_packet), 0);
    Open();
    // The request is made from the stored reply. The Message-ID it answers must come from that
    // reply and not from the message selected in the packet, which is a different one.
    const ComposeRequest edit = MakeComposeRequest(*m_packet, nullptr, &Reply(0), "", ComposeEdit);
    EXPECT_EQ(edit.inReplyTo, earlier.m_messageId);
    ASSERT_TRUE(Store({"Felonius", values.to, values.subject, "", false, values.conference}, edit));
    // Packed once more, so that the check reads the edited reply and not the file from before the
    // edit.
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);
    EXPECT_NE(UnzippedMember(rep, "HEADERS.DAT").find("\r\nIn-Reply-To: <77.old@testbbs>\r\n"),
              std::string::npos);
}

// The reply packet mirrors what the board sent: without HEADERS.DAT in the packet none goes back,
// although the long subject is still kept with the stored reply.
TEST_F(LongReplyTest, PacketWithoutHeadersFilePacksNone) {
    m_packet->m_longHeaders = LongHeaderStore{};
    ASSERT_TRUE(
        Store({"Felonius", "All", kLongSubject, "", false, FirstPacketConference}, Answer()));
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);
    const std::string listing =
        "unzip -l '" + (m_replyDir / "TESTBBS.REP").string() + "' | grep -q HEADERS.DAT";
    // The pipeline's exit status is that of grep, which is nonzero when the name is not in the
    // listing.
    EXPECT_NE(std::system(listing.c_str()), 0);
    EXPECT_TRUE(Body(0).starts_with("Subject: " + kLongSubject)) << "the kludges all the same";
}

// Any value but 0 is on, as the Replies page shows it.
TEST_F(LongReplyTest, Utf8ReplyOnlyToAUtf8MessageWithTheSettingOn) {
    const std::string accented = "Caf\x82 au lait"; // e-acute in code page 437
    // Both conditions are needed: the answered message is UTF-8 and the setting is on. The last
    // row uses 2 to show that the setting is not compared with 1.
    const struct {
        bool answeredUtf8;
        int setting;
        bool utf8;
    } cases[] = {
        {false, 0, false}, {false, 1, false}, {true, 0, false}, {true, 1, true}, {true, 2, true}};
    for (const auto& c : cases) {
        // Both texts keep a section for the answered message, so the rounds differ in the UTF-8
        // mark and not in whether the packet has long headers.
        LoadHeadersText(*m_packet, c.answeredUtf8 ? "[80]\nUtf8 = true\n" : "[80]\nTo: All\n");
        WriteIntOption("UTF-8 Replies", c.setting);
        ASSERT_TRUE(BuildReplyBlock(*m_packet,
                                    {"Felonius", "All", "Hi", "", false, FirstPacketConference},
                                    Answer(), accented + "\n"));
        // Replies pile up from round to round, so the one just stored is the last.
        const std::int32_t last = m_packet->m_replyCount - 1;
        const std::string body = Body(last);
        // A UTF-8 reply starts with a CHRS line and an empty line, and its e-acute turns from the
        // single byte 0x82 into 0xC3 0xA9. Otherwise the code page 437 text is stored as it was
        // typed.
        const std::string expected = c.utf8 ? "\x01"
                                              "CHRS: UTF-8 4\xE3\xE3"
                                              "Caf\xC3\xA9 au lait\xE3"
                                            : accented + "\xE3";
        EXPECT_TRUE(body.starts_with(expected)) << c.answeredUtf8 << c.setting;
        EXPECT_EQ(IsUtf8Message(*m_packet, Reply(last)), c.utf8) << c.answeredUtf8 << c.setting;
    }
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);
    const std::string headers = UnzippedMember(m_replyDir / "TESTBBS.REP", "HEADERS.DAT");
    // The first reply header is block 1, and three replies of two blocks put the fourth at block
    // 7: 7 * 128 = 896 = 0x380. Utf8 follows the section name directly, because the fields are
    // short and the answered message has no Message-ID here.
    EXPECT_NE(headers.find("[380]\r\nUtf8 = true\r\n"), std::string::npos)
        << "the fourth reply, after three of two blocks: " << headers;
}

// What Synchronet would post of a UTF-8 reply and a reply with a long subject: no kludge
// text, the UTF-8 reply in its lines, the subject and the thread from HEADERS.DAT.
TEST_F(LongReplyTest, BoardPostsTheRepliesCleanThroughItsImport) {
    // The mark applies to the first reply only. The text is loaded again without it before the
    // second reply, but with the same Message-ID, so that both replies answer the same message.
    LoadHeadersText(*m_packet, "[80]\nUtf8 = true\nMessage-ID: <4.1@testbbs>\n");
    WriteIntOption("UTF-8 Replies", 1);
    const std::string subject52(52, 's');
    // The bytes 0x81, 0xE1 and 0x94 are u-umlaut, sharp s and o-umlaut in code page 437. The
    // literal is split before the "e", which is a hex digit and would extend the escape.
    ASSERT_TRUE(BuildReplyBlock(
        *m_packet, {"Felonius", "All", "Hi", "", false, FirstPacketConference}, Answer(),
        "Gr\x81\xE1"
        "e aus K\x94ln\nZweite Zeile\n"));
    LoadHeadersText(*m_packet, "[80]\nMessage-ID: <4.1@testbbs>\n");
    ASSERT_TRUE(Store({"Felonius", "All", subject52, "", false, FirstPacketConference}, Answer()));
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);

    const fs::path rep = m_replyDir / "TESTBBS.REP";
    // The import gets nothing but the two packed members, so whatever it shows must have travelled
    // in the reply packet.
    const std::vector<ImportedMessage> posted =
        ImportReplies(UnzippedMember(rep, "TESTBBS.MSG"), UnzippedMember(rep, "HEADERS.DAT"));
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_TRUE(posted[0].m_utf8);
    // The text, then the tear line the reply ends with.
    ASSERT_GE(posted[0].m_lines.size(), 4u);
    // The first line is already the text: the CHRS line and the empty line after it are gone, and
    // each of the three accented letters has become two bytes.
    EXPECT_EQ(posted[0].m_lines[0], "Gr\xC3\xBC\xC3\x9F"
                                    "e aus K\xC3\xB6ln");
    EXPECT_EQ(posted[0].m_lines[1], "Zweite Zeile");
    EXPECT_EQ(posted[0].m_lines[2], "");
    EXPECT_TRUE(posted[0].m_lines[3].starts_with("---")) << posted[0].m_lines[3];
    EXPECT_FALSE(posted[1].m_utf8);
    EXPECT_EQ(posted[1].m_subject, subject52);
    EXPECT_EQ(posted[1].m_lines.front(), "Body text");
    for (const ImportedMessage& message : posted) {
        EXPECT_EQ(message.m_inReplyTo, "<4.1@testbbs>");
        for (const std::string& line : message.m_lines) {
            // Reads as an implication: lines of a UTF-8 message must be valid UTF-8, while for the
            // other message nothing is required.
            EXPECT_TRUE(!message.m_utf8 || IsUtf8(line)) << line;
            for (const char* kludge : {"HRS:", "To:", "Subject:"}) {
                EXPECT_FALSE(line.starts_with(kludge)) << line;
            }
        }
    }

    // Taken over again, the replies are what they were.
    ASSERT_EQ(ClosePacket(m_packet), 0);
    Open();
    // The UTF-8 mark and the 52-character subject must both survive packing, closing and
    // reopening, not just reach the board.
    EXPECT_TRUE(IsUtf8Message(*m_packet, Reply(0)));
    EXPECT_TRUE(ShownText(GetMessageText(*m_packet, Reply(0)))
                    .starts_with("Gr\xC3\xBC\xC3\x9F"
                                 "e aus K\xC3\xB6ln\xE3Zweite Zeile\xE3"));
    EXPECT_EQ(GetLongFields(*m_packet, Reply(1)).m_subject, subject52);
}

// Where the packet shows QWKE and CHRS lines, the board reads them: the reply keeps them.
TEST_F(LongReplyTest, QwkePacketGetsTheKludgeLines) {
    ParseToReaderText(*m_packet, "ALIAS Rawhide\r\n");
    // With HEADERS.DAT ruled out, the kludge lines are the one way left for the full subject to
    // reach the board.
    m_packet->m_longHeaders = LongHeaderStore{};
    ASSERT_TRUE(
        Store({"Felonius", "All", kLongSubject, "", false, FirstPacketConference}, Answer()));
    ASSERT_EQ(PackRepliesNow(*m_packet), 0);
    const std::string msg = UnzippedMember(m_replyDir / "TESTBBS.REP", "TESTBBS.MSG");
    // Nine characters for "Subject: ", the 40 of the subject and two line ends: the kludge line
    // and the empty line that separates it from the text.
    EXPECT_EQ(msg.substr(2 * BlockSize, 9 + kLongSubject.size() + 2),
              "Subject: " + kLongSubject + "\xE3\xE3");
}

} // namespace
