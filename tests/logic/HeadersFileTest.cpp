/*
 * Checks how the text of HEADERS.DAT becomes long header fields, and how these combine with the
 * lines in a message body and the short fields of the header. The fixture loads a message image
 * from memory first, because sections are matched against the headers in that image. Tests then
 * load a headers text, or read a file from the work directory, and look the result up by the block
 * of a header. The last test goes through a real sample packet instead.
 */
#include "packet/HeadersFile.h"

#include "PacketTestSupport.h"
#include "packet/BodyKludges.h"
#include "packet/MessageFile.h"
#include "packet/TextEncoding.h"

#include <gtest/gtest.h>
#include <random>

using namespace zor;
using namespace zor::test;

namespace {

// Two messages, at blocks 1 and 3 (HEADERS.DAT sections [80] and [180]); block 2 is text.
class LongHeadersTest : public ::testing::Test {
protected:
    // The image has five blocks: the first block, header, text, header, text. A section name is
    // the header's byte offset in hexadecimal, so block 1 is 1 * 128 = 0x80 and block 3 is 3 * 128
    // = 0x180.
    void SetUp() override {
        ASSERT_EQ(ParseControlText(m_packet, ControlText({{0, "Main"}})), 0);
        const std::string image = FirstBlock() + RawHeader({}) + TextBlock("First") +
                                  RawHeader({.number = "2", .subject = "Second"}) +
                                  TextBlock("To: Kludged Name\xE3\xE3Text\xE3");
        ASSERT_EQ(LoadMessageImage(m_packet, true, Bytes(image)), 0);
    }
    // Views the image bytes in place, so the block must be one that holds a header, and the
    // reference is valid only as long as the image is not reloaded.
    const MessageHeader& HeaderAt(std::int32_t block) const {
        return *reinterpret_cast<const MessageHeader*>(m_packet.m_messages.data() +
                                                       block * BlockSize);
    }
    // Null where no section was accepted for the header.
    const LongHeader* At(std::int32_t block) const {
        return FindLongHeader(m_packet, HeaderAt(block));
    }

    PacketHome m_home;
    Packet m_packet;
};

// A case names just the fields it expects to be set; the others default to empty and are compared
// as such.
struct Expected {
    std::string_view to = {}, from = {}, subject = {}, messageId = {}, inReplyTo = {};
    bool utf8 = false;
};

// A failed ASSERT leaves this helper only, so the caller's loop goes on with its next case.
void ExpectFields(const LongHeader* found, const Expected& want, const std::string& name) {
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->m_to, want.to) << name;
    EXPECT_EQ(found->m_from, want.from) << name;
    EXPECT_EQ(found->m_subject, want.subject) << name;
    EXPECT_EQ(found->m_messageId, want.messageId) << name;
    EXPECT_EQ(found->m_inReplyTo, want.inReplyTo) << name;
    EXPECT_EQ(found->m_utf8, want.utf8) << name;
}

