/*
 * Follows a user's replies from AddReply through kill, edit and pack to the next open, on real
 * folders below a temporary root. A reply is held in the packet in memory and in a recovery file
 * that keeps step with it, until PackRepliesNow puts it into a reply packet and the recovery file
 * goes. Many tests store replies, then break something (drop the packet object, kill a forked
 * child, fill the disk, block a path), open again and check which replies come back, in what
 * order, and which boxes were shown.
 */
#include "packet/ReplyStore.h"

#include "PacketTestSupport.h"
#include "compose/Compose.h"
#include "core/RawSettings.h"
#include "core/RecoveryFiles.h"
#include "core/StatusText.h"
#include "core/TextUtil.h"
#include "core/UserMessages.h"
#include "packet/MessageFile.h"
#include "platform/RecordingMessages.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zor;
using namespace zor::test;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

namespace fs = std::filesystem;

namespace {

// The unpacked sample is what ResumeSample copies into the work directory; the packet file serves
// the tests that open a packet by its path. The BBS id VISION3 gives the reply files their names.
const std::string kSample = std::string(ZOR_TEST_DATA) + "/samples/VISION3";
const std::string kSamplePacket = std::string(ZOR_TEST_DATA) + "/packets/VISION3.QWK";
const std::string kSampleReplies = std::string(ZOR_TEST_DATA) + "/replies/";

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A reply record as the editor hands it in: normalised header, body lines ending in 0xE3,
// blank-padded to whole blocks.
struct ReplyFields {
    char status = ' ';
    std::string to = "SysOp";
    std::string subject = "Re: Welcome";
    std::string text = "Thanks.";
    std::uint16_t conference = 1;
    // The last byte of the header, where 0x80 marks the reply as read.
    std::uint8_t last = ' ';
    // 0xE1 marks the reply as active and a blank as inactive.
    std::uint8_t active = 0xE1;
};

// The field is cleared first and at most N - 1 characters are copied, so a terminating zero
// remains however long the text is.
template <std::size_t N> void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::string Reply(const ReplyFields& fields) {
    std::string body = fields.text + '\xE3';
    // Rounds up to whole blocks of 128 bytes. "Thanks." with its line end is 8 bytes, and (8 +
    // 127) / 128 = 1 block; 128 bytes still fit into one block and 129 take two.
    body.resize((body.size() + BlockSize - 1) / BlockSize * BlockSize, ' ');
    MessageHeader header{};
    header.m_status = fields.status;
    // The number field of a reply holds the number of its conference, not one of its own.
    Put(header.m_number, std::to_string(fields.conference));
    Put(header.m_date, "12-22-26");
    Put(header.m_time, "10:00");
    Put(header.m_to, fields.to);
    Put(header.m_from, "testuser");
    Put(header.m_subject, fields.subject);
    Put(header.m_reference, "0");
    // The block count includes the header, so the shortest reply says 2.
    Put(header.m_blocks, std::to_string(1 + body.size() / BlockSize));
    header.m_active = fields.active;
    header.SetConferenceNumber(fields.conference);
    header.m_last = fields.last;
    return std::string(reinterpret_cast<const char*>(&header), BlockSize) + body;
}

// The view points into the string and owns nothing. A temporary such as Reply({}) lives until the
// end of the full expression, which covers the call it is passed to and no more.
std::span<const char> Span(const std::string& bytes) {
    return {bytes.data(), bytes.size()};
}

// A long enough text for a reply of `blocks` blocks.
std::string TextOfBlocks(int blocks) {
    // One block is the header and one byte the line end that Reply adds: for 3 blocks, 2 * 128 - 1
    // = 255 characters and the line end fill two body blocks exactly. `blocks` must be at least 2,
    // since 1 would make the length wrap round.
    return std::string(std::size_t(blocks - 1) * BlockSize - 1, 'x');
}

// A program folder, a home folder ($HOME) and a reply folder of their own; message boxes are
// answered from a table (else the default answer) and recorded.
class ReplyStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zor-replies-XXXXXX").string();
        // mkdtemp writes the final name into `pattern`, so m_root can be set only after it.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_replyDir = m_root / "replies";
        m_homeDir = m_root / "home";
        fs::create_directories(m_replyDir);
        fs::create_directories(m_homeDir);
        if (const char* home = std::getenv("HOME")) {
            m_oldHome = home;
        }
        ::setenv("HOME", m_homeDir.c_str(), 1);
        ::setenv("ZORHOME", (m_root / "program").c_str(), 1);
        // The environment has to point into the test's root before the paths are set up and the
        // settings opened. Otherwise the test would work in the folders of whoever runs it.
        InitPaths();
        OpenSettings((m_root / "program" / "ZORMAIL.INI").string());
        WriteStringOption("Reply Path", m_replyDir.string());
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            // The request is copied before it is answered, so a test can still compare its text
            // and style after the box has gone.
            m_shown.push_back(request);
            const auto it = m_answers.find(request.id);
            return it != m_answers.end() ? it->second : DefaultAnswer(request.style);
        });
    }

    void TearDown() override {
        // The hook holds `this`, so it must be taken out before the fixture is destroyed.
        SetMessageBoxHook(nullptr);
        CloseSettings();
        if (m_oldHome) {
            ::setenv("HOME", m_oldHome->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        // With an error code a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // Resumes the ViSiON/3 sample from the work directory (BBS id VISION3).
    static int ResumeSample(std::unique_ptr<Packet>& packet) {
        // The files are laid out as a session that ended early would leave them. Last-Pkt then
        // names the packet they belong to, and an empty name makes OpenPacket resume it. The
        // result is returned and not asserted, so that a forked child can call this and report
        // through its exit code.
        for (const auto& entry : fs::directory_iterator(kSample)) {
            fs::copy_file(entry.path(), fs::path(GetWorkDir()) / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
        WriteStringOption("Last-Pkt", kSamplePacket);
        return OpenPacket(nullptr, "", packet);
    }
    void OpenSample(std::unique_ptr<Packet>& packet) { ASSERT_EQ(ResumeSample(packet), 0); }

    // A packer that copies the reply file and adds its name (a packet names its member), so
    // that the packet holds the exact bytes of the reply file.
    void UseCopyingPacker() {
        const fs::path script = m_root / "copy-packer";
        // The packer gets the archive to write as $1 and the reply file as $2. Because cp replaces
        // the archive and does not add to it, a second pack leaves no trace of the first.
        WriteFile(script, "#!/bin/sh\ncp \"$2\" \"$1\" && printf %s \"$2\" >> \"$1\"\n");
        fs::permissions(script, fs::perms::owner_all);
        WriteStringOption("Zipper", script.string());
    }
    // The reply file inside a packet of the copying packer.
    static std::string PackedReplyFile(const fs::path& rep) {
        std::string bytes = Slurp(rep);
        const std::string name = "VISION3.MSG";
        EXPECT_TRUE(bytes.ends_with(name));
        // The smaller of the two lengths is taken off, so a packet shorter than the name gives an
        // empty string and not a wrapped length.
        return bytes.substr(0, bytes.size() - std::min(bytes.size(), name.size()));
    }

    std::vector<Text> Shown() const {
        std::vector<Text> numbers;
        for (const MessageBoxRequest& request : m_shown) {
            numbers.push_back(request.id);
        }
        return numbers;
    }

    // The stored replies in index order, each as its header and body blocks.
    static std::vector<std::string> StoredReplies(const Packet& packet) {
        std::vector<std::string> replies;
        for (std::int32_t i = 0; i < std::int32_t(packet.m_conferences[1].m_index.size()); ++i) {
            const MessageHeader* header = nullptr;
            EXPECT_EQ(GetHeader(packet, RepliesConference, i, header), 0);
            // The header and its body blocks lie one after the other in memory, so one copy of
            // BlockCount() blocks takes the whole reply. The copies stay valid after a kill or a
            // close, unlike the pointer from GetHeader.
            replies.emplace_back(reinterpret_cast<const char*>(header),
                                 std::size_t(header->BlockCount()) * BlockSize);
        }
        return replies;
    }

    // Without a recovery file this is an empty string.
    std::string RecoveryFile() const { return Slurp(RecoveryFilePath("VISION3")); }

    // A packer script of the test's own.
    std::string WritePacker(const std::string& name, const std::string& body) const {
        const fs::path script = m_root / name;
        WriteFile(script, "#!/bin/sh\n" + body);
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }

    // Stores one reply per subject (its text is the subject too); false when one failed.
    static bool Store(Packet& packet, std::initializer_list<const char*> subjects) {
        // Stops at the first failure, so the subjects after it are not stored.
        return std::all_of(subjects.begin(), subjects.end(), [&](const char* subject) {
            return AddReply(packet, Span(Reply({.subject = subject, .text = subject}))) == 0;
        });
    }
    static std::vector<std::string> Subjects(const Packet& packet) {
        std::vector<std::string> subjects;
        for (const std::string& reply : StoredReplies(packet)) {
            subjects.emplace_back(reinterpret_cast<const MessageHeader*>(reply.data())->m_subject);
        }
        return subjects;
    }
    // The subjects of the replies of a reply or recovery file, read by its block counts.
    static std::vector<std::string> FileSubjects(const std::string& file) {
        std::vector<std::string> subjects;
        // The first block holds the BBS id and is skipped. From there each reply is found through
        // the block count of the one before, so a wrong count shows up as wrong subjects.
        for (std::size_t at = BlockSize; at + BlockSize <= file.size();) {
            // In the file the subject takes 25 bytes from offset 71 and is padded with blanks. For
            // an all-blank field find_last_not_of gives npos, and npos + 1 is 0, so the whole
            // field is erased.
            std::string subject = file.substr(at + 71, 25);
            subject.erase(subject.find_last_not_of(' ') + 1);
            subjects.push_back(subject);
            // The count is 6 bytes at offset 116; "2" moves on by 256 bytes. At least one block is
            // always passed, so a zero or unreadable count cannot keep the loop in place.
            at += std::size_t(std::max(1, std::atoi(file.substr(at + 116, 6).c_str()))) * BlockSize;
        }
        return subjects;
    }
    // The reply file in a reply packet of the default Zipper, as unzip reads it.
    static std::string Unzipped(const fs::path& rep) { return UnzippedMember(rep, "VISION3.MSG"); }
    std::vector<std::string> ReplyDirNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_replyDir)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is read in no particular order, so the names are sorted to be comparable.
        // The list also exposes temporary files left behind.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_root;
    fs::path m_replyDir;
    fs::path m_homeDir;
    std::optional<std::string> m_oldHome;
    std::map<Text, int> m_answers;
    std::vector<MessageBoxRequest> m_shown;
};

// What the reply file holds of a stored reply: blank-padded raw fields, its number in the file
// at 125, a blank at 127 and the active flag.
std::string RawReply(const ReplyFields& fields, std::uint16_t sequence) {
    std::string raw = RawHeader({.number = std::to_string(fields.conference),
                                 .to = fields.to,
                                 .from = "testuser",
                                 .subject = fields.subject,
                                 .blocks = "2",
                                 .conference = fields.conference,
                                 .time = "10:00"});
    // These offsets count from 0: the date is at 8, the 12 blanks at 96, and the reply's number at
    // 125 with its low byte first. The block count is fixed at 2, so this suits replies whose text
    // fits into one block.
    raw.replace(8, 8, "12-22-26");
    raw.replace(96, 12, std::string(12, ' '));
    raw[125] = char(sequence & 0xFF);
    raw[126] = char(sequence >> 8);
    return raw;
}

TEST_F(ReplyStoreTest, ReplyFileHoldsTheIdBlockThenRawNumberedReplies) {
    UseCopyingPacker();
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    // Held read and inactive in memory: the file has them blank and active all the same.
    const ReplyFields first{.text = "One", .conference = 1, .last = 0x80, .active = ' '};
    const ReplyFields second{.to = "All", .subject = "News", .text = "Two", .conference = 0};
    ASSERT_EQ(AddReply(*packet, Span(Reply(first))), 0);
    ASSERT_EQ(AddReply(*packet, Span(Reply(second))), 0);

    ASSERT_EQ(PackRepliesNow(*packet), 0) << testing::PrintToString(Shown());
    const std::string file = PackedReplyFile(m_replyDir / "VISION3.REP");
    // One id block and two replies of a header and one body block each: 1 + 2 + 2 = 5.
    ASSERT_EQ(file.size(), 5 * BlockSize);
    EXPECT_EQ(file.substr(0, BlockSize), "VISION3" + std::string(121, ' '));
    // The first reply was stored read and inactive, yet the expected header has the blank and the
    // active flag of a normal one. Packing writes these bytes afresh and does not copy them from
    // memory.
    EXPECT_EQ(file.substr(BlockSize, BlockSize), RawReply(first, 1));
    EXPECT_EQ(file.substr(2 * BlockSize, BlockSize), Reply(first).substr(BlockSize));
    EXPECT_EQ(file.substr(3 * BlockSize, BlockSize), RawReply(second, 2));
    EXPECT_EQ(file[3 * BlockSize + 1], '0') << "the number field holds the conference";
    // Once the reply packet exists, the reply file and the recovery file are both superfluous. A
    // recovery file left here would offer sent replies again at the next open.
    EXPECT_FALSE(fs::exists(m_replyDir / "VISION3.MSG"));
    EXPECT_FALSE(fs::exists(RecoveryFilePath("VISION3")));
    EXPECT_THAT(Shown(), IsEmpty());
}

TEST_F(ReplyStoreTest, RecoveryFileGrowsByEachReplyAsHeldInMemory) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    WriteIntOption("Quoting", 0x101); // upper-case To, From and Subject
    const ReplyFields first{.text = "lower text", .last = 0x80};
    const ReplyFields second{.text = TextOfBlocks(3)};
    ASSERT_EQ(AddReply(*packet, Span(Reply(first))), 0);
    ASSERT_EQ(AddReply(*packet, Span(Reply(second))), 0);

    const std::string recovery = RecoveryFile();
    // The id block, a reply of two blocks and one of three. The second reply therefore starts at
    // block 3.
    ASSERT_EQ(recovery.size(), (1 + 2 + 3) * BlockSize);
    EXPECT_EQ(recovery.substr(0, BlockSize), "VISION3" + std::string(121, ' '));
    EXPECT_EQ(recovery.substr(BlockSize + 21, 25), "SYSOP" + std::string(20, ' '));
    EXPECT_EQ(recovery.substr(BlockSize + 46, 25), "TESTUSER" + std::string(17, ' '));
    EXPECT_EQ(recovery.substr(BlockSize + 71, 25), "RE: WELCOME" + std::string(14, ' '));
    // Unlike the packed reply file, the recovery file keeps the state held in memory: no number
    // yet in the two bytes at 125, and the read mark 0x80 in the last one.
    EXPECT_EQ(recovery.substr(BlockSize + 125, 3), std::string("\0\0\x80", 3));
    // The setting affects the header fields only; the body stays in lower case.
    EXPECT_EQ(recovery.substr(2 * BlockSize, BlockSize), Reply(first).substr(BlockSize));
    EXPECT_EQ(recovery.substr(3 * BlockSize + 116, 6), "3     ");

    ASSERT_EQ(packet->m_replyCount, 2);
    // The block total covers the replies alone, 2 + 3 = 5, without the id block of the file.
    ASSERT_EQ(packet->m_replyBlockCount, 5);
    // In memory the To field starts at 24 and not at 21 as in the file, because number, date and
    // time each have a byte for a terminating zero before it: 1 + 8 + 9 + 6 = 24 against 1 + 7 + 8
    // + 5 = 21.
    EXPECT_STREQ(StoredReplies(*packet)[0].c_str() + 24, "SYSOP");
    EXPECT_EQ(StoredReplies(*packet)[1].substr(BlockSize), Reply(second).substr(BlockSize));
    EXPECT_NE(packet->m_conferences[RepliesConference].m_flags & Conference::RepliesChanged, 0);
}

TEST_F(ReplyStoreTest, AddKillPackAndReopenGivesTheSameReplies) {
    std::unique_ptr<Packet> packet;
    ASSERT_EQ(OpenPacket(nullptr, kSamplePacket, packet), 0);
    const std::vector<std::string> replies = {Reply({.text = "first"}),
                                              Reply({.text = TextOfBlocks(4)}),
                                              Reply({.to = "All", .text = "third"})};
    for (const std::string& reply : replies) {
        ASSERT_EQ(AddReply(*packet, Span(reply)), 0);
    }
    // KillReply acts on the current message, so the replies conference and the position have to be
    // selected first.
    ASSERT_EQ(SelectConference(*packet, RepliesConference), 0);
    ASSERT_EQ(SelectMessage(*packet, 1), 0);
    ASSERT_EQ(KillReply(*packet), 0);
    EXPECT_EQ(packet->m_currentPosition, 1) << "the reply after the killed one";
    ASSERT_EQ(PackRepliesNow(*packet), 0);
    EXPECT_TRUE(fs::exists(m_replyDir / "VISION3.REP"));
    EXPECT_FALSE(fs::exists(m_replyDir / "VISION3.MSG"));
    EXPECT_FALSE(fs::exists(RecoveryFilePath("VISION3")));
    ASSERT_EQ(ClosePacket(packet), 0);

    ASSERT_EQ(OpenPacket(nullptr, kSamplePacket, packet), 0);
    const std::vector<std::string> taken = StoredReplies(*packet);
    ASSERT_EQ(taken.size(), 2u);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        // The middle reply was killed, so the two left over correspond to entries 0 and 2.
        std::string expected = replies[i * 2];
        expected[125] = char(i + 1); // numbered in the reply file
        // The whole header and body are compared. Apart from the number set above, packing,
        // unpacking and conversion must give back every byte.
        EXPECT_EQ(taken[i], expected) << i;
    }
    EXPECT_EQ(packet->m_replyCount, 2);
    EXPECT_THAT(Shown(), IsEmpty());
}

struct SampleReplyPacket {
    const char* file;
    std::vector<std::string> subjects;
};

class SampleReplyPacketTest : public ReplyStoreTest,
                              public testing::WithParamInterface<SampleReplyPacket> {};

TEST_P(SampleReplyPacketTest, TakesOverTheRepliesBeforeAnyDamage) {
    fs::copy_file(kSampleReplies + GetParam().file, m_replyDir / "VISION3.REP");
    // The copy takes on the permissions of its source, so a read-only test tree would otherwise
    // leave a reply packet that cannot be written.
    fs::permissions(m_replyDir / "VISION3.REP", fs::perms::owner_read | fs::perms::owner_write);
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    std::vector<std::string> subjects;
    for (const std::string& reply : StoredReplies(*packet)) {
        subjects.emplace_back(reinterpret_cast<const MessageHeader*>(reply.data())->m_subject);
    }
    EXPECT_EQ(subjects, GetParam().subjects);
    EXPECT_EQ(packet->m_replyCount, std::int32_t(subjects.size()));
    EXPECT_TRUE(fs::exists(m_replyDir / "VISION3.REP")) << "kept until replaced";
    // The folder or file used for unpacking the reply packet must not outlive the open.
    EXPECT_FALSE(fs::exists(fs::path(GetWorkDir()) / "REP.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Vision3, SampleReplyPacketTest,
                         testing::Values(SampleReplyPacket{"VISION3.REP", {"Re: Welcome"}},
                                         SampleReplyPacket{"TRUNCATED.REP", {}}),
                         [](const auto& info) {
                             // A dot is not allowed in a test name; the first five letters are
                             // free of it and still tell the two samples apart.
                             return std::string(info.param.file).substr(0, 5);
                         });

TEST_F(ReplyStoreTest, ReplyPacketOlderThanThePacketIsOfferedForDeletion) {
    for (const int answer : {MBID_YES, MBID_NO}) {
        m_shown.clear();
        m_answers[Text::DeleteOldReplyPacket] = answer;
        const fs::path rep = m_replyDir / "VISION3.REP";
        fs::copy_file(kSampleReplies + "VISION3.REP", rep, fs::copy_options::overwrite_existing);
        // One hour older than the packet is enough for the reply packet to count as left over from
        // an earlier exchange.
        fs::last_write_time(rep, fs::last_write_time(kSamplePacket) - std::chrono::hours(1));
        std::unique_ptr<Packet> packet;
        OpenSample(packet);
        EXPECT_THAT(Shown(), ElementsAre(Text::DeleteOldReplyPacket));
        EXPECT_EQ(fs::exists(rep), answer == MBID_NO);
        // Keeping the old reply packet also means taking its reply over, so No gives one reply and
        // Yes none.
        EXPECT_EQ(packet->m_replyCount, answer == MBID_NO ? 1 : 0);
    }
}

TEST_F(ReplyStoreTest, LoadReplyFileStopsAtADamagedBlockCount) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    // A whole reply of two blocks stands before each damaged tail and must survive in every case.
    const std::string good = RawHeader({.blocks = "2"}) + TextBlock("kept");
    struct Case {
        std::string tail;
        int result;
        std::vector<std::int32_t> blocks; // of each reply taken
    };
    // A count that is zero or no number ends the reading with -1, because nothing tells where the
    // next reply starts. A count of 9 is larger than the file and is cut to the two blocks
    // present, with success. A piece smaller than a block is ignored.
    const std::vector<Case> cases = {
        {RawHeader({.blocks = "0"}) + TextBlock(), -1, {2}},
        {RawHeader({.blocks = "junk"}) + TextBlock(), -1, {2}},
        {RawHeader({.blocks = "9"}) + TextBlock(), 0, {2, 2}}, // cut to what is there
        {"partial block", 0, {2}},
    };
    for (const Case& c : cases) {
        // The packet borrows only the conference list, and its replies are cleared, so
        // LoadReplyFile is tested by itself without the questions an open would ask.
        Packet fresh;
        fresh.m_conferences = packet->m_conferences;
        fresh.m_conferences[RepliesConference].m_index.clear();
        const fs::path file = m_root / "TEST.MSG";
        WriteFile(file, FirstBlock() + good + c.tail);
        EXPECT_EQ(LoadReplyFile(fresh, file.string()), c.result) << c.tail;
        std::vector<std::int32_t> blocks;
        for (const std::string& reply : StoredReplies(fresh)) {
            blocks.push_back(reinterpret_cast<const MessageHeader*>(reply.data())->BlockCount());
        }
        EXPECT_EQ(blocks, c.blocks) << c.tail;
        // The block total and the size of the reply buffer have to agree after a damaged file too.
        EXPECT_EQ(fresh.m_replyBlockCount * BlockSize, fresh.m_replies.size());
    }
}

TEST_F(ReplyStoreTest, ReplyStoredBeforeAKillIsRecoveredOnTheNextOpen) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    const std::string first = Reply({.text = "before the crash"});
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child shares the files on disk but has its own copy of the packet in memory. What it
    // stores reaches this process through the recovery file alone, as after a real crash.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const char done = AddReply(*packet, Span(first)) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &done, 1);
        ::pause(); // killed here, before the second reply
        AddReply(*packet, Span(Reply({.text = "never stored"})));
        ::_exit(0);
    }
    char done = 0;
    // The read waits until the child has stored the first reply, so the kill cannot come too
    // early.
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(done, 'y');
    // Destroying the object is not the same as ClosePacket: nothing is packed and the recovery
    // file stays. Other tests here use the same step for a crash.
    packet.reset(); // the crashed session's packet, never closed

    m_answers[Text::RecoverReplies] = MBID_YES;
    OpenSample(packet);
    EXPECT_THAT(Shown(), ElementsAre(Text::RecoverReplies, Text::PackRestoredReplies));
    EXPECT_NE(m_shown[0].text.find("(VISION3)"), std::string::npos);
    EXPECT_THAT(StoredReplies(*packet), ElementsAre(first));
    // Recovered replies count as changed, so that they are packed later even if the user does
    // nothing more.
    EXPECT_NE(packet->m_conferences[RepliesConference].m_flags & Conference::RepliesChanged, 0);
    // The recovery file still holds it, and goes on growing.
    ASSERT_EQ(AddReply(*packet, Span(Reply({.text = "after"}))), 0);
    // The id block and two replies of two blocks: the second was added behind the recovered one
    // and did not start a new file.
    EXPECT_EQ(RecoveryFile().size(), 5 * BlockSize);
}

