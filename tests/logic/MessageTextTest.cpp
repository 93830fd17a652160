/*
 * Checks the message text that FormatMessageText writes: a box of fields, the body, then a closing
 * rule, with CR LF as the line end. The tests store a message with PutMessage, change header
 * fields through the reference it returns where a case needs that, then format the header together
 * with its packet. With no form given, the text is compared as raw code page 437 bytes, 77 to a
 * box line, so body offsets are counted in steps of 79. In UTF-8 the box takes more bytes, and the
 * body is found by searching for the bottom rule.
 */
#include "output/MessageText.h"

#include "platform/Cp437.h"
#include "support/PacketBuilder.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace zor::test {
namespace {

// Cuts at CR LF pairs, so a lone CR stays within its line. Characters after the last pair are not
// returned, and the check on start reports them: "a\r\nb" gives the one line "a" and a failure,
// since start stops at 3 and the size is 4.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the text ends with CR LF";
    return lines;
}

// In code page 437 a corner, 75 dashes and a corner make 77 bytes.
const std::string kTop = "\xDA" + std::string(75, '\xC4') + "\xBF";
const std::string kBottom = "\xC0" + std::string(75, '\xC4') + "\xD9";
const std::string kClosing = "\xFE" + std::string(75, '\xC4') + "\xFE";

struct LayoutCase {
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique and without
    // spaces.
    const char* name;
    TestMessage fields;
    // Decides the Recvd field: '-' gives Yes in these cases, ' ' and '*' give No.
    char status;
    std::string conference;
    std::string reference;
    std::vector<std::string> box; // lines 2 to 5
};

class MessageTextLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(MessageTextLayout, BoxIsSeventySevenColumnsWithTheFieldsInPlace) {
    const LayoutCase& c = GetParam();
    auto packet = BuildPacket({{0, c.conference, {}}});
    // PutMessage returns a const reference to the header. The cast lets the test set the status
    // and reference there, which must happen before the text is formatted.
    auto& header = const_cast<MessageHeader&>(PutMessage(*packet, c.fields, "Hi\xE3"));
    header.m_status = c.status;
    PutText(header.m_reference, c.reference);

    const std::vector<std::string> lines = Lines(FormatMessageText(*packet, header));
    // Six box lines and the closing rule are the least a text can have. Stopping here keeps the
    // fixed indexes below in range.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], kTop);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i + 1], "\xB3" + c.box[i] + "\xB3") << "line " << i + 2;
    }
    EXPECT_EQ(lines[5], kBottom);
    EXPECT_EQ(lines.back(), kClosing);
    for (const std::string& line : lines) {
        // Leaves out the body, which is "Hi" and any line of blanks from block fill, so the width
        // check falls on the box and the closing rule.
        if (line != "Hi" && !line.empty() && line.find_first_not_of(' ') != std::string::npos) {
            EXPECT_EQ(line.size(), 77u) << line;
        }
    }
}

const std::string k25(25, 'W');

// The box strings are 75 columns wide, as the test adds the borders. A left-hand value gets 33
// columns after its 7-column label, and the conference gets 27 after 8, so 7 + 33 + 8 + 27 = 75
// and the long name is cut at "pas". The date is right-aligned in 8 columns. Number drops leading
// zeros, 0042 giving 42, and an empty number or reference shows as 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, MessageTextLayout,
    testing::Values(
        LayoutCase{"Short",
                   {"Hi", "0042", "Al", "Bo", "1-2-93", "9:05"},
                   ' ',
                   "Main",
                   "7",
                   {" Date:   1-2-93, 9:05                   Number: 42                         ",
                    " From: Al                                Refer: 7                          ",
                    "   To: Bo                                Recvd: No                         ",
                    " Subj: Hi                                 Conf: Main                       "}},
        LayoutCase{"LongAndReceived",
                   {k25, "9999999", k25, k25, "12-31-93", "23:59"},
                   '-',
                   "An echo whose name runs past thirty-two characters",
                   "12345678",
                   {" Date: 12-31-93, 23:59                  Number: 9999999                    ",
                    " From: " + k25 + "         Refer: 12345678                   ",
                    "   To: " + k25 + "         Recvd: Yes                        ",
                    " Subj: " + k25 + "          Conf: An echo whose name runs pas"}},
        LayoutCase{
            "Empty",
            {"", "", "", "", "", ""},
            '*',
            "",
            "",
            {" Date:         ,                        Number: 0                          ",
             " From:                                   Refer: 0                          ",
             "   To:                                   Recvd: No                         ",
             " Subj:                                    Conf:                            "}}),
    [](const auto& info) { return std::string(info.param.name); });