TEST_F(LongHeadersTest, ReadsTheFieldsOfEachSection) {
    // Holds both Sender and From, and Sender wins. WhenWritten is a key with no field in the
    // comparison and must not disturb the ones around it.
    const std::string full = "[80]\nSubject: A subject longer than twenty-five\nTo: Somebody With "
                             "A Long Name\nSender: The Sender\nFrom: Not this one\nMessage-ID: "
                             "<2@bbs>\nIn-Reply-To: <1@bbs>\nWhenWritten: 20260701024415+0000\n"
                             "Utf8 = true\n";
    const Expected fullFields{"Somebody With A Long Name",
                              "The Sender",
                              "A subject longer than twenty-five",
                              "<2@bbs>",
                              "<1@bbs>",
                              true};
    std::string crlf;
    for (const char c : full) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    // A line that begins with a blank or tab continues the value before it, joined by one blank:
    // "first", "  second", "\tthird" give "first second third". With no key before it, such a line
    // is dropped. Of repeated keys the first value stays. Both ':' and '=' separate a key from its
    // value, and blanks around the section number, key and value do not count.
    const struct {
        std::string name, text;
        Expected first;
    } cases[] = {
        {"normal", full, fullFields},
        {"crlf", crlf, fullFields},
        {"missing keys", "[80]\nSubject: Only a subject\n", {.subject = "Only a subject"}},
        {"From without Sender", "[80]\nFrom: Felonius\n", {.from = "Felonius"}},
        {"folded",
         "[80]\nSubject: first\n  second\n\tthird\nTo: X\n",
         {.to = "X", .subject = "first second third"}},
        {"folded after an empty value", "[80]\nSubject:\n rest\n", {.subject = "rest"}},
        {"duplicate sections and keys",
         "[80]\nSubject: kept\nSubject: dropped\n[0x80]\nTo: no\n",
         {.subject = "kept"}},
        {"blanks, unknown keys and comments",
         "To: before any section\n[ 80 ]\n  To: continues no key\n; a comment\nUtf8  =  YES "
         "\nX-Other: y\nno "
         "separator\n",
         {.utf8 = true}},
        {"FTN charset", "[80]\nX-FTN-CHRS: UTF-8 4\n", {.utf8 = true}},
        {"other charset",
         "[80]\nX-FTN-CHRS: CP437 2\nUtf8 = false\nSubject: s\n",
         {.subject = "s"}},
    };
    for (const auto& c : cases) {
        // Loading replaces what the previous case left, otherwise "missing keys" would still find
        // the recipient of the case before it.
        LoadHeadersText(m_packet, c.text);
        ExpectFields(At(1), c.first, c.name);
        EXPECT_EQ(At(3), nullptr) << c.name;
    }
}

TEST_F(LongHeadersTest, IgnoresSectionsThatNameNoHeader) {
    // Block 2 is text, 0x7FFFFF80 lies beyond the image, 81 is inside a block, 1000000000
    // overflows, the rest are no numbers.
    LoadHeadersText(m_packet, "[100]\nTo: a\n[7FFFFF80]\nTo: b\n[81]\nTo: c\n[1000000000]\nTo: d\n"
                              "[zz]\nTo: e\n[]\nTo: f\n[0]\nTo: g\n[-80]\nTo: h\n[180\nTo: i\n"
                              "[180]\nTo: j\n");
    // The text counts as present although just one of its ten sections is accepted. The unclosed
    // "[180" must not claim block 3 either, or the recipient would be "i" instead of "j".
    EXPECT_TRUE(m_packet.m_longHeaders.m_present);
    ASSERT_EQ(m_packet.m_longHeaders.m_blocks, std::vector<std::int32_t>{3});
    EXPECT_EQ(At(3)->m_to, "j");
    EXPECT_EQ(At(1), nullptr);
}

TEST_F(LongHeadersTest, SectionsInAnyOrderAreFound) {
    // The higher offset comes first here, so the lookup cannot count on sections being in
    // ascending order in the file.
    LoadHeadersText(m_packet, "[180]\nSubject: three\n[80]\nSubject: one\n");
    EXPECT_EQ(At(1)->m_subject, "one");
    EXPECT_EQ(At(3)->m_subject, "three");
}

TEST_F(LongHeadersTest, HostileFilesStayBounded) {
    // The seed is fixed, so the same noise is parsed in every run.
    std::mt19937 random(20);
    std::string binary(1 << 20, '\0');
    for (char& c : binary) {
        c = char(random());
    }
    // The leading line feed ends whatever line the noise was in, so that the section name starts a
    // line of its own.
    binary += "\n[80]\nSubject: after the noise\n";
    LoadHeadersText(m_packet, binary);
    EXPECT_EQ(At(1)->m_subject, "after the noise");

    // 50 MB: an endless folded line, then a section repeated a million times.
    std::string huge = "[80]\nSubject: start\n";
    huge.reserve(50u << 20);
    while (huge.size() < (25u << 20)) {
        huge += " more folded text that never ends\n";
    }
    while (huge.size() < (50u << 20)) {
        huge += "[180]\nTo: again and again\n";
    }
    const std::string path = (m_home.WorkDir() / "headers.dat").string();
    // The name is in lower case, so finding the file must not depend on its letter case. The
    // reader returns 1 when it found one and 0 when there is none.
    WriteFile(path, huge);
    EXPECT_EQ(ReadHeadersFileIn(m_packet, m_home.WorkDir().string()), 1);
    // The 25 MB of continuation lines are cut at exactly MaxHeaderValue, and what is kept is the
    // beginning.
    EXPECT_EQ(At(1)->m_subject.size(), MaxHeaderValue);
    EXPECT_TRUE(At(1)->m_subject.starts_with("start more folded"));
    EXPECT_EQ(At(3)->m_to, "again and again");
    // Each part of the file parsed side by side keeps at most one copy of the repeats.
    std::size_t kept = 0;
    for (const auto& text : m_packet.m_longHeaders.m_texts) {
        kept += text.size();
    }
    // The subject alone already takes MaxHeaderValue bytes, so this leaves less than the same
    // again for everything kept of the repeated section.
    EXPECT_LT(kept, 2 * MaxHeaderValue);
}

