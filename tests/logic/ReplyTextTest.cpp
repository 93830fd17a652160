/*
 * Checks the way from a stored message to the editor's file and back. FormatReplyText rewraps text
 * while CopyReplyText only converts it; both return text with the byte 0xE3 as line break, plus an
 * end offset. QuoteSelection quotes a selected passage behind the sender's initials.
 * WriteReplyEditFile puts header, quoted body and footer into REPLY.MSG in the work directory, and
 * ReadReplyFile loads that file as code page 437. Options take effect at the next call, so the
 * tests set them first.
 */
#include "compose/ReplyText.h"

#include "ComposeTestSupport.h"
#include "compose/Compose.h"
#include "core/Paths.h"
#include "core/RawSettings.h"
#include "platform/RecordingMessages.h"

#include <filesystem>

namespace zor::test {
namespace {

// A flag bit in the Quoting option, stored beside the style: 1 | 0x200 is style 1 with indented
// lines reflowed.
constexpr std::uint32_t kReformatIndented = 0x200;

class ReplyTextTest : public ComposeTest {
protected:
    std::string ReplyFile() const { return ReadFile(GetWorkDir() + "/REPLY.MSG"); }
};

TEST_F(ReplyTextTest, FormatReplyTextReflowsParagraphsAndKeepsShortLines) {
    struct Case {
        const char* name;
        std::string source;
        int lineLength;
        // Columns taken off the line length before wrapping: 9 with a prefix of 4 leaves 5.
        int prefix;
        std::uint32_t quoting;
        std::string expected;
    };
    // First and later lines differ by one column. At width 5, "aaa bb" has 6 characters and breaks
    // after "aaa", yet the next line may hold "bb ccc", also 6. Marker columns count from 0: the
    // ">" of "AB> " is in column 2 and keeps its line whole, the bar after "cccc" is in column 14
    // and does not. The joined indented line shows two blanks, one from the join and one from the
    // indent.
    const Case cases[] = {
        {"short lines keep their ends", "aaa\nbbb\nccc", 20, 0, 1,
         "aaa\xE3"
         "bbb\xE3"
         "ccc"},
        {"a long line joins the lines after it up to an empty line", "aaaa bbbb cccc\ndd\n\nee", 10,
         0, 1,
         "aaaa bbbb\xE3"
         "cccc dd\xE3\xE3"
         "ee"},
        {"the first line breaks once it holds more than the width", "bb ccc d", 5, 0, 1,
         "bb\xE3"
         "ccc d"},
        {"continuation lines hold one character more", "aaa bb ccc d", 5, 0, 1,
         "aaa\xE3"
         "bb ccc\xE3"
         "d"},
        {"the prefix narrows the width", "aaa bb ccc d", 9, 4, 1,
         "aaa\xE3"
         "bb ccc\xE3"
         "d"},
        {"a marker within the first columns protects the line", "AB> aaaa bbbb cccc dddd", 10, 0, 1,
         "AB> aaaa bbbb cccc dddd"},
        {"a marker in column 14 does not", "aaaa bbbb cccc| dd", 10, 0, 1,
         "aaaa bbbb\xE3"
         "cccc| dd"},
        {"a line-drawing bar protects the line", "\xB3 aaaa bbbb cccc", 5, 0, 1,
         "\xB3 aaaa bbbb cccc"},
        {"an indented line stays as it is", "aaaa bbbb cccc\n dd", 10, 0, 1,
         "aaaa bbbb\xE3"
         "cccc\xE3 dd"},
        {"an indented line joins a wrapped paragraph on request", "aaaa bbbb cccc\n dd", 10, 0,
         1 | kReformatIndented,
         "aaaa bbbb\xE3"
         "cccc  dd"},
        {"a word longer than the width stays whole", std::string(100, 'x') + " yy", 72, 0, 1,
         std::string(100, 'x') + "\xE3yy"},
        {"CR LF, a lone CR and end-of-file bytes", "a\r\nb\rc\x1A", 20, 0, 1,
         "a\xE3"
         "b\xE3"
         "c"},
        {"the source ends at a NUL", std::string("ab\0cd", 5), 20, 0, 1, "ab"},
        {"a width below zero breaks at every blank", "ab cd", 10, 16, 1,
         "ab\xE3"
         "cd"},
    };
    for (const Case& c : cases) {
        WriteIntOption("Reply Line Length", c.lineLength);
        WriteIntOption("Quoting", std::int32_t(c.quoting));
        const FormattedText formatted = FormatReplyText(c.source, c.prefix);
        EXPECT_EQ(formatted.m_text, c.expected) << c.name;
        EXPECT_EQ(formatted.m_end, c.expected.size()) << c.name;
    }
}

TEST_F(ReplyTextTest, FormatReplyTextEndsAfterTheLastVisibleCharacter) {
    const FormattedText formatted = FormatReplyText("Hi  \n\n", 0);
    EXPECT_EQ(formatted.m_text, "Hi  \xE3\xE3");
    // The blanks and both line breaks stay in the text but lie past m_end, which stops right after
    // "Hi".
    EXPECT_EQ(formatted.m_end, 2u);
}

TEST_F(ReplyTextTest, TabsExpandWithoutCountingTowardTheWidth) {
    WriteIntOption("Reply Line Length", 5);
    WriteIntOption("ExpandTabsTo", 4);
    // The two tabs become 8 blanks, more than the width of 5, yet "abcd" stays beside them; the
    // line breaks only because "abcd ef" has 7 characters.
    EXPECT_EQ(FormatReplyText("\t\tabcd ef", 0).m_text, std::string(8, ' ') + "abcd\xE3"
                                                                              "ef");
    // A tab becomes a fixed four blanks; moving to the next tab stop would give three here.
    EXPECT_EQ(CopyReplyText("a\tb").m_text, "a    b");

    SetToggles(Toggle::Fallbacks & ~Toggle::ExpandTabs);
    EXPECT_EQ(FormatReplyText("a\tb", 0).m_text, "a\tb");
    EXPECT_EQ(CopyReplyText("a\tb").m_text, "a\tb");
}

TEST_F(ReplyTextTest, CopyReplyTextConvertsLineEndsAndKeepsTrailingBreaks) {
    WriteIntOption("Reply Line Length", 5);
    const FormattedText copied = CopyReplyText("a long line\r\nb\x1A  \n\n  ");
    EXPECT_EQ(copied.m_text, "a long line\xE3"
                             "b  \xE3\xE3  ");
    // Only the last two blanks lie past the end; the line breaks before them count, unlike in
    // FormatReplyText. The 0x1A byte is dropped without ending the text, whereas a NUL ends it.
    EXPECT_EQ(copied.m_end, copied.m_text.size() - 2);
    EXPECT_EQ(CopyReplyText(std::string("ab\0cd", 5)).m_text, "ab");
}

TEST_F(ReplyTextTest, QuoteSelectionPrefixesEveryLine) {
    TestMessage fields;
    fields.from = "John Q Public";
    MessageHeader answered;
    WriteHeader(answered, fields);
    struct Case {
        const char* selection;
        int style;
        int lineLength;
        const char* expected;
    };
    // The prefix takes the first and last initials and skips the middle one. It costs 4 columns,
    // so length 14 wraps at 10, just as length 10 does in style 3, which has no prefix. The line
    // end after "b" opens an empty third line, which is quoted too.
    const Case cases[] = {
        {"Hello world", 1, 72, "JP> Hello world\n"},
        {"a\nb\n", 1, 72, "JP> a\nJP> b\nJP> \n"},
        {"aaaa bbbb cccc", 1, 14, "JP> aaaa bbbb\nJP> cccc\n"},
        {"aaaa bbbb cccc", 3, 10, "aaaa bbbb\ncccc\n"},
        {"", 1, 72, ""},
    };
    for (const Case& c : cases) {
        WriteIntOption("Quoting", c.style);
        WriteIntOption("Reply Line Length", c.lineLength);
        EXPECT_EQ(QuoteSelection(c.selection, answered), c.expected) << c.selection;
    }
}

class ReplyEditFileTest : public ReplyTextTest {
protected:
    ReplyEditFileTest() {
        WriteStringOption("RepHeader", "Hi %o!");
        WriteStringOption("RepFooter", "Bye");
        m_fields.from = "John Smith";
        m_fields.to = "Jane Doe";
    }