TEST_F(ReplyStoreTest, FailingPackerSalvagesTheReplyFileAndKeepsTheRecoveryFile) {
    // No program of this name exists, so the pack fails after the reply file was written and
    // before there is an archive.
    WriteStringOption("Zipper", "zor-no-such-packer");
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    ASSERT_EQ(AddReply(*packet, Span(Reply({}))), 0);
    const std::string recovery = RecoveryFile();

    EXPECT_NE(PackRepliesNow(*packet), 0);
    EXPECT_THAT(Shown(), ElementsAre(Text::PackerNotFound, Text::ReplyPacketFailed));
    EXPECT_EQ(m_shown[1].text,
              "ZOR Mail/2 failed to create the reply file [VISION3.REP].\r\rThe archiver program "
              "could not pack the file [" +
                  (m_replyDir / "VISION3.MSG").string() +
                  "].\r\rYou may be able to salvage the messages in the file [" +
                  (m_replyDir / "VISION3.MSG").string() + "] or [" +
                  (m_homeDir / "VISION3.MSG").string() +
                  "] by packing one of them into [VISION3.REP] (using ZIP, LHA, etc).\r");
    const std::string reply = Slurp(m_replyDir / "VISION3.MSG");
    // The id block and one reply of two blocks. The copy in the home folder has to match it byte
    // for byte, because the text shown offers the user either of the two.
    EXPECT_EQ(reply.size(), 3 * BlockSize);
    EXPECT_EQ(Slurp(m_homeDir / "VISION3.MSG"), reply);
    EXPECT_EQ(RecoveryFile(), recovery);
    EXPECT_FALSE(fs::exists(m_replyDir / "VISION3.REP"));
}