// \xE3 is the stored line end and turns into CR LF. What follows the last one, block fill
// included, becomes a line of its own. A NUL ends the body at once: "here" still gets its CR LF,
// while "gone" and the blanks behind it are dropped.
TEST(MessageText, BodyKeepsBlockFillAndStopsAtNul) {
    struct Case {
        const char* what;
        std::string body;
        std::string expected; // between the box and the closing rule
    };
    // The two words and their line ends take 3 + 1 + 3 + 1 = 8 bytes, which leaves 120 blanks to
    // fill the 128-byte block.
    const std::string fill = std::string(128 - 8, ' ');
    // The length 13 is spelled out because the literal has a NUL inside, where a string built from
    // the bare pointer would end. In the two-block case the first block is all a and the second
    // opens with b, so a break added at the block edge would show.
    const std::vector<Case> cases = {
        {"line ends and block fill", "One\xE3Two\xE3" + fill, "One\r\nTwo\r\n" + fill + "\r\n"},
        {"NUL ends the text", std::string("Cut\xE3here\0gone", 13) + std::string(115, ' '),
         "Cut\r\nhere\r\n"},
        {"two blocks", std::string(128, 'a') + "b\xE3" + std::string(126, ' '),
         std::string(128, 'a') + "b\r\n" + std::string(126, ' ') + "\r\n"},
        {"other CP437 bytes kept", "\xB0\xDB\x01\r\xE3" + std::string(123, ' '),
         "\xB0\xDB\x01\r\r\n" + std::string(123, ' ') + "\r\n"},
    };
    for (const Case& c : cases) {
        auto packet = BuildPacket({{0, "Main", {}}});
        const MessageHeader& header = PutMessage(*packet, {}, c.body);
        const std::string text = FormatMessageText(*packet, header);
        // The default fields keep the box at six lines, so the body starts at byte 474.
        const std::size_t start = 6 * 79;
        // The sizes are unsigned, so with a shorter text the length computed below would wrap
        // around to a huge value.
        ASSERT_GT(text.size(), start + 79) << c.what;
        EXPECT_EQ(text.substr(start, text.size() - start - 79), c.expected) << c.what;
        EXPECT_EQ(text.substr(text.size() - 79), kClosing + "\r\n") << c.what;
    }
}

TEST(MessageText, BlockCountPastTheImageIsCutAtItsEnd) {
    auto packet = BuildPacket({{0, "Main", {}}});
    // The last argument claims 500 blocks, 64,000 bytes at 128 each, for a body of six bytes.
    const MessageHeader& header = PutMessage(*packet, {}, "Short\xE3", 500);
    const std::string text = FormatMessageText(*packet, header);
    EXPECT_EQ(text.substr(6 * 79, 7), "Short\r\n");
    // The box and closing rule take 474 + 79 = 553 bytes, which leaves at most 446 for the body,
    // far less than the claimed blocks would give.
    EXPECT_LT(text.size(), 1000u);
}

