// Packets into the archive: each message once, long fields and UTF-8, threads across
// packets, a killed add, and an archived message as a packet of its own.
#include "find/ArchiveMessages.h"

#include "packet/ShownText.h"
#include "support/ArchivePackets.h"
#include "support/TempHome.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zor {
namespace {

using test::ArchiveTestMessage;
using test::BuildArchivePacket;

ArchiveTestMessage Message(const std::string& number, const std::string& subject,
                           const std::string& body, const std::string& headers = {}) {
    ArchiveTestMessage message;
    message.fields.number = number;
    message.fields.subject = subject;
    message.body = body;
    message.headers = headers;
    return message;
}

class ArchiveMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_archive.Open(Path()), ArchiveStatus::Ok); }

    std::string Path() const { return m_home.Dir() + "ZORMAIL.ARC"; }

    ArchiveAddResult Add(const Packet& packet) {
        ArchiveAddResult result;
        const std::atomic<bool> stop{false};
        EXPECT_EQ(ArchivePacket(m_archive, TakeArchiveSource(packet), stop, result),
                  ArchiveStatus::Ok);
        return result;
    }

    std::vector<std::string> Subjects(const std::string& query) {
        std::vector<ArchiveHit> hits;
        EXPECT_EQ(m_archive.Search(ParseArchiveQuery(query), 100, hits), ArchiveStatus::Ok);
        std::vector<std::string> subjects;
        for (const ArchiveHit& hit : hits) {
            std::string subject;
            for (const char c : hit.m_subject) {
                if (c != HitStart && c != HitEnd) {
                    subject += c;
                }
            }
            subjects.push_back(subject);
        }
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }

    test::TempHome m_home;
    Archive m_archive;
};

TEST_F(ArchiveMessagesTest, APacketAddedTwiceStoresEachMessageOnce) {
    auto packet = BuildArchivePacket(
        "ONE", {Message("1", "First", "alpha\xE3"), Message("2", "Second", "beta\xE3")});
    // The first message is to the user too: the personal conference lists it again.
    packet->m_conferences[PersonalConference].m_index.push_back(
        packet->m_conferences[FirstPacketConference].m_index[0]);
    EXPECT_EQ(Add(*packet).m_added, 2);
    const ArchiveAddResult again = Add(*packet);
    EXPECT_EQ(again.m_added, 0);
    EXPECT_EQ(again.m_skipped, 2);
    EXPECT_EQ(m_archive.MessageCount(), 2);
    EXPECT_EQ(Subjects("alpha"), std::vector<std::string>{"First"});
}

TEST_F(ArchiveMessagesTest, ALaterPacketAddsOnlyWhatIsNewAndKeepsBoardsApart) {
    Add(*BuildArchivePacket("ONE",
                            {Message("1", "Old", "kept\xE3"), Message("2", "Mid", "x\xE3")}));
    const ArchiveAddResult later = Add(*BuildArchivePacket(
        "ONE", {Message("2", "Mid", "x\xE3"), Message("3", "New", "fresh\xE3")}));
    EXPECT_EQ(later.m_added, 1);
    EXPECT_EQ(later.m_skipped, 1);
    // The same number and header from another board is another message.
    EXPECT_EQ(Add(*BuildArchivePacket("TWO", {Message("2", "Mid", "x\xE3")})).m_added, 1);
    EXPECT_EQ(m_archive.MessageCount(), 4);
    EXPECT_EQ(Subjects("kept"), std::vector<std::string>{"Old"});
    EXPECT_EQ(Subjects("board:two"), std::vector<std::string>{"Mid"});
}

TEST_F(ArchiveMessagesTest, LongFieldsUtf8AndColouredTextAreFound) {
    const std::string longSubject = "A subject far longer than the twenty-five of the header";
    Add(*BuildArchivePacket(
        "ONE",
        {Message("1", "A subject far longer th", "plain\xE3", "Subject: " + longSubject + "\n"),
         Message("2", "Gruss", "Gr\xC3\xBC\xC3\x9F aus K\xC3\xB6ln\n",
                 "Utf8 = true\nSender: J\xC3\xBCrgen M\xC3\xBCller\n"),
         Message("3", "Colour", "\x1B[1;31mred\x1B[0mwine and |14yellow|07 cheese\xE3"),
         Message("4", "Code page", "caf\x82 cr\x8Ame\xE3")}));
    EXPECT_EQ(Subjects("subject:twenty"), std::vector<std::string>{longSubject});
    EXPECT_EQ(Subjects("from:j\xC3\xBCrgen"), std::vector<std::string>{"Gruss"});
    EXPECT_EQ(Subjects("k\xC3\xB6ln"), std::vector<std::string>{"Gruss"});
    EXPECT_EQ(Subjects("koln"), std::vector<std::string>{"Gruss"}); // accents folded
    EXPECT_EQ(Subjects("redwine yellow"), std::vector<std::string>{"Colour"});
    EXPECT_EQ(Subjects("caf\xC3\xA9 cr\xC3\xA8me"), std::vector<std::string>{"Code page"});
}