// The reply file on /dev/full: every write fails as on a full disk.
TEST_F(ReplyStoreTest, FullDiskForTheReplyFileIsNamedAndOnlyExistingFilesAreOffered) {
    UseCopyingPacker();
    // The pass without a recovery file comes first. The other one leaves its file behind, and
    // cleaning would keep that for the next open, which would then ask a question not expected
    // here.
    for (const bool recoveryKept : {false, true}) {
        SCOPED_TRACE(recoveryKept ? "recovery file kept" : "no recovery file");
        m_shown.clear();
        std::unique_ptr<Packet> packet;
        OpenSample(packet);
        ASSERT_EQ(AddReply(*packet, Span(Reply({}))), 0);
        if (!recoveryKept) {
            // With the recovery file gone and the reply file unwritable no copy is left on disk,
            // so the text must not point the user to one.
            fs::remove(RecoveryFilePath("VISION3"));
        }
        // The reply file is written through "<name>.new" (ReplaceFile).
        const fs::path msg = m_replyDir / "VISION3.MSG";
        const fs::path written = m_replyDir / "VISION3.MSG.new";
        fs::create_symlink("/dev/full", written);
        EXPECT_NE(PackRepliesNow(*packet), 0);
        ASSERT_THAT(Shown(), ElementsAre(Text::ReplyPacketFailed));
        const std::string salvage =
            recoveryKept ? "You may be able to salvage the messages in the file [" +
                               RecoveryFilePath("VISION3") +
                               "] by packing it into [VISION3.REP] (using ZIP, LHA, etc)."
                         : "No file holds a copy of the messages.";
        EXPECT_EQ(m_shown[0].text, "ZOR Mail/2 failed to create the reply file [VISION3.REP].\r\r"
                                   "The disk is full: the file [" +
                                       msg.string() + "] could not be written.\r\r" + salvage +
                                       "\r");
        // symlink_status looks at the link itself and not at /dev/full behind it. A failed write
        // has to clear away its temporary name, or that would be in the way of the next pack.
        EXPECT_FALSE(fs::exists(fs::symlink_status(written)));
        EXPECT_FALSE(fs::exists(msg));
        EXPECT_FALSE(fs::exists(m_homeDir / "VISION3.MSG"));
        EXPECT_FALSE(fs::exists(m_replyDir / "VISION3.REP"));
        packet.reset();
        CleanWorkDir(nullptr);
    }
}

