/*
 * Tests the text helpers for national dates and times, subject comparison, quote and tagline
 * prefixes, directories and marking files as plain text. Several depend on state shared by the
 * whole process: the national settings, a subject slack that is read once, and the open settings
 * file. Guards and fixtures set that state up and put it back, so the tests don't depend on their
 * order.
 */
#include "core/TextUtil.h"

#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "platform/National.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/xattr.h>

namespace fs = std::filesystem;

namespace {

// Replaces the national settings for one scope. The destructor goes back to no override, not to
// the previous one, so two of these must not be nested.
struct ScopedNational {
    explicit ScopedNational(const zor::NationalSettings& settings) {
        zor::SetNationalSettingsForTest(&settings);
    }
    ~ScopedNational() { zor::SetNationalSettingsForTest(nullptr); }
};

TEST(NationalDate, FollowsOrderAndSeparator) {
    struct Case {
        int order;
        const char* separator;
        const char* input;
        const char* expected;
    };
    // Input is always month, day, year; the order value selects the output: 0 keeps it, 1 puts the
    // day first, 2 the year. Without a separator the parts run together. "3-4" has no year, and
    // year 0 becomes 2000.
    const Case cases[] = {
        {1, ".", "12-31-93", "31.12.1993"}, {0, "", "12-31-93", "12311993"}, // no national settings
        {0, "/", "1/2/2024", "01/02/2024"}, {2, "-", "07-04-86", "1986-07-04"},
        {1, ".", "3-4", "04.03.2000"}, // a missing part reads as 0
    };
    for (const Case& c : cases) {
        ScopedNational national({c.order, c.separator, false, ":"});
        EXPECT_EQ(zor::FormatNationalDate(c.input), c.expected) << c.input << " order " << c.order;
    }
}

TEST(NationalDate, TwoDigitYearsFallInTheCenturyAroundNow) {
    const struct {
        const char* input;
        const char* full;
        const char* asWritten;
    } cases[] = {
        {"12-20-26", "20.12.2026", "20.12.26"},   {"01-01-00", "01.01.2000", "01.01.00"},
        {"01-01-79", "01.01.2079", "01.01.79"},   {"01-01-80", "01.01.1980", "01.01.80"},
        {"12-31-99", "31.12.1999", "31.12.99"},   {"1/2/2024", "02.01.2024", "02.01.2024"},
        {"1/2/1979", "02.01.1979", "02.01.1979"}, // four digits are kept as they are
        {"1-2-126", "02.01.2026", "02.01.126"},   // years since 1900, as struct tm counts
    };
    ScopedNational national({1, ".", false, ":"});
    for (const auto& c : cases) {
        EXPECT_EQ(zor::FormatNationalDate(c.input), c.full) << c.input;
        EXPECT_EQ(zor::FormatNationalDate(c.input, zor::YearDigits::AsWritten), c.asWritten)
            << c.input;
    }
}

TEST(NationalTime, TwelveAndTwentyFourHourForms) {
    struct Case {
        bool hours24;
        const char* input;
        const char* expected;
    };
    // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM. Minutes are padded to two digits,
    // hours never are.
    const Case cases[] = {
        {false, "0:5", "12:05 AM"},
        {false, "12:30", "12:30 PM"},
        {false, "13:00", "1:00 PM"},
        {false, "11:59", "11:59 AM"},
        {true, "0:5", "0:05"},
        {true, "23:07", "23:07"},
        {false, "13:00:05", "1:00:05 PM"},
        {true, "7:08:09", "7:08:09"},
    };
    for (const Case& c : cases) {
        ScopedNational national({0, "/", c.hours24, ":"});
        EXPECT_EQ(zor::FormatNationalTime(c.input), c.expected) << c.input;
    }
    // Default settings have no separator, so "1" and "00" join to "100". The overrides in the loop
    // have ended by now.
    ScopedNational absent({});
    EXPECT_EQ(zor::FormatNationalTime("13:00"), "100 PM");
}

TEST(SkipReplyPrefix, SkipsOnePrefixInAnyCase) {
    EXPECT_EQ(zor::SkipReplyPrefix("RE: RE: Hello"), "RE: Hello");
    EXPECT_EQ(zor::SkipReplyPrefix("re:Hello"), "Hello");
    // The blank after "(r)" stays, while the one after "RE:" is skipped with it.
    EXPECT_EQ(zor::SkipReplyPrefix("(r) Hello"), " Hello");
    EXPECT_EQ(zor::SkipReplyPrefix("Re"), "Re");
    EXPECT_EQ(zor::SkipReplyPrefix("Regarding"), "Regarding");
}

class CompareSubjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("ZORSUBJSLACK");
        // The slack is kept after its first use, so clearing the variable alone would not bring
        // the default back.
        zor::ResetSubjectSlackForTest();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(CompareSubjectsTest, DefaultSlackJoinsNearPrefixes) {
    // Two extra characters still count as equal and three don't, so the default slack is 2. For
    // texts that differ inside, the result is the difference of the lower-case letters.
    EXPECT_EQ(zor::CompareSubjects("Hello", "Hello!!"), 0);
    EXPECT_EQ(zor::CompareSubjects("Hello!!!", "Hello"), 1);
    EXPECT_EQ(zor::CompareSubjects("Hello", "Hello!!!"), -1);
    EXPECT_EQ(zor::CompareSubjects("HELLO world", "hello WORLD"), 0);
    EXPECT_EQ(zor::CompareSubjects("abcx", "ABCa"), 'x' - 'a');
    EXPECT_EQ(zor::CompareSubjects("", ""), 0);
    // Bytes above 127 order after ASCII, as unsigned characters.
    EXPECT_GT(zor::CompareSubjects("\x82t\xE9", "zzz"), 0);
}

TEST_F(CompareSubjectsTest, SlackComesFromEnvironmentOnce) {
    ::setenv("ZORSUBJSLACK", "0", 1);
    EXPECT_EQ(zor::CompareSubjects("Topic", "TOPIC"), 0);
    EXPECT_EQ(zor::CompareSubjects("Topic", "Topic!"), -1);
    ::setenv("ZORSUBJSLACK", "5", 1);
    // A slack of 5 would make these equal; -1 shows that the 0 from the first call still holds.
    EXPECT_EQ(zor::CompareSubjects("Topic", "Topic!"), -1) << "read only at the first call";
}

TEST_F(CompareSubjectsTest, NegativeSlackStillComparesEqualSubjectsEqual) {
    ::setenv("ZORSUBJSLACK", "-3", 1);
    // A length difference of 0 is already above -3, so equal texts need to come out equal
    // regardless of the slack.
    EXPECT_EQ(zor::CompareSubjects("Same", "Same"), 0);
    EXPECT_EQ(zor::CompareSubjects("Same", "Same!"), -1);
}

TEST(CountChar, CountsWithinLimitAndText) {
    EXPECT_EQ(zor::CountChar("a,b,c,d", ',', 100), 3);
    // Only "a,b," lies within the limit of 4.
    EXPECT_EQ(zor::CountChar("a,b,c,d", ',', 4), 2);
    EXPECT_EQ(zor::CountChar("", ',', 10), 0);
    EXPECT_EQ(zor::CountChar(",,,", ',', 0), 0);
    // A zero byte ends the count even inside the view. The explicit length is needed to get the
    // bytes behind it into the view at all.
    EXPECT_EQ(zor::CountChar(std::string_view(",\0,", 3), ',', 3), 1);
}

class TextUtilTest : public ::testing::Test {
protected:
    void SetUp() override { zor::OpenSettings(zor::GetProgramDir() + "ZORMAIL.INI"); }
    void TearDown() override { zor::CloseSettings(); }
    zor::test::TempHome m_home;
    // Initialised from m_home, so it has to be declared after it.
    const std::string m_dir = m_home.Path();
};

TEST_F(TextUtilTest, BuildQuotePrefixFollowsQuotingStyle) {
    EXPECT_EQ(zor::BuildQuotePrefix("John Q Public"), "JP> ") << "style 1 is the fallback";
    // Only the low part selects the style: 0x301 still means style 1, the first letters of the
    // first and last name.
    zor::WriteIntOption("Quoting", 0x301); // upper bits are other options
    EXPECT_EQ(zor::BuildQuotePrefix("John Q Public"), "JP> ");
    EXPECT_EQ(zor::BuildQuotePrefix("  madonna"), "m> ");
    // Nothing follows the last blank, so there is no second initial.
    EXPECT_EQ(zor::BuildQuotePrefix("Trailing Blank "), "T> ");
    EXPECT_EQ(zor::BuildQuotePrefix(""), "> ");
    zor::WriteIntOption("Quoting", 2);
    EXPECT_EQ(zor::BuildQuotePrefix("John Q Public"), " > ");
    zor::WriteIntOption("Quoting", 3);
    EXPECT_EQ(zor::BuildQuotePrefix("John Q Public"), "");
    zor::WriteIntOption("Quoting", 4);
    EXPECT_EQ(zor::BuildQuotePrefix("John Q Public"), "JP> ") << "mask fallback %i> ";
    zor::WriteStringOption("Quote Mask", "[%I] ");
    EXPECT_EQ(zor::BuildQuotePrefix("John Q Public"), "[JP] ");
    // Nine pairs would make 18 characters; the result stops at 16, which is eight pairs.
    zor::WriteStringOption("Quote Mask", "%i%i%i%i%i%i%i%i%i");
    EXPECT_EQ(zor::BuildQuotePrefix("John Q Public"), "JPJPJPJPJPJPJPJP");
}

TEST_F(TextUtilTest, TaglinePrefixFollowsFidonetToggle) {
    EXPECT_EQ(zor::GetTaglinePrefix(), "---\xE3 \xFE ZOR/2 " ZOR_PROJECT_VERSION " \xFE ");
    zor::SetToggle(zor::Toggle::FidonetTaglines, true);
    EXPECT_EQ(zor::GetTaglinePrefix(), " * ZOR/2 " ZOR_PROJECT_VERSION " * ");
}

TEST_F(TextUtilTest, IsDirectoryAcceptsTrailingSlash) {
    const std::string file = m_dir + "/plain.txt";
    std::ofstream(file) << "x";
    EXPECT_TRUE(zor::IsDirectory(m_dir));
    EXPECT_TRUE(zor::IsDirectory(m_dir + "/"));
    // The root consists of nothing but its slash, so removing trailing slashes must not leave an
    // empty name, which is refused below.
    EXPECT_TRUE(zor::IsDirectory("/"));
    EXPECT_FALSE(zor::IsDirectory(file));
    EXPECT_FALSE(zor::IsDirectory(file + "/"));
    EXPECT_FALSE(zor::IsDirectory(m_dir + "/missing"));
    EXPECT_FALSE(zor::IsDirectory(""));
}

TEST_F(TextUtilTest, MarkPlainTextOnlyForTheOneLetterEditor) {
    const std::string marked = m_dir + "/a.txt";
    const std::string unmarked = m_dir + "/b.txt";
    std::ofstream(marked) << "x";
    std::ofstream(unmarked) << "x";
    char value[32] = {};
    // Path, extension and case of the editor's name don't matter; what remains must be exactly
    // "e", so "emacs" and "ee" don't qualify.
    zor::MarkPlainText("/opt/os2/E.EXE", marked);
    const ssize_t n = ::getxattr(marked.c_str(), "user.mime_type", value, sizeof value);
    // errno is read right after the call, before anything can change it. The skip also keeps the
    // later check honest, since a missing attribute and a missing feature both give a negative
    // result.
    if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
        GTEST_SKIP() << "this file system has no user attributes";
    }
    // The attribute comes back without a terminating zero, so its length is passed on; a failed
    // read becomes an empty string and fails the comparison.
    EXPECT_EQ(std::string(value, n > 0 ? n : 0), "text/plain");

    zor::MarkPlainText("/usr/bin/emacs", unmarked);
    zor::MarkPlainText("ee", unmarked);
    EXPECT_LT(::getxattr(unmarked.c_str(), "user.mime_type", value, sizeof value), 0);
    zor::MarkPlainText("e", m_dir + "/missing.txt"); // silently nothing
}

} // namespace