TEST(MessageText, LongFieldsGoOnUnderTheirLineAndKludgesAreNoText) {
    auto packet = BuildPacket({{0, "Main", {}}});
    const std::string subject(110, 's');
    const std::string to = "A recipient whose name takes forty chars";
    // The header gets the first 25 characters, and the full values come from the Subject and To
    // lines at the head of the body. The literal is split before "Body" because B is a hex digit
    // and would be read into the \xE3 escape.
    const MessageHeader& header =
        PutMessage(*packet, {.subject = subject.substr(0, 25), .to = to.substr(0, 25)},
                   "Subject: " + subject + "\xE3To: " + to +
                       "\xE3\xE3"
                       "Body\xE3");
    const std::vector<std::string> lines = Lines(FormatMessageText(*packet, header));
    const std::string blank(68, ' ');
    // The first line of a long field holds 33 characters beside the right-hand field, and later
    // lines hold 68 under a 7-column indent. The subject's 110 split into 33, 68 and 9, the
    // recipient's 40 into 33 and 7, with blanks filling up the last line.
    const std::vector<std::string> box = {
        "   To: " + to.substr(0, 33) + " Recvd: No                         ",
        "       " + to.substr(33) + blank.substr(to.size() - 33),
        " Subj: " + subject.substr(0, 33) + "  Conf: Main                       ",
        "       " + subject.substr(33, 68),
        "       " + subject.substr(101) + blank.substr(110 - 101)};
    ASSERT_GE(lines.size(), 11u);
    for (std::size_t i = 0; i < box.size(); ++i) {
        // To starts at index 3, after the top rule, Date and From. The five lines push the bottom
        // rule from index 5 to 8.
        EXPECT_EQ(lines[3 + i], "\xB3" + box[i] + "\xB3") << i;
    }
    EXPECT_EQ(lines[8], kBottom);
    EXPECT_EQ(lines[9], "Body") << "the kludge lines are no part of the text";
}

// The name is looked up by the number in the header on each call, so changing the header is
// enough: 9 gives Other, and 3, which the packet does not list, gives (Unknown).
TEST(MessageText, ConferenceComesFromTheMessageAndUnknownWhenAbsent) {
    auto packet = BuildPacket({{0, "Main", {}}, {9, "Other", {}}});
    auto& header = const_cast<MessageHeader&>(PutMessage(*packet, {}, "x"));
    header.SetConferenceNumber(9);
    // Index 4 is the line with Subj and Conf. The two blanks after the name show that it ends
    // there.
    EXPECT_NE(Lines(FormatMessageText(*packet, header))[4].find("Conf: Other  "),
              std::string::npos);
    header.SetConferenceNumber(3);
    EXPECT_NE(Lines(FormatMessageText(*packet, header))[4].find("Conf: (Unknown)  "),
              std::string::npos);
}

// The saved and printed text is the text as shown: codes out, a UTF-8 body in its characters.
TEST(MessageText, BodyIsTheShownTextInTheChosenForm) {
    struct Case {
        const char* what;
        std::string body;
        TextForm form;
        std::string expected; // the body lines
    };
    // The line that starts with \x01 names the character set and is left out of the result. \x01
    // has a literal of its own because the C of CHRS is a hex digit and would join the escape.
    const std::string utf8 = "\x01"
                             "CHRS: UTF-8 4\xE3"
                             "Caf\xC3\xA9 \xE2\x82\xAC\xE3";
    // The @X code takes exactly two hex digits, so the b of "blue" stays although it could pass
    // for a third. Byte \x82 is é in code page 437 and becomes C3 A9 in UTF-8. The euro sign has
    // no place in code page 437 and comes out as a question mark.
    const std::vector<Case> cases = {
        {"codes out", "\x1B[1;31mRed\x1B[0m |10green @X1Fblue\xE3", TextForm::Cp437,
         "Red green blue\r\n"},
        {"codes out, as UTF-8", "\x1B[31mCaf\x82\xE3", TextForm::Utf8, "Caf\xC3\xA9\r\n"},
        {"UTF-8 as it is", utf8, TextForm::Utf8, "Caf\xC3\xA9 \xE2\x82\xAC\r\n"},
        {"UTF-8 in code page 437", utf8, TextForm::Cp437, "Caf\x82 ?\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Packet packet;
        const MessageHeader& header = PutMessage(packet, {}, c.body);
        const std::string text = FormatMessageText(packet, header, c.form);
        // A box character takes three bytes in UTF-8, so the rule grows from 77 to 231 bytes and
        // the offset 474 does not hold.
        const std::string rule = c.form == TextForm::Utf8 ? Cp437ToUtf8(kBottom) : kBottom;
        const std::size_t start = text.find(rule + "\r\n");
        ASSERT_NE(start, std::string::npos);
        // Compares just the length of the expected lines, so whatever follows them is left
        // unchecked.
        EXPECT_EQ(text.substr(start + rule.size() + 2, c.expected.size()), c.expected);
        // The stored bytes stay as they came.
        EXPECT_EQ(GetMessageText(packet, header).substr(0, c.body.size()), c.body);
    }
}

} // namespace
} // namespace zor::test