TEST_F(ReplyStoreTest, UncreatableReplyDirectoryFallsBackToHome) {
    UseCopyingPacker();
    const std::string missing = (m_root / "no such folder").string();
    // The folder named in the setting does not exist. The pack still succeeds, in the home folder,
    // after one notice that names the folder it could not use.
    WriteStringOption("Reply Path", missing);
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    ASSERT_EQ(AddReply(*packet, Span(Reply({}))), 0);
    ASSERT_EQ(PackRepliesNow(*packet), 0);
    EXPECT_THAT(Shown(), ElementsAre(Text::ReplyPacketToHome));
    EXPECT_NE(m_shown[0].text.find(missing), std::string::npos);
    EXPECT_EQ(PackedReplyFile(m_homeDir / "VISION3.REP").size(), 3 * BlockSize);
    EXPECT_FALSE(fs::exists(m_homeDir / "VISION3.MSG"));
}

TEST_F(ReplyStoreTest, FullDiskLeavesTheStoredRepliesWholeAndTellsTheUser) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    ASSERT_EQ(AddReply(*packet, Span(Reply({}))), 0);
    const std::string before = RecoveryFile();
    // The size limit holds for a whole process, so it is set in a child and leaves the test
    // process free to write.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for part of the next reply only: the write comes back short.
        ::signal(SIGXFSZ, SIG_IGN);
        // The recovery file may grow by 100 bytes, but the next reply needs 3 * 128 = 384. With
        // SIGXFSZ ignored the write fails or comes back short, and the process lives on to deal
        // with it.
        const rlimit limit{before.size() + 100, before.size() + 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int result = AddReply(*packet, Span(Reply({.text = TextOfBlocks(3)})));
        const bool told = !m_shown.empty() && m_shown.back().id == Text::RecoveryWriteFailed;
        // The reply is held in memory although it could not be put on disk, so the count is 2
        // beside the error result.
        const bool kept = packet->m_replyCount == 2;
        ::_exit(result == ReplyNotRecoverable && told && kept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A failed EXPECT in the child would not reach this process, so its three findings are folded
    // into the exit code.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The part of the reply that did fit has been taken off again. A torn reply at the end would
    // otherwise spoil whatever is appended later.
    EXPECT_EQ(RecoveryFile(), before);
}

TEST_F(ReplyStoreTest, UnwritableRecoveryFileKeepsTheReplyAndSaysSo) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    fs::create_directory(RecoveryFilePath("VISION3")); // in the way of the file
    // ReplyNotRecoverable is a warning and not a refusal: the reply is in the packet, and a caller
    // that added it again would store it twice.
    EXPECT_EQ(AddReply(*packet, Span(Reply({}))), ReplyNotRecoverable);
    EXPECT_THAT(Shown(), ElementsAre(Text::RecoveryWriteFailed));
    EXPECT_EQ(packet->m_replyCount, 1);
}

TEST_F(ReplyStoreTest, RefusedBbsIdWritesNothingAnywhere) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    packet->m_bbs.m_bbsId = "../EVIL";
    EXPECT_EQ(AddReply(*packet, Span(Reply({}))), -1);
    // The refused AddReply stored nothing. An index entry is put in by hand so that packing has
    // something to do and gets as far as the id.
    packet->m_conferences[RepliesConference].m_index.push_back(0);
    EXPECT_EQ(PackRepliesNow(*packet), -1);
    EXPECT_THAT(Shown(), ElementsAre(Text::BbsIdUnfitForReplies, Text::BbsIdUnfitForReplies));
    EXPECT_NE(m_shown[0].text.find("'../EVIL'"), std::string::npos);
    EXPECT_EQ(packet->m_replyCount, 0);
    EXPECT_FALSE(fs::exists(fs::path(GetProgramDir()) / "EVIL.MSG"));
    // From the reply folder the id would lead one level up, to m_root, so a file would turn up
    // here if the id were used in a path.
    EXPECT_FALSE(fs::exists(m_root / "EVIL.MSG"));
    EXPECT_FALSE(fs::exists(m_root / "EVIL.REP"));
}

TEST_F(ReplyStoreTest, PacketWithARefusedBbsIdOpensAndSaysSo) {
    std::unique_ptr<Packet> packet;
    std::string control = ControlText({{1, "General"}});
    // The new id has the same seven characters' length as the one it replaces, so the rest of the
    // control text is unchanged. The sample text must contain TESTBBS, as replace throws when
    // given npos.
    control.replace(control.find("TESTBBS"), 7, "../EVIL");
    WriteFile(fs::path(GetWorkDir()) / "CONTROL.DAT", control);
    WriteFile(fs::path(GetWorkDir()) / "MESSAGES.DAT", FirstBlock() + RawHeader({}) + TextBlock());
    WriteStringOption("Last-Pkt", kSamplePacket);
    ASSERT_EQ(OpenPacket(nullptr, "", packet), 0);
    EXPECT_EQ(packet->m_bbs.m_bbsId, "../EVIL");
    EXPECT_THAT(Shown(), ElementsAre(Text::BbsIdUnfitForReplies));
}

TEST_F(ReplyStoreTest, CleaningKeepsAnUnsentRecoveryFileAndTheNextOpenOffersIt) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    const std::string first = Reply({.text = "unsent"});
    ASSERT_EQ(AddReply(*packet, Span(first)), 0);
    packet.reset(); // a crash: the packet is never closed
    // A file of this kind in the work directory is no recovery file and has to go with the
    // cleaning, while the recovery file is moved and not deleted.
    WriteFile(fs::path(GetWorkDir()) / "REPLY.MSG", "editor text, no recovery file");

    EXPECT_EQ(CheckPreviousSession(nullptr), 0); // Text::ContinueWithOldPacket answered No
    const std::string kept = KeptRecoveryPath("VISION3");
    EXPECT_THAT(Shown(), ElementsAre(Text::ContinueWithOldPacket, Text::RepliesKeptUnsent));
    EXPECT_NE(m_shown[1].text.find(kept), std::string::npos);
    EXPECT_EQ(Slurp(kept).size(), 3 * BlockSize);
    EXPECT_FALSE(fs::exists(GetWorkDir() + "/REPLY.MSG"));

    // A second unsent file joins the kept one.
    const ReplyFields secondFields{.text = "also unsent"};
    const std::string second = Reply(secondFields);
    // Written as the recovery file would hold it, with the number 0 that replies have before they
    // are packed.
    WriteFile(RecoveryFilePath("VISION3"), "VISION3" + std::string(121, ' ') +
                                               RawReply(secondFields, 0) +
                                               second.substr(BlockSize));
    CleanWorkDir(nullptr);
    // The merged file has a single id block: 1 + 2 + 2 = 5, not the 6 that joining the two files
    // end to end would give.
    EXPECT_EQ(Slurp(kept).size(), 5 * BlockSize);

    m_shown.clear();
    m_answers[Text::RecoverReplies] = MBID_YES;
    OpenSample(packet);
    EXPECT_THAT(Shown(), ElementsAre(Text::RecoverReplies, Text::PackRestoredReplies));
    // The kept reply comes first because it is the older one; the later file was added behind it.
    EXPECT_THAT(StoredReplies(*packet), ElementsAre(first, second));
    EXPECT_FALSE(fs::exists(kept));
    // The replies have moved into the recovery file of this session. If the kept file stayed as
    // well, the next open could offer them twice.
    EXPECT_EQ(RecoveryFile().size(), 5 * BlockSize);
}