TEST_F(ArchiveMessagesTest, RepliesOfThePacketAreKeptAsTheUsers) {
    auto packet = BuildArchivePacket("ONE", {Message("1", "Question", "why\xE3")});
    test::TestMessage reply;
    reply.subject = "My answer";
    packet->m_replies.assign(2 * BlockSize, ' ');
    test::WriteHeader(*reinterpret_cast<MessageHeader*>(packet->m_replies.data()), reply);
    test::PutText(reinterpret_cast<MessageHeader*>(packet->m_replies.data())->m_blocks, "2");
    const std::string body = "\x01In-Reply-To: <old@one>\xE3\xE3"
                             "because\xE3";
    std::memcpy(packet->m_replies.data() + BlockSize, body.data(), body.size());
    packet->m_conferences[RepliesConference].m_index = {0};
    Add(*packet);
    std::vector<ArchiveHit> hits;
    ASSERT_EQ(m_archive.Search(ParseArchiveQuery("because"), 10, hits), ArchiveStatus::Ok);
    ASSERT_EQ(hits.size(), 1u);
    ArchivedMessage message;
    ASSERT_EQ(m_archive.Message(hits[0].m_id, message), ArchiveStatus::Ok);
    EXPECT_TRUE(message.m_own);
    EXPECT_EQ(message.m_body, body);
    EXPECT_EQ(message.m_inReplyTo, "<old@one>") << "the answer to a message of an earlier packet";
}

TEST_F(ArchiveMessagesTest, AThreadRunsAcrossPacketsByIdsAndByReferences) {
    ArchiveTestMessage root = Message("10", "Topic", "start\xE3", "Message-ID: <a@one>\n");
    ArchiveTestMessage answer =
        Message("11", "Re: Topic", "answer\xE3", "Message-ID: <b@one>\nIn-Reply-To: <a@one>\n");
    ArchiveTestMessage unrelated = Message("12", "Other", "other\xE3", "Message-ID: <c@one>\n");
    Add(*BuildArchivePacket("ONE", {root, unrelated}));
    // The next packet brings the answer, and an answer to it by reference number alone.
    ArchiveTestMessage byNumber = Message("12", "Re: Topic", "late\xE3");
    byNumber.reference = "11";
    Add(*BuildArchivePacket("ONE", {answer, byNumber}));
    std::vector<ArchiveHit> hits;
    ASSERT_EQ(m_archive.Search(ParseArchiveQuery("start"), 10, hits), ArchiveStatus::Ok);
    ASSERT_EQ(hits.size(), 1u);
    std::vector<ArchiveHit> thread;
    ASSERT_EQ(m_archive.Thread(hits[0].m_id, thread), ArchiveStatus::Ok);
    std::vector<std::string> subjects;
    for (const ArchiveHit& hit : thread) {
        subjects.push_back(hit.m_subject);
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"Topic", "Re: Topic", "Re: Topic"}));
}

TEST_F(ArchiveMessagesTest, ABackgroundAddOutlivesThePacketItCopied) {
    m_archive.Close();
    std::vector<std::string> added;
    {
        ArchiveFill fill(Path());
        auto packet = BuildArchivePacket(
            "ONE", {Message("1", "Short", "gone soon\xE3",
                            "Subject: A subject much longer than the header holds\n"
                            "Message-ID: <x@one>\n")});
        fill.Start(TakeArchiveSource(*packet), 0, [&](const ArchiveFillResult& result) {
            added.push_back(result.m_status == ArchiveStatus::Ok
                                ? std::to_string(result.m_added.m_added)
                                : result.m_error);
        });
        fill.ReleasePacket();
        // What the add read is overwritten, then freed, as a closed packet's memory is.
        std::fill(packet->m_messages.begin(), packet->m_messages.end(), 'X');
        for (auto& text : packet->m_longHeaders.m_texts) {
            std::fill(text.begin(), text.end(), 'X');
        }
        packet.reset();
        fill.Wait();
    }
    EXPECT_EQ(added, std::vector<std::string>{"1"});
    ASSERT_EQ(m_archive.Open(Path()), ArchiveStatus::Ok);
    EXPECT_EQ(Subjects("gone"),
              std::vector<std::string>{"A subject much longer than the header holds"});
    std::vector<ArchiveHit> hits;
    ASSERT_EQ(m_archive.Search(ParseArchiveQuery("gone"), 10, hits), ArchiveStatus::Ok);
    ArchivedMessage message;
    ASSERT_EQ(m_archive.Message(hits.at(0).m_id, message), ArchiveStatus::Ok);
    EXPECT_EQ(message.m_messageId, "<x@one>");
}