// A missing file is an ordinary case and not an error: the reader returns 0 and lookups give null.
TEST_F(LongHeadersTest, PacketWithoutTheFileHasNoLongFields) {
    EXPECT_EQ(ReadHeadersFileIn(m_packet, m_home.WorkDir().string()), 0);
    EXPECT_FALSE(m_packet.m_longHeaders.m_present);
    EXPECT_EQ(At(1), nullptr);
}

TEST_F(LongHeadersTest, ShownFieldsComeFromTheFileThenTheKludgesThenTheHeader) {
    LoadHeadersText(m_packet, "[80]\nSubject: Re: Hello and a lot more words\n");
    // The header is edited inside the loaded image, because GetLongFields compares the long
    // subject with the short one stored there.
    MessageHeader& header = const_cast<MessageHeader&>(HeaderAt(1));
    std::strcpy(header.m_subject, "Re: Hello and a lot more");
    const LongFields first = GetLongFields(m_packet, HeaderAt(1));
    EXPECT_EQ(first.m_subject, "Re: Hello and a lot more words");
    // The section has no To key and the body no To line, so the header's own value is used.
    EXPECT_EQ(first.m_to, "ALL");
    // Message 2 has no section: its recipient comes from the To line in its body, and its subject,
    // which neither source gives, from the header.
    EXPECT_EQ(GetLongFields(m_packet, HeaderAt(3)).m_to, "Kludged Name");
    EXPECT_EQ(GetLongFields(m_packet, HeaderAt(3)).m_subject, "Second");

    // "Strip Re:" cut the prefix from the header; the long subject loses it too.
    std::strcpy(header.m_subject, "Hello and a lot more");
    EXPECT_EQ(GetLongFields(m_packet, HeaderAt(1)).m_subject, "Hello and a lot more words");
}

TEST_F(LongHeadersTest, Utf8MarksComeFromTheFileOrTheBody) {
    LoadHeadersText(m_packet, "[80]\nUtf8 = true\n");
    EXPECT_TRUE(IsUtf8Message(m_packet, HeaderAt(1)));
    EXPECT_FALSE(IsUtf8Message(m_packet, HeaderAt(3)));
    // Overwrites the start of the body with 14 bytes: 13 characters and the 0xE3 that ends a line.
    // The terminating zero is left out, so the rest of the body follows directly.
    std::memcpy(const_cast<char*>(HeaderAt(3).Body()), "CHRS: UTF-8 4\xE3", 14);
    EXPECT_TRUE(IsUtf8Message(m_packet, HeaderAt(3)));
}

TEST(SampleHeadersTest, TestBbsGivesItsLongSubject) {
    PacketHome home;
    home.CopyFrom(std::filesystem::path(ZOR_TEST_DATA) / "samples/TESTBBS");
    std::unique_ptr<Packet> packet;
    ASSERT_EQ(home.Open(packet), 0);
    ASSERT_EQ(SelectConference(*packet, FirstPacketConference), 0);
    const MessageHeader* header = nullptr;
    // as_const selects the overload that hands out a pointer to a const header.
    ASSERT_EQ(GetHeader(std::as_const(*packet), FirstPacketConference, 0, header), 0);
    // The subject has 30 characters, five more than the header field holds, so it can only come
    // out whole if the sample's long fields were read.
    EXPECT_EQ(GetLongFields(*packet, *header).m_subject, "This is a very long subject!!!");
    EXPECT_EQ(FindLongHeader(*packet, *header)->m_messageId, "<4.1@testbbs>");
}

} // namespace