TEST_F(ReplyStoreTest, RecoveryDeclinedDeletesTheFile) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    ASSERT_EQ(AddReply(*packet, Span(Reply({}))), 0);
    packet.reset();
    // The default answer to the recovery question is No, so the replies are given up and the file
    // is deleted. A later open would have nothing to offer.
    OpenSample(packet); // 113 answered No
    EXPECT_THAT(Shown(), ElementsAre(Text::RecoverReplies));
    EXPECT_EQ(packet->m_replyCount, 0);
    EXPECT_FALSE(fs::exists(RecoveryFilePath("VISION3")));
}

// The step of the recovery at which the child is killed.
int g_killAtStep = 0;

void KillAtStep() {
    // Counts down to the step wanted: with 2 the first call leaves 1 and the second raises the
    // signal. SIGKILL cannot be caught, so no destructor or exit handler tidies up afterwards.
    if (--g_killAtStep == 0) {
        ::raise(SIGKILL);
    }
}

// A start that cleans the work directory (a recovery file there joins the kept one) and
// opens the packet (the kept file joins the new recovery file) is killed after each step in
// turn; the next start offers and packs every reply exactly once.
TEST_F(ReplyStoreTest, RecoveryKilledAtAnyStepOffersEachReplyOnce) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    ASSERT_TRUE(Store(*packet, {"K1", "K2"}));
    packet.reset(); // a crash
    // Cleaning moves the recovery file to the kept one. Its contents are remembered so that every
    // round can start from the same files.
    CleanWorkDir(nullptr);
    const std::string kept = Slurp(KeptRecoveryPath("VISION3"));
    ASSERT_THAT(FileSubjects(kept), ElementsAre("K1", "K2"));
    const ReplyFields later{.subject = "W1", .text = "W1"};
    const std::string recovery =
        ReplyFileFirstBlock("VISION3") + RawReply(later, 0) + Reply(later).substr(BlockSize);
    WriteStringOption("Zipper", "zip -j");
    const fs::path rep = m_replyDir / "VISION3.REP";

    int killedSteps = 0;
    // There is no upper bound because the number of steps is a result of the test. The loop ends
    // with the first round in which the child gets through all steps alive.
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed after step " + std::to_string(step));
        fs::remove(rep);
        // Both files are written anew, since the round before used them up.
        WriteFile(KeptRecoveryPath("VISION3"), kept);
        WriteFile(RecoveryFilePath("VISION3"), recovery);
        m_answers[Text::RecoverReplies] = MBID_YES;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set in the child only. The process that checks the result afterwards has no hook and
            // is not killed.
            g_killAtStep = step;
            SetRecoveryStepHook(KillAtStep);
            // Cleaning joins the recovery file to the kept one, and the open below joins the kept
            // one to the new recovery file. Each move adds the replies to the target first and
            // removes the source second, so a kill between the two leaves replies in both files.
            CleanWorkDir(nullptr);
            std::unique_ptr<Packet> opened;
            ::_exit(ResumeSample(opened));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        // Anything but the intended kill or an exit code of 0 is a failure of the child itself and
        // must not pass for a killed step.
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;

        m_shown.clear();
        CheckPreviousSession(nullptr); // Text::ContinueWithOldPacket, if asked, answered No
        OpenSample(packet);
        const std::vector<Text> shown = Shown();
        // One question for all the replies, not one for each file that holds some of them.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), Text::RecoverReplies), 1);
        // A kill between the two steps of a move leaves the same reply in both files. The next
        // merge has to recognise it, or K1 or W1 would appear twice here.
        EXPECT_THAT(Subjects(*packet), ElementsAre("K1", "K2", "W1"));
        ASSERT_EQ(PackRepliesNow(*packet), 0);
        EXPECT_THAT(FileSubjects(Unzipped(rep)), ElementsAre("K1", "K2", "W1"));
        EXPECT_FALSE(fs::exists(KeptRecoveryPath("VISION3")));
        packet.reset();
        CleanWorkDir(nullptr);
        if (!killed) {
            break;
        }
        ++killedSteps;
    }
    // Rounds 1 to 4 are killed and round 5 gets through. A change in the number of steps makes
    // this fail, so that the kill points are looked at again.
    EXPECT_EQ(killedSteps, 4) << "two moves of two steps each";
}

TEST_F(ReplyStoreTest, PackingWithoutRepliesAsksBeforeDeletingTheOldPacket) {
    for (const int answer : {MBID_NO, MBID_YES}) {
        m_shown.clear();
        m_answers[Text::DeleteEmptiedReplyPacket] = answer;
        WriteFile(m_replyDir / "VISION3.REP", "old");
        std::unique_ptr<Packet> packet;
        OpenSample(packet);
        // The file is no real archive, and what the open had to say about it is not the subject
        // here.
        m_shown.clear();
        // Adding and killing a reply leaves the packet changed but empty, which is the state in
        // which closing has to ask about the old reply packet.
        ASSERT_EQ(AddReply(*packet, Span(Reply({}))), 0);
        ASSERT_EQ(SelectConference(*packet, RepliesConference), 0);
        ASSERT_EQ(KillReply(*packet), 0);
        EXPECT_EQ(packet->m_conferences[RepliesConference].m_index.size(), 0u);
        EXPECT_EQ(packet->m_currentPosition, -1);

        ASSERT_EQ(ClosePacket(packet), 0);
        EXPECT_THAT(Shown(), ElementsAre(Text::DeleteEmptiedReplyPacket));
        EXPECT_NE(m_shown[0].text.find((m_replyDir / "VISION3.REP").string()), std::string::npos);
        EXPECT_EQ(fs::exists(m_replyDir / "VISION3.REP"), answer == MBID_NO);
        EXPECT_FALSE(fs::exists(RecoveryFilePath("VISION3"))) << "nothing left to recover";
        CleanWorkDir(nullptr);
    }
}

struct ControlCase {
    const char* name;
    bool doorControl;
    const char* controlName; // DOOR.ID's; nullptr keeps the sample's
    // nullptr and an empty string differ: the first leaves the sample's name in place, the second
    // takes it away.
    const char* netmailName; // the name given to conference 1
    std::string to, subject, bodyStart;
    std::uint16_t filedUnder;
};

class ControlMessageTest : public ReplyStoreTest,
                           public testing::WithParamInterface<ControlCase> {};

