/*
 * Checks how reply templates are filled in: ExpandTemplate replaces percent macros with fields of
 * the answered message, its conference or the current date, and ExpandReplyHeader and
 * ExpandReplyFooter do so for templates stored as options. The fixture builds one packet and
 * installs national settings that shape the dates. Tests change the message fields first and then
 * call Message(), which puts the message into the packet.
 */
#include "compose/ReplyTemplate.h"

#include "ComposeTestSupport.h"
#include "core/RawSettings.h"
#include "core/TextUtil.h"
#include "platform/National.h"

#include <chrono>

namespace zor::test {
namespace {

class ReplyTemplateTest : public ComposeTest {
protected:
    // Conferences 0 and 1 carry the special numbers, so the first ordinary one is at index 2.
    ReplyTemplateTest() {
        SetNationalSettingsForTest(&kNational);
        m_packet.m_conferences = {{}, {}, {}, {}};
        m_packet.m_conferences[0].m_number = Conference::PersonalNumber;
        m_packet.m_conferences[1].m_number = Conference::RepliesNumber;
        m_packet.m_conferences[2].m_number = 0;
        m_packet.m_conferences[2].m_name = "Main Board";
        m_packet.m_conferences[3].m_number = 7;
        m_packet.m_conferences[3].m_name = "An echo whose name runs past thirty-two characters";
        m_fields.from = "John Smith";
        m_fields.to = "Jane Doe";
        m_fields.subject = "Cats";
        m_fields.date = "12-31-93";
        m_fields.number = "0042";
    }
    // The settings outlive this object unless they are reset, and a later test would then inherit
    // them.
    ~ReplyTemplateTest() override { SetNationalSettingsForTest(nullptr); }

    // Changes to m_fields and m_blocks must come before this call. The cast lets the conference
    // number be set on the stored header; 7 selects the long name.
    const MessageHeader& Message(const std::string& body = "Hello\xE3") {
        MessageHeader& header =
            const_cast<MessageHeader&>(PutMessage(m_packet, m_fields, body, m_blocks));
        header.SetConferenceNumber(7);
        return header;
    }

    static constexpr NationalSettings kNational{0, "/", false, ":"};
    Packet m_packet;
    TestMessage m_fields;
    int m_blocks = 0;
};

TEST_F(ReplyTemplateTest, MacrosNameTheAnsweredMessage) {
    struct Case {
        const char* tmpl;
        const char* expected;
    };
    // Unknown letters vanish, and case matters: %A yields nothing although %a is the sender. A
    // percent sign at the very end and the CR of a CR LF are dropped. %b turns "0042" into 42, and
    // %e cuts the name to 32 characters.
    const Case cases[] = {
        {"On %f, %a wrote to %r:", "On 12/31/1993, John Smith wrote to Jane Doe:"},
        {"Hi %o! (%i)", "Hi Jane! (John)"},
        {"%s on %m.%d.%y, a %w", "Cats on 12.31.93, a Friday"},
        {"#%b in %e", "#42 in An echo whose name runs past thi"},
        {"100%%", "100%"},
        {"%q%g%Z%A", ""},
        {"a\r\nb%", "a\nb"},
    };
    const MessageHeader& message = Message();
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandTemplate(m_packet, &message, c.tmpl), c.expected) << c.tmpl;
    }
}

TEST_F(ReplyTemplateTest, MessageDatesOfThisCenturyKeepTheirYearAndWeekday) {
    m_fields.date = "12-20-26"; // a Sunday in 2026, a Monday in 1926
    const MessageHeader& message = Message();
    EXPECT_EQ(ExpandTemplate(m_packet, &message, "%f, a %w"), "12/20/2026, a Sunday");
}

TEST_F(ReplyTemplateTest, FirstNamesStopAtTheFirstBlank) {
    m_fields.to = "ALL";
    // The first blank comes before any letter, so the first name is empty.
    m_fields.from = " Leading Blank";
    const MessageHeader& message = Message();
    EXPECT_EQ(ExpandTemplate(m_packet, &message, "Hi %o!"), "Hi ALL!");
    EXPECT_EQ(ExpandTemplate(m_packet, &message, "[%i]"), "[]");
}