    Packet m_packet;
    TestMessage m_fields;
};

TEST_F(ReplyEditFileTest, QuotesTheAnsweredMessageBetweenHeaderAndFooter) {
    // The last line lacks its line end, as in many packets: only the fill after it goes.
    const MessageHeader& message = PutMessage(m_packet, m_fields, "Hello \xE3\xE3World");
    ASSERT_EQ(WriteReplyEditFile(m_packet, &message, false), 0);
    // The empty line gets a prefix too, and the blank after "Hello" survives. One more CR LF
    // closes the file after the footer.
    EXPECT_EQ(ReplyFile(), "Hi Jane!\r\n\r\nJS> Hello \r\nJS> \r\nJS> World\r\nBye\r\n\r\n\r\n");
}

TEST_F(ReplyEditFileTest, QuotesTheShownTextOfColouredAndUtf8Messages) {
    const MessageHeader& coloured =
        PutMessage(m_packet, m_fields, "\x1B[1;33mBright\x1B[0m |12idea\xE3");
    ASSERT_EQ(WriteReplyEditFile(m_packet, &coloured, false), 0);
    EXPECT_EQ(ReplyFile(), "Hi Jane!\r\n\r\nJS> Bright idea\r\nBye\r\n\r\n\r\n");
    // The CHRS line names the character set and is not quoted. The literals are split because a
    // hex escape takes in every hex digit after it, so "\xA9" followed directly by "e" would be
    // one escape.
    const MessageHeader& utf8 = PutMessage(m_packet, m_fields,
                                           "\x01"
                                           "CHRS: UTF-8 4\xE3"
                                           "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                           "e\xE3");
    ASSERT_EQ(WriteReplyEditFile(m_packet, &utf8, false), 0);
    EXPECT_EQ(ReplyFile(), "Hi Jane!\r\n\r\nJS> Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                           "e\r\nBye\r\n\r\n\r\n");
}

TEST_F(ReplyEditFileTest, EditModeWritesTheStoredTextAlone) {
    const MessageHeader& reply = PutMessage(m_packet, m_fields, "Hello\xE3World\xE3");
    ASSERT_EQ(WriteReplyEditFile(m_packet, &reply, true), 0);
    EXPECT_EQ(ReplyFile(), "Hello\r\nWorld\r\n\r\n");
}

TEST_F(ReplyEditFileTest, NoQuotingAndNewMessages) {
    const MessageHeader& message = PutMessage(m_packet, m_fields, "Hello\xE3");
    WriteIntOption("Quoting", 3);
    ASSERT_EQ(WriteReplyEditFile(m_packet, &message, false), 0);
    // Style 3 drops the header and footer along with the quote, leaving only the closing line end.
    EXPECT_EQ(ReplyFile(), "\r\n");

    WriteIntOption("Quoting", 1);
    ASSERT_EQ(WriteReplyEditFile(m_packet, nullptr, false), 0);
    EXPECT_EQ(ReplyFile(), "Hi !\r\n\r\nBye\r\n\r\n\r\n");
}

TEST_F(ReplyEditFileTest, ReadsNoFurtherThanTheImage) {
    WriteStringOption("RepHeader", "");
    WriteStringOption("RepFooter", "");
    // A block count far past the image, and a body of fill without any line end.
    const MessageHeader& message = PutMessage(m_packet, m_fields, "Tail", 400);
    ASSERT_EQ(WriteReplyEditFile(m_packet, &message, false), 0);
    EXPECT_EQ(ReplyFile(), "JS> Tail\r\n\r\n");
    // The text stops at the one body block the image holds, despite the count of 400.
    EXPECT_EQ(GetMessageText(m_packet, message).size(), BlockSize);

    // A header held by neither the image nor the reply store has no body to read.
    MessageHeader copy = message;
    // The copy has the same contents at another address, so a header is recognised by where it
    // lies.
    EXPECT_TRUE(GetMessageText(m_packet, copy).empty());
}

// The editor works in UTF-8; the BBS receives code page 437.
TEST_F(ReplyEditFileTest, FileSpeaksUtf8AndReadsBackAsCodePage437) {
    m_fields.from = "Ren\x82 Roe";
    const MessageHeader& message = PutMessage(m_packet, m_fields, "Caf\x82 \xC9\xCD\xBB\xE3");
    ASSERT_EQ(WriteReplyEditFile(m_packet, &message, false), 0);
    EXPECT_EQ(ReplyFile(),
              "Hi Jane!\r\n\r\nRR> Caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n"
              "Bye\r\n\r\n\r\n");
    const WindowHandle owner = RecordingMessages::FakeWindow(1);
    std::string text;
    ASSERT_EQ(ReadReplyFile(text, owner), 0);
    EXPECT_EQ(text, "Hi Jane!\r\n\r\nRR> Caf\x82 \xC9\xCD\xBB\r\nBye\r\n\r\n\r\n");
    EXPECT_TRUE(m_recorder.Requests().empty());

    // What code page 437 lacks becomes "?", and the user is told once.
    WriteFile(GetWorkDir() + "/REPLY.MSG", "Stra\xC3\x9F"
                                           "e \xE2\x82\xAC \xE2\x98\xBA\r\n");
    ASSERT_EQ(ReadReplyFile(text, owner), 0);
    // The sharp s has a code page 437 byte, 0xE1. The euro sign and the smiling face each become
    // one "?", not one per UTF-8 byte.
    EXPECT_EQ(text, "Stra\xE1"
                    "e ? ?\r\n");
    ASSERT_EQ(m_recorder.Texts(), std::vector<Text>{Text::CharactersReplaced});
    EXPECT_EQ(m_recorder.Requests()[0].owner, owner);
    EXPECT_NE(m_recorder.Requests()[0].text.find(GetWorkDir() + "/REPLY.MSG"), std::string::npos);

    // An editor that saved code page 437 bytes: taken as they are.
    WriteFile(GetWorkDir() + "/REPLY.MSG", "Caf\x82 \xB3\r\n");
    ASSERT_EQ(ReadReplyFile(text, owner), 0);
    // 0x82 cannot start a UTF-8 character, so the file is not valid UTF-8 and its bytes come back
    // unchanged, without a second message.
    EXPECT_EQ(text, "Caf\x82 \xB3\r\n");
    EXPECT_EQ(m_recorder.Texts().size(), 1u);

    std::filesystem::remove(GetWorkDir() + "/REPLY.MSG");
    EXPECT_EQ(ReadReplyFile(text, owner), -1);
}

TEST_F(ReplyEditFileTest, FailsWhenTheFileCannotBeCreated) {
    // A directory that is not empty takes the file's path, so the file cannot be opened for
    // writing.
    std::filesystem::create_directories(GetWorkDir() + "/REPLY.MSG/busy");
    EXPECT_EQ(WriteReplyEditFile(m_packet, nullptr, false), -1);
}

} // namespace
} // namespace zor::test