TEST_P(ControlMessageTest, DropRequestBecomesAControlMessage) {
    const ControlCase& c = GetParam();
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    if (!c.doorControl) {
        // Without the door's data the request has to fall back on the QMAIL form.
        packet->m_door = {};
    }
    if (c.controlName != nullptr) {
        packet->m_door.m_controlName = c.controlName;
    }
    // The packet's conferences start at index 2, so index 3 is conference 1 and index 2, used
    // below, is conference 0.
    packet->m_conferences[3].m_name = c.netmailName;
    ASSERT_EQ(RequestDrop(*packet, 2), 0); // conference 0, "Email"
    AddControlMessages(*packet);

    const std::vector<std::string> replies = StoredReplies(*packet);
    ASSERT_EQ(replies.size(), 1u);
    const auto& header = *reinterpret_cast<const MessageHeader*>(replies[0].data());
    EXPECT_EQ(header.m_status, '*');
    EXPECT_STREQ(header.m_to, c.to.c_str());
    EXPECT_STREQ(header.m_subject, c.subject.c_str());
    EXPECT_STREQ(header.m_from, "testuser");
    EXPECT_STREQ(header.m_reference, "0");
    EXPECT_EQ(header.BlockCount(), 2);
    EXPECT_EQ(header.m_active, 0xE1);
    // A conference named netmail attracts the QMAIL form, so that message is filed under 1
    // although the request concerns conference 0. The form for the door stays under 0, the
    // conference to be dropped.
    EXPECT_EQ(header.ConferenceNumber(), c.filedUnder);
    EXPECT_STREQ(header.m_number, std::to_string(c.filedUnder).c_str());
    // In the door's form the first line is empty, so the body begins with the line end itself.
    const std::string body = c.bodyStart + '\xE3' + GetTaglinePrefix() + '\xE3';
    EXPECT_EQ(replies[0].substr(BlockSize, body.size()), body);
    // The rest of the block is filled with zeros and not with the blanks of an ordinary reply.
    EXPECT_EQ(replies[0][BlockSize + body.size()], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ControlMessageTest,
    testing::Values(
        ControlCase{"DoorId", true, nullptr, "General", "VISION3", "DROP", "", 0},
        // The door takes the conference from where the message is filed: never NETMAIL.
        ControlCase{"DoorIdBesideNetmail", true, nullptr, "netmail", "VISION3", "DROP", "", 0},
        // No name to send it to: the QMAIL form, never a blank To.
        ControlCase{"DoorIdWithoutName", true, "", "netmail", "QMAIL", "CONFIG", "DROP 0", 1},
        ControlCase{"Qmail", false, nullptr, "General", "QMAIL", "CONFIG", "DROP 0", 0},
        ControlCase{"Netmail", false, nullptr, "netmail", "QMAIL", "CONFIG", "DROP 0", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyStoreTest, ClosingPacksControlMessagesForMembershipChanges) {
    UseCopyingPacker();
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    // The request alone puts nothing into the replies. Closing turns it into a control message and
    // packs that, without a call from the test.
    ASSERT_EQ(RequestAdd(*packet, 3), 0);
    ASSERT_EQ(ClosePacket(packet), 0);
    const std::string rep = PackedReplyFile(m_replyDir / "VISION3.REP");
    ASSERT_EQ(rep.size(), 3 * BlockSize);
    // The subject field starts at offset 71 of the first reply's header.
    EXPECT_EQ(rep.substr(BlockSize + 71, 3), "ADD");
}

// Makes the program start in `dir` for the life of the object.
class StartedIn {
public:
    // The old folder is stored before the body changes it. The destructor puts it back also when a
    // failed ASSERT leaves the test early, and that matters because the current folder belongs to
    // the whole process.
    explicit StartedIn(const fs::path& dir) : m_old(fs::current_path()) { fs::current_path(dir); }
    ~StartedIn() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

// Without "Reply Path" the reply packet goes beside the packet and is found there again
// whatever the start directory (the packet was named relative to the first one); a relative
// setting is taken from the packet's folder. Pack Replies says where the packet went, the
// folder's name as the file system spells it.
TEST_F(ReplyStoreTest, ReplyPacketGoesBesideThePacketWhereverTheProgramStarts) {
    // Blanks and letters outside ASCII in the name test the call of the packer as well as the text
    // shown in the status line.
    const fs::path downloads = m_root / "My Packets ñandú €";
    fs::create_directories(downloads / "up");
    fs::copy_file(kSamplePacket, downloads / "VISION3.QWK");
    const std::pair<const char*, fs::path> cases[] = {
        {"", downloads}, {"up", downloads / "up"}, {"./up/../up/", downloads / "up"}};
    for (const auto& [setting, folder] : cases) {
        SCOPED_TRACE(setting);
        WriteStringOption("Reply Path", setting);
        RecordingMessages messages;
        std::vector<std::string> status;
        messages.SetResponder([&](const RecordedMessage& message) -> MsgParam {
            if (message.msg == UM_STATUSTEXT) {
                // The text is fetched while the message is being handled, and the last one of the
                // session is compared later.
                status.push_back(TakeStatusText(message.mp1).m_utf8);
            }
            return 0;
        });
        const WindowHandle window = RecordingMessages::FakeWindow(1);
        std::unique_ptr<Packet> packet;
        {
            // The packet is opened by a bare file name, so this scope has to cover the open. Its
            // end puts the start folder back.
            const StartedIn start(downloads);
            ASSERT_EQ(OpenPacket(window, "VISION3.QWK", packet), 0);
            ASSERT_TRUE(Store(*packet, {"Beside"}));
            ASSERT_EQ(PackRepliesNow(*packet), 0);
        }
        const fs::path rep = folder / "VISION3.REP";
        EXPECT_THAT(FileSubjects(Unzipped(rep)), ElementsAre("Beside"));
        ASSERT_FALSE(status.empty());
        // The setting "./up/../up/" has to appear as the plain folder name, which is why the
        // expected path is normalised.
        EXPECT_EQ(status.back(), "Replies packed into " + rep.lexically_normal().string());
        packet.reset();

        // The next session resumes the packet from elsewhere and takes the packet over.
        const StartedIn elsewhere(m_homeDir);
        // An empty name resumes the last packet. Its replies turn up only if the packet's folder
        // was remembered in a form that does not depend on where the program starts.
        ASSERT_EQ(OpenPacket(window, "", packet), 0);
        EXPECT_THAT(Subjects(*packet), ElementsAre("Beside"));
        packet.reset();
        // The next setting must start without a reply packet, or "Beside" could be found twice.
        fs::remove(rep);
        CleanWorkDir(nullptr);
    }
    EXPECT_THAT(Shown(), IsEmpty());
}

// After a crash neither a killed reply nor the old version of an edited one comes back, also
// when they were taken over from the reply packet.
TEST_F(ReplyStoreTest, RecoveryFileFollowsKillAndEdit) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    ASSERT_TRUE(Store(*packet, {"A", "B", "C"}));
    // Closing packs the three replies, so after the next open they come from the reply packet and
    // no recovery file holds them yet.
    ASSERT_EQ(ClosePacket(packet), 0);

    OpenSample(packet); // takes the reply packet over
    ASSERT_THAT(Subjects(*packet), ElementsAre("A", "B", "C"));
    ASSERT_EQ(SelectConference(*packet, RepliesConference), 0);
    ASSERT_EQ(SelectMessage(*packet, 1), 0);
    ASSERT_EQ(KillReply(*packet), 0);
    const MessageHeader* edited = nullptr;
    // B has been killed, so index 1 is now C.
    ASSERT_EQ(GetHeader(*packet, RepliesConference, 1, edited), 0);
    const ComposeRequest edit = MakeComposeRequest(*packet, nullptr, edited, "", ComposeEdit);
    // The namespace has to be written out, because the struct of the same name in this file would
    // be found first.
    const zor::ReplyFields fields{"testuser", "SysOp", "C edited", "", false, 3};
    ASSERT_TRUE(BuildReplyBlock(*packet, fields, edit, "New text"));
    // The recovery file now holds the full list after both changes, including A, which was taken
    // over and not touched. Appending alone could express neither the kill nor the edit.
    EXPECT_THAT(FileSubjects(RecoveryFile()), ElementsAre("A", "C edited"));
    packet.reset(); // a crash

    m_shown.clear();
    m_answers[Text::RecoverReplies] = MBID_YES;
    OpenSample(packet);
    EXPECT_THAT(Shown(), ElementsAre(Text::RecoverReplies, Text::PackRestoredReplies));
    EXPECT_THAT(Subjects(*packet), ElementsAre("A", "C edited"));
}

TEST_F(ReplyStoreTest, KillingEveryReplyLeavesNothingToRecover) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    ASSERT_TRUE(Store(*packet, {"A"}));
    // A reply file left by a pack that failed holds the reply too.
    WriteFile(m_replyDir / "VISION3.MSG", RecoveryFile());
    ASSERT_EQ(SelectConference(*packet, RepliesConference), 0);
    ASSERT_EQ(KillReply(*packet), 0);
    // Both files can bring replies back at the next open, so the last kill has to remove both.
    EXPECT_FALSE(fs::exists(RecoveryFilePath("VISION3")));
    EXPECT_FALSE(fs::exists(m_replyDir / "VISION3.MSG"));
}

// What is left of a second pack when the program is killed: the packer kills it (before it
// writes, half-way, when its archive is whole), and the steps after a finished packer are
// laid out as they would stand.
enum PackStep { PacketInPlace = 1, ReplyFileRemoved = 2, RecoveryFileRemoved = 4 };

struct KilledPack {
    const char* name;
    // The script is given the archive to write as $1 and the reply file as $2.
    const char* packer; // script body; it kills the program
    int stepsDone;      // of PackStep
    bool offered;       // the replies come back through Text::RecoverReplies
};

// Without this GoogleTest prints a failing parameter as raw bytes, which say nothing about the
// case.
void PrintTo(const KilledPack& c, std::ostream* out) {
    *out << c.name;
}

class KilledPackTest : public ReplyStoreTest, public testing::WithParamInterface<KilledPack> {};

TEST_P(KilledPackTest, EveryStoredReplyComesBackAndIsPackedAgain) {
    const KilledPack& c = GetParam();
    const std::string killer = WritePacker("killer", c.packer);
    // The packer kills the process that started it, so the session has to run in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::unique_ptr<Packet> packet;
        // A and B reach a finished reply packet, while C is held by the recovery file alone. The
        // pack that gets killed therefore has both an old packet to spoil and a reply to lose.
        bool ok = ResumeSample(packet) == 0 && Store(*packet, {"A", "B"}) &&
                  PackRepliesNow(*packet) == 0 && Store(*packet, {"C"});
        WriteStringOption("Zipper", killer);
        if (ok) {
            PackRepliesNow(*packet);
        }
        ::_exit(1); // never reached when the packer killed the program
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child's exit code of 1, for a setup that failed or a packer that did not kill, is turned
    // down here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const fs::path rep = m_replyDir / "VISION3.REP";
    const fs::path msg = m_replyDir / "VISION3.MSG";
    // The old packet is intact even where the packer had begun or finished an archive, so a pack
    // must not write to the final name directly.
    EXPECT_THAT(FileSubjects(Unzipped(rep)), ElementsAre("A", "B")) << "the old packet";
    // The later steps are redone by hand in the order of a real pack. The archive is built from
    // the reply file and so has to come before that file is removed.
    if (c.stepsDone & PacketInPlace) {
        fs::remove(rep);
        ASSERT_EQ(std::system(("zip -q -j '" + rep.string() + "' '" + msg.string() + "'").c_str()),
                  0);
    }
    if (c.stepsDone & ReplyFileRemoved) {
        fs::remove(msg);
    }
    if (c.stepsDone & RecoveryFileRemoved) {
        fs::remove(RecoveryFilePath("VISION3"));
    }

    WriteStringOption("Zipper", "zip -j");
    m_answers[Text::RecoverReplies] = MBID_YES;
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    // With every step done the pack is complete, and asking would offer replies already packed. In
    // the other cases a file is left that shows an unfinished pack.
    const std::vector<Text> asked =
        c.offered ? std::vector<Text>{Text::RecoverReplies, Text::PackRestoredReplies}
                  : std::vector<Text>();
    EXPECT_EQ(Shown(), asked);
    // The old packet, the reply file and the recovery file can each hold A and B at this point.
    // Taking them together must give each reply once.
    EXPECT_THAT(Subjects(*packet), ElementsAre("A", "B", "C"));
    ASSERT_EQ(PackRepliesNow(*packet), 0);
    EXPECT_THAT(FileSubjects(Unzipped(rep)), ElementsAre("A", "B", "C"));
    EXPECT_THAT(ReplyDirNames(), ElementsAre("VISION3.REP"));
    EXPECT_FALSE(fs::exists(RecoveryFilePath("VISION3")));
}

// $PPID is the parent of the script's shell. This reaches the program only as long as it starts
// the packer itself, with no process in between.
constexpr const char* KillBeforeWriting = "kill -9 $PPID\n";

INSTANTIATE_TEST_SUITE_P(
    AnyPoint, KilledPackTest,
    testing::Values(
        KilledPack{"BeforeThePackerWrites", KillBeforeWriting, 0, true},
        KilledPack{"HalfWayThroughTheArchive", "head -c 200 \"$2\" > \"$1\"\nkill -9 $PPID\n", 0,
                   true},
        KilledPack{"WithTheArchiveWhole", "zip -q -j \"$1\" \"$2\"\nkill -9 $PPID\n", 0, true},
        KilledPack{"BeforeTheReplyFileWasInPlace", KillBeforeWriting, ReplyFileRemoved, true},
        KilledPack{"WithoutARecoveryFile", KillBeforeWriting, RecoveryFileRemoved, true},
        KilledPack{"WithThePacketInPlace", KillBeforeWriting, PacketInPlace, true},
        KilledPack{"WithTheReplyFileRemoved", KillBeforeWriting, PacketInPlace | ReplyFileRemoved,
                   true},
        KilledPack{"WithTheRecoveryFileRemoved", KillBeforeWriting,
                   PacketInPlace | RecoveryFileRemoved, true},
        KilledPack{"WithEveryStepDone", KillBeforeWriting,
                   PacketInPlace | ReplyFileRemoved | RecoveryFileRemoved, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyStoreTest, FailedSecondPackKeepsTheOldPacketAndEveryReply) {
    UseCopyingPacker();
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    ASSERT_TRUE(Store(*packet, {"A", "B"}));
    ASSERT_EQ(PackRepliesNow(*packet), 0);
    const fs::path rep = m_replyDir / "VISION3.REP";
    const std::string before = Slurp(rep);
    ASSERT_TRUE(Store(*packet, {"C"}));
    // This packer writes part of an archive and then reports an error, so neither the result code
    // nor the partial file may be taken for success.
    WriteStringOption("Zipper", WritePacker("failing", "head -c 200 \"$2\" > \"$1\"\nexit 5\n"));

    EXPECT_NE(PackRepliesNow(*packet), 0);
    EXPECT_THAT(Shown(), Contains(Text::ReplyPacketFailed));
    // The replies not yet packed are no reason to touch the packet that is already good.
    EXPECT_EQ(Slurp(rep), before);
    EXPECT_THAT(FileSubjects(Slurp(m_replyDir / "VISION3.MSG")), ElementsAre("A", "B", "C"));
    EXPECT_THAT(FileSubjects(RecoveryFile()), ElementsAre("A", "B", "C"));
    EXPECT_THAT(Subjects(*packet), ElementsAre("A", "B", "C"));

    UseCopyingPacker();
    ASSERT_EQ(PackRepliesNow(*packet), 0);
    EXPECT_THAT(FileSubjects(PackedReplyFile(rep)), ElementsAre("A", "B", "C"));
    // The retry finds the old packet with A and B and the reply file left by the failed attempt.
    // It must neither double their replies nor leave the file behind.
    EXPECT_THAT(ReplyDirNames(), ElementsAre("VISION3.REP"));
}

// One row of the message header table of the QWK layout document: 1-based offset, length.
struct LayoutField {
    std::size_t offset, length;
    std::string description;
};

// The header table as the document gives it, from its first "Offset  Length" heading.
std::vector<LayoutField> DocumentedHeaderLayout() {
    std::ifstream doc(std::string(ZOR_TEST_DATA) + "/docs/qwk-layout-1.6.txt");
    // A row is indented and has two numbers and a description, which ends at its last character
    // that is not a blank. Headings and running text do not match.
    const std::regex row(R"(^\s+(\d+)\s+(\d+)\s+(\S.*?)\s*$)");
    std::vector<LayoutField> fields;
    bool inTable = false;
    for (std::string line; std::getline(doc, line);) {
        line.erase(line.find_last_not_of('\r') + 1);
        std::smatch match;
        if (line.starts_with("Offset  Length")) {
            // A second table with the same heading finds `fields` filled and is not read.
            inTable = fields.empty();
        } else if (inTable && std::regex_match(line, match, row)) {
            fields.push_back({std::stoul(match[1]), std::stoul(match[2]), match[3]});
        } else if (inTable && !line.empty() && line[0] != ' ' && line[0] != '-') {
            inTable = false;
        }
    }
    return fields;
}

// The reply packet the default Zipper makes, read back by unzip, against the layout document.
TEST_F(ReplyStoreTest, ReplyPacketFollowsTheQwkLayoutDocument) {
    const std::vector<LayoutField> layout = DocumentedHeaderLayout();
    ASSERT_EQ(layout.size(), 14u);
    // The rows are checked for gaps before they are used: every offset must be the one before plus
    // its length. Fourteen fields adding up to 128 bytes leave `next` at 129, so a misread row is
    // noticed here and not as a wrong reply.
    std::size_t next = 1;
    for (const LayoutField& field : layout) {
        ASSERT_EQ(field.offset, next) << field.description;
        next += field.length;
    }
    ASSERT_EQ(next, BlockSize + 1);

    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    const ReplyFields replies[] = {
        {.text = "Public"}, {.status = '*', .to = "Al", .subject = "Private", .conference = 3}};
    for (const ReplyFields& reply : replies) {
        ASSERT_EQ(AddReply(*packet, Span(Reply(reply))), 0);
    }
    ASSERT_EQ(PackRepliesNow(*packet), 0) << testing::PrintToString(Shown());
    const std::string file = Unzipped(m_replyDir / "VISION3.REP");
    ASSERT_EQ(file.size(), 5 * BlockSize);
    EXPECT_EQ(file.substr(0, BlockSize), "VISION3" + std::string(121, ' '));
    const auto padded = [](const std::string& text, std::size_t width) {
        return text + std::string(width - text.size(), ' ');
    };
    for (std::size_t i = 0; i < std::size(replies); ++i) {
        const ReplyFields& reply = replies[i];
        // Each reply takes two blocks after the id block, so the headers are blocks 1 and 3 and
        // the texts blocks 2 and 4.
        const std::string header = file.substr((1 + 2 * i) * BlockSize, BlockSize);
        // The keys are the first words of the document's descriptions, not whole ones. Both
        // two-byte numbers have their low byte first.
        const std::map<std::string, std::string> expected = {
            {"Message status flag", std::string(1, reply.status)},
            {"Message number", padded(std::to_string(reply.conference), 7)},
            {"Date", "12-22-26"},
            {"Time", "10:00"},
            {"To", padded(reply.to, 25)},
            {"From", padded("testuser", 25)},
            {"Subject", padded(reply.subject, 25)},
            {"Password", std::string(12, ' ')},
            {"Reference", padded("0", 8)},
            {"Number of", padded("2", 6)},
            {"Flag", "\xE1"},
            {"Conference", std::string{char(reply.conference), '\0'}},
            {"Logical message", std::string{char(i + 1), '\0'}},
            {"Indicates whether", " "},
        };
        for (const LayoutField& field : layout) {
            const auto it = std::find_if(expected.begin(), expected.end(), [&](const auto& e) {
                return field.description.starts_with(e.first);
            });
            // A documented field without an expected value fails the test, so no row goes
            // unchecked.
            ASSERT_NE(it, expected.end()) << field.description;
            // The document counts bytes from 1 and the string from 0.
            EXPECT_EQ(header.substr(field.offset - 1, field.length), it->second)
                << i << ": " << field.description;
        }
        const std::string text = file.substr((2 + 2 * i) * BlockSize, BlockSize);
        EXPECT_EQ(text.substr(0, reply.text.size() + 1), reply.text + '\xE3');
    }
}

} // namespace

// A packet folder that refuses the reply file: read-only (not for root, who writes anyway),
// or one where its temporary name is taken by a folder (refused to root too).
struct RefusingFolder {
    const char* name;
    bool readOnly;
};

class RefusingPacketFolderTest : public ReplyStoreTest,
                                 public testing::WithParamInterface<RefusingFolder> {
protected:
    // The folder holding VISION3.QWK, refusing from now on.
    fs::path MakeFolder() {
        const fs::path folder = m_root / "cdrom";
        fs::create_directories(folder);
        fs::copy_file(kSamplePacket, folder / "VISION3.QWK");
        if (GetParam().readOnly) {
            // Reading and entering stay allowed, since the packet itself still has to be opened
            // from here. The folder is closed only after the copy is in it.
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        } else {
            fs::create_directories(folder / "VISION3.MSG.new");
        }
        return folder;
    }
    void TearDown() override {
        std::error_code ec;
        // The folder must be writable again before the base class can delete its contents. The
        // error code covers a skipped test, in which it was never made.
        fs::permissions(m_root / "cdrom", fs::perms::owner_all, ec);
        ReplyStoreTest::TearDown();
    }
};

// The reply packet goes to the home folder once a session, and the next open of the packet
// takes it over from there and says so; the next pack keeps those replies.
TEST_P(RefusingPacketFolderTest, ReplyPacketInTheHomeFolderIsTakenOverByTheNextOpen) {
    if (GetParam().readOnly && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only directories";
    }
    // With no reply folder set, replies belong beside the packet, in the folder that refuses them.
    WriteStringOption("Reply Path", "");
    const fs::path qwk = MakeFolder() / "VISION3.QWK";
    const fs::path rep = m_homeDir / "VISION3.REP";
    std::unique_ptr<Packet> packet;
    ASSERT_EQ(OpenPacket(nullptr, qwk.string(), packet), 0);
    ASSERT_TRUE(Store(*packet, {"First"}));
    ASSERT_EQ(PackRepliesNow(*packet), 0);
    // The user was told once where the replies go, and the same place is used again. A new session
    // has to say so anew.
    ASSERT_EQ(ClosePacket(packet), 0); // packs again, without a second warning
    EXPECT_THAT(Shown(), ElementsAre(Text::ReplyPacketToHome));
    EXPECT_THAT(FileSubjects(Unzipped(rep)), ElementsAre("First"));
    CleanWorkDir(nullptr);

    ASSERT_EQ(OpenPacket(nullptr, qwk.string(), packet), 0);
    EXPECT_THAT(Subjects(*packet), ElementsAre("First"));
    EXPECT_EQ(packet->m_openingNote.m_utf8, "1 reply taken over from " + rep.string());
    ASSERT_TRUE(Store(*packet, {"Second"}));
    ASSERT_EQ(PackRepliesNow(*packet), 0);
    // The second pack replaces the file from which First was taken, so First has to be carried
    // over into the new one.
    EXPECT_THAT(FileSubjects(Unzipped(rep)), ElementsAre("First", "Second"));
    EXPECT_THAT(Shown(), ElementsAre(Text::ReplyPacketToHome,
                                     Text::ReplyPacketToHome)); // once in each session
}

INSTANTIATE_TEST_SUITE_P(Folders, RefusingPacketFolderTest,
                         testing::Values(RefusingFolder{"ReadOnly", true},
                                         RefusingFolder{"NameTaken", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reply packet that appeared after the open (another reader, a copy) is never replaced by
// a pack: its replies join the new packet, and one that cannot be read stays as it is.
TEST_F(ReplyStoreTest, PackKeepsTheRepliesOfAReplyPacketNotTakenOver) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    ASSERT_TRUE(Store(*packet, {"Mine"}));
    const fs::path rep = m_replyDir / "VISION3.REP";
    // The copy comes after the open, so its reply is unknown to the packet in memory and would be
    // lost if the pack simply replaced the file.
    fs::copy_file(kSampleReplies + "VISION3.REP", rep);
    ASSERT_EQ(PackRepliesNow(*packet), 0);
    EXPECT_THAT(FileSubjects(Unzipped(rep)), ElementsAre("Mine", "Re: Welcome"));
    EXPECT_THAT(Shown(), IsEmpty());

    // The damaged file yields no replies, so the pack cannot tell what it would destroy and has to
    // stop.
    fs::copy_file(kSampleReplies + "TRUNCATED.REP", rep, fs::copy_options::overwrite_existing);
    const std::string damaged = Slurp(rep);
    EXPECT_NE(PackRepliesNow(*packet), 0);
    EXPECT_EQ(Slurp(rep), damaged);
    ASSERT_FALSE(m_shown.empty());
    EXPECT_EQ(m_shown.back().id, Text::ReplyPacketFailed);
    EXPECT_NE(m_shown.back().text.find(rep.string()), std::string::npos);
    // A successful pack removes the recovery file, so finding both replies there shows that the
    // failed one left them recoverable, the one adopted from the other packet included.
    EXPECT_THAT(FileSubjects(RecoveryFile()), ElementsAre("Mine", "Re: Welcome"));
}

// Replies taken over from the home folder and from the reply directory are packed into one
// reply packet, and the other goes, so that no later open takes them twice.
TEST_F(ReplyStoreTest, PackMergesTheReplyPacketsOfBothPlacesIntoOne) {
    std::unique_ptr<Packet> packet;
    OpenSample(packet);
    ASSERT_TRUE(Store(*packet, {"There"}));
    ASSERT_EQ(PackRepliesNow(*packet), 0);
    packet.reset();
    CleanWorkDir(nullptr);
    const fs::path home = m_homeDir / "VISION3.REP";
    // The same BBS now has one reply packet in each of the two places where an open looks.
    fs::copy_file(kSampleReplies + "VISION3.REP", home);

    OpenSample(packet);
    EXPECT_THAT(Subjects(*packet), ElementsAre("There", "Re: Welcome"));
    // The note names both sources in the order in which their replies were appended.
    EXPECT_EQ(packet->m_openingNote.m_utf8, "1 reply taken over from " +
                                                (m_replyDir / "VISION3.REP").string() +
                                                "; 1 reply taken over from " + home.string());
    ASSERT_EQ(ClosePacket(packet), 0);
    // The reply packet in the reply folder now holds both replies. A second copy of one of them in
    // the home folder would come back at the next open.
    EXPECT_FALSE(fs::exists(home));
    CleanWorkDir(nullptr);

    OpenSample(packet);
    // The third open finds one packet and each reply once.
    EXPECT_THAT(Subjects(*packet), ElementsAre("There", "Re: Welcome"));
    EXPECT_THAT(Shown(), IsEmpty());
}