TEST_F(ArchiveMessagesTest, AKilledAddLeavesTheArchiveAsItWas) {
    Add(*BuildArchivePacket("ONE", {Message("1", "Before", "kept\xE3")}));
    m_archive.Close();
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // An add that never ends on its own: it tells the parent when it is well under way
        // and waits there to be killed.
        Archive archive;
        archive.Open(Path());
        std::int64_t n = 0;
        ArchiveAddResult result;
        const std::atomic<bool> stop{false};
        archive.Add(
            [&](ArchivedMessage& message) {
                message.m_board = "ONE";
                message.m_number = std::int32_t(++n);
                message.m_text = "doomed";
                return true;
            },
            stop, result,
            [&](std::int64_t seen) {
                if (seen == 5000) {
                    (void)!::write(started[1], "x", 1);
                    ::pause();
                }
            });
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(started[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(started[0]);
    ::close(started[1]);
    ASSERT_EQ(m_archive.Open(Path()), ArchiveStatus::Ok);
    EXPECT_EQ(m_archive.MessageCount(), 1);
    EXPECT_TRUE(Subjects("doomed").empty());
    EXPECT_EQ(Subjects("kept"), std::vector<std::string>{"Before"});
}

TEST_F(ArchiveMessagesTest, AnArchivedMessageIsFoundInAnOpenPacketOfItsBoardThatHoldsIt) {
    auto packet = BuildArchivePacket(
        "ONE", {Message("1", "First", "a\xE3"), Message("2", "Second", "b\xE3")});
    Add(*packet);
    std::vector<ArchiveHit> hits;
    ASSERT_EQ(m_archive.Search(ParseArchiveQuery("subject:second"), 10, hits), ArchiveStatus::Ok);
    ArchivedMessage message;
    ASSERT_EQ(m_archive.Message(hits.at(0).m_id, message), ArchiveStatus::Ok);
    const MessageHeader* found = FindArchivedInPacket(*packet, message);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FieldText(found->m_subject), "Second");
    ArchivedMessage elsewhere = message;
    elsewhere.m_board = "TWO";
    EXPECT_EQ(FindArchivedInPacket(*packet, elsewhere), nullptr);
    ArchivedMessage earlier = message;
    earlier.m_date = "01-01-20";
    EXPECT_EQ(FindArchivedInPacket(*packet, earlier), nullptr);
}

TEST_F(ArchiveMessagesTest, AnArchivedMessageBecomesAPacketThatShowsItAsStored) {
    Add(*BuildArchivePacket("ONE", {Message("7", "Gruss", "\x1B[31mGr\xC3\xBC\xC3\x9F\x1B[0m\n",
                                            "Utf8 = true\nSender: J\xC3\xBCrgen\n")}));
    std::vector<ArchiveHit> hits;
    ASSERT_EQ(m_archive.Search(ParseArchiveQuery("gruss"), 10, hits), ArchiveStatus::Ok);
    ASSERT_EQ(hits.size(), 1u);
    ArchivedMessage message;
    ASSERT_EQ(m_archive.Message(hits[0].m_id, message), ArchiveStatus::Ok);
    Packet packet;
    ArchivedMessagePacket(message, packet);
    const MessageHeader* header = nullptr;
    ASSERT_EQ(GetCurrentHeader(packet, header), 0);
    EXPECT_EQ(GetMessageText(packet, *header).substr(0, message.m_body.size()), message.m_body);
    EXPECT_EQ(GetLongFields(packet, *header).m_from, "J\x81rgen");
    std::string storage;
    EXPECT_EQ(ShownBodyText(packet, *header, storage).substr(0, 6), "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(FieldText(header->m_number), "7");
}

} // namespace
} // namespace zor