TEST_F(ReplyTemplateTest, ANewMessageHasEmptyFields) {
    EXPECT_EQ(ExpandTemplate(m_packet, nullptr, "[%a|%r|%s|%m|%d|%y|%n|%w]"), "[|||||||]");
    // Without a message the number is 0 and the date is zeros in the year 2000. The conference is
    // the ordinary one at index 2, not a special one before it.
    EXPECT_EQ(ExpandTemplate(m_packet, nullptr, "%b %f %e"), "0 00/00/2000 Main Board");
}

TEST_F(ReplyTemplateTest, TodayMacrosGiveTheCurrentDate) {
    const auto today = std::chrono::year_month_day(
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    const std::string date = std::to_string(unsigned(today.month())) + "-" +
                             std::to_string(unsigned(today.day())) + "-" +
                             std::to_string(int(today.year()));
    EXPECT_EQ(ExpandTemplate(m_packet, nullptr, "%c"), FormatNationalDate(date));
    const std::string weekday = ExpandTemplate(m_packet, nullptr, "%u");
    // Each English weekday name ends in "day", so this holds on whatever date the test runs.
    EXPECT_TRUE(weekday.ends_with("day")) << weekday;
}

TEST_F(ReplyTemplateTest, MailAddressComesFromTheLastParenthesesOfTheLastLine) {
    struct Case {
        const char* name;
        std::string body;
        const char* expected;
    };
    // An ended last line decides alone: the address before "No address" is ignored. Colour codes
    // after the closing parenthesis do not hide the address, and a parenthesis at the first byte
    // has nothing before it to search.
    const Case cases[] = {
        {"origin line", "Hi\xE3 * Origin: The Board (1:234/567)\xE3", "1:234/567"},
        {"origin line without its line end", "Hi\xE3 * Origin: The Board (1:234/567)", "1:234/567"},
        {"an unended last line without ')' falls back to the line before",
         "Hi\xE3 * Origin: B (2:3/4)\xE3\xE3tail", "2:3/4"},
        {"no parentheses on the last line", "(1:2/3)\xE3No address\xE3", ""},
        {"no opening parenthesis", "Hi\xE3Origin 1:2/3)\xE3", ""},
        {"coloured origin line", "Hi\xE3\x1B[1;36m * Origin: B (1:2/3)\x1B[0m\xE3", "1:2/3"},
        {"a ')' as the very first byte", ")", ""},
        {"only line ends", "\xE3\xE3\xE3", ""},
        {"cut to 32 characters", "(" + std::string(40, '9') + ")\xE3",
         "99999999999999999999999999999999"},
    };
    for (const Case& c : cases) {
        const MessageHeader& message = Message(c.body);
        EXPECT_EQ(ExpandTemplate(m_packet, &message, "%n"), c.expected) << c.name;
    }
}

TEST_F(ReplyTemplateTest, MailAddressIsReadInsideTheBody) {
    m_blocks = 1; // a header alone: the image's next bytes belong to no body
    EXPECT_EQ(ExpandTemplate(m_packet, &Message("(1:2/3)"), "%n"), "");
    m_blocks = 900; // past the image: the address still comes from its real end
    EXPECT_EQ(ExpandTemplate(m_packet, &Message(" * Origin: (1:2/3)\xE3"), "%n"), "1:2/3");
}

TEST_F(ReplyTemplateTest, HeaderAndFooterEndWithAnEmptyLine) {
    const MessageHeader& message = Message();
    EXPECT_EQ(ExpandReplyHeader(m_packet, &message), "");
    WriteStringOption("RepHeader", "%a wrote:");
    WriteStringOption("RepFooter", "Bye %i\r\n");
    // The header template has no line break and gains two; the footer template brings its own CR
    // LF and ends with just that one, as LF.
    EXPECT_EQ(ExpandReplyHeader(m_packet, &message), "John Smith wrote:\n\n");
    EXPECT_EQ(ExpandReplyFooter(m_packet, &message), "Bye John\n");
}

} // namespace
} // namespace zor::test
