/*
 * Decodes bodies holding the colour codes of several board families and checks the text left over,
 * the attribute of each byte and the flags set along the way. DecodeColourCodes has two ways of
 * working: text is normally passed on in order, but a body that moves the cursor other than
 * forward is drawn as rows on a screen and read back. The tests cover both, along with the line
 * width, the limits on how far a small body may expand, and the stop flag. StripColourCodes,
 * HasColourCodes and ReadableAttribute are checked against the same rules.
 */
#include "packet/ColourCodes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zor;

namespace {

// An attribute holds the foreground in its low four bits, where 8 means bright, and the background
// above them. So 0x17 is white (7) on blue (1), and bold followed by blue gives 8 + 1 = 0x09.
// Plain text has 0x07.
struct CodeCase {
    const char* what;
    std::string body;
    std::string text;          // what is left without the codes
    ColourAttribute attribute; // of the last character
};

// Every family, each code the colour a board's terminal gives it (PC palette: 1 blue, 4 red).
const std::vector<CodeCase> kCodes = {
    {"ANSI red", "\x1B[31mX", "X", 0x04},
    {"ANSI bold yellow", "\x1B[1;33mX", "X", 0x0E},
    {"ANSI bold outlives a colour", "\x1B[1m\x1B[34mX", "X", 0x09},
    {"ANSI white on blue", "\x1B[44;37mX", "X", 0x17},
    {"ANSI reset", "\x1B[1;31m\x1B[0mX", "X", 0x07},
    {"ANSI empty reset", "\x1B[1;31m\x1B[mX", "X", 0x07},
    {"ANSI bright form", "\x1B[92mX", "X", 0x0A},
    {"ANSI normal intensity", "\x1B[1;36m\x1B[22mX", "X", 0x03},
    {"ANSI reverse", "\x1B[7;31mX", "X", 0x40},
    {"ANSI 256 colours skipped", "\x1B[38;5;200;32mX", "X", 0x02},
    {"ANSI cursor forward", "A\x1B[3CX", "A   X", 0x07},
    {"ANSI erase shows nothing", "\x1B[2J\x1B[KX", "X", 0x07},
    {"ANSI music dropped", "\x1B[MFCDEF\x0EX", "X", 0x07},
    {"ANSI unfinished: only ESC dropped", "\x1B[31", "[31", 0x07},
    {"colours outlive the line", "\x1B[32mA\xE3X", "A\xE3X", 0x02},
    {"pipe red", "|04X", "X", 0x04},
    {"pipe yellow", "|14X", "X", 0x0E},
    {"pipe background", "|17|15X", "X", 0x1F},
    {"pipe out of range is text", "|24X", "|24X", 0x07},
    {"pipe needs two digits", "|4X", "|4X", 0x07},
    {"Ctrl-A red", "\x01rX", "X", 0x04},
    {"Ctrl-A high yellow", "\x01h\x01yX", "X", 0x0E},
    {"Ctrl-A normal",
     "\x01h\x01n\x01"
     "cX",
     "X", 0x03},
    {"Ctrl-A background",
     "\x01"
     "4\x01wX",
     "X", 0x17},
    {"Ctrl-A cursor right", "\x01\x82X", "   X", 0x07},
    {"Ctrl-A clear screen shows nothing", "\x01lX", "X", 0x07},
    {"Ctrl-A unknown is text", "\x01\rX", "\x01\rX", 0x07},
    {"PCBoard white on blue", "@X1FX", "X", 0x1F},
    {"PCBoard yellow", "@X0EX", "X", 0x0E},
    {"PCBoard blink dropped", "@XC4X", "X", 0x44},
    {"PCBoard save and restore", "@X1F@X00@X07@XFFX", "X", 0x1F},
    {"PCBoard needs hex", "@XZZX", "@XZZX", 0x07},
    {"WWIV 0 grey",
     "\x03"
     "1\x03"
     "0X",
     "X", 0x07},
    {"WWIV 1 light cyan",
     "\x03"
     "1X",
     "X", 0x0B},
    {"WWIV 2 yellow",
     "\x03"
     "2X",
     "X", 0x0E},
    {"WWIV 4 white on blue",
     "\x03"
     "4X",
     "X", 0x1F},
    {"WWIV 5 green",
     "\x03"
     "5X",
     "X", 0x02},
    {"WWIV heart without digit is text", "\x03X", "\x03X", 0x07},
};

} // namespace

TEST(ColourCodes, EachFamilyGivesTheColoursOfItsCodes) {
    for (const CodeCase& c : kCodes) {
        SCOPED_TRACE(c.what);
        ColouredText decoded;
        DecodeColourCodes(c.body, decoded);
        EXPECT_EQ(decoded.m_text, c.text);
        // One attribute belongs to each byte of the text. The check stops the test on a mismatch
        // because the next line reads the last attribute; for the same reason a row in kCodes must
        // leave at least one character of text.
        ASSERT_EQ(decoded.m_attributes.size(), decoded.m_text.size());
        EXPECT_EQ(int(decoded.m_attributes.back()), int(c.attribute));
        // A body is a coloured one exactly when its codes took something out.
        EXPECT_EQ(HasColourCodes(c.body), c.text != c.body);
    }
}

// Moving forward only adds blanks and an erase shows nothing, so neither needs the body to be
// drawn as a screen.
TEST(ColourCodes, CursorMovesMarkArtButColoursAndErasesDoNot) {
    for (const auto& [body, moves] : std::vector<std::pair<std::string, bool>>{
             {"\x1B[5AUp", true},
             {"\x1B[10;1HPlace", true},
             {"\x1B[2DBack", true},
             {"\x1B[sSave\x1B[u", true},
             {"\x1B[1;31mRed\x1B[K", false},
             {"\x1B[2JClear", false},
             {"\x1B[4CForward", false},
         }) {
        SCOPED_TRACE(body);
        ColouredText decoded;
        DecodeColourCodes(body, decoded);
        EXPECT_EQ(decoded.m_cursorMoves, moves);
    }
}

TEST(ColourCodes, StrippingKeepsAPlainBodyWithoutACopy) {
    std::string storage;
    const std::string plain = "No codes | here @ all\xE3";
    // Equal pointers show that the result refers to the caller's own bytes, so the body must
    // outlive it. The lone | and @ are text because no valid code follows them.
    EXPECT_EQ(StripColourCodes(plain, storage).data(), plain.data());
    const std::string coloured = "\x1B[1;32mGreen\x1B[0m and |12red\xE3";
    EXPECT_EQ(StripColourCodes(coloured, storage), "Green and red\xE3");
}

TEST(ColourCodes, KludgeLinesAreLeftOutAndAreNoColours) {
    ColouredText decoded;
    // A Ctrl-A line counts as a kludge only at the start of a line. In the third line the Ctrl-A
    // follows "Text ", so it is a colour code that takes the C with it and leaves "HRS: x".
    DecodeColourCodes("\x01"
                      "CHRS: UTF-8 4\xE3\x01MSGID: 1:2/3 abc\xE3Text \x01"
                      "CHRS: x\xE3",
                      decoded);
    EXPECT_EQ(decoded.m_text, "Text HRS: x\xE3");
    EXPECT_TRUE(decoded.m_colours); // the Ctrl-A C inside a line is cyan
    // The same object is used again on purpose: the text and the colour flag of the first body
    // must not carry over.
    DecodeColourCodes("\x01PID: Test 1\xE3Plain\xE3", decoded);
    EXPECT_EQ(decoded.m_text, "Plain\xE3");
    EXPECT_FALSE(decoded.m_colours);
}

// UTF-8 messages end their lines with LF: kludge lines and the cursor's column go by it too.
TEST(ColourCodes, LfEndsALineAsTheQwkLineEndDoes) {
    ColouredText decoded;
    // Ctrl-A with \x82 moves three columns. After 78 characters only two columns would be left on
    // an 80-column line, so the three blanks before Z show that the LF set the column back to the
    // start.
    DecodeColourCodes("\x01MSGID: 1:2/3 abc\nA\x01\x82X\n" + std::string(78, 'y') + "\n\x01\x82Z",
                      decoded);
    EXPECT_EQ(decoded.m_text, "A   X\n" + std::string(78, 'y') + "\n   Z");
}

TEST(ColourCodes, NoColourIsShownOnItsOwnBackground) {
    // Only a foreground equal to its background is changed, by making it bright: 0x11 becomes
    // 0x19. 0x08 stays, since bright black already differs from black.
    for (const auto& [given, shown] : std::vector<std::pair<int, int>>{
             {0x00, 0x08}, {0x11, 0x19}, {0x77, 0x7F}, {0x07, 0x07}, {0x08, 0x08}, {0x1E, 0x1E}}) {
        EXPECT_EQ(int(ReadableAttribute(ColourAttribute(given))), shown) << given;
    }
}

TEST(ColourCodes, ArtIsTheRowsATerminalLeaves) {
    struct Case {
        std::string body;
        std::string text;
        std::vector<int> attributes; // of the text's bytes, line ends included
    };
    // In the first row the cursor stands after the 5, goes back three columns and writes X over
    // the 3, which gives "12X45". Each row read back ends in E3 with attribute 7, and cells that
    // were skipped are blanks with attribute 7 too, as the third case shows before its star.
    for (const Case& c : std::vector<Case>{
             {"12345\x1B[3DX", "12X45\xE3", {7, 7, 7, 7, 7, 7}},
             {"\x1B[31mAB\x1B[1D\x1B[1;33mC", "AC\xE3", {0x04, 0x0E, 7}},
             {"\x1B[2;5H\x1B[44m*", "\xE3    *\xE3", {7, 7, 7, 7, 7, 0x17, 7}},
             {"Top\xE3\x1B[A\x1B[1;32mT", "Top\xE3", {0x0A, 7, 7, 7}},
             // A sequence of more arguments than a terminal keeps is left out whole, and so is
             // the repeat sequence.
             {"\x1B[b\x1B[5bZ\x1B[A", "Z\xE3", {7, 7}},
             {"\x1B[A" + std::string("\x1B[") + std::string(20, ';') + "mX\x1B[" +
                  std::string(16, ':') + "HY",
              "XY\xE3",
              {7, 7, 7}},
             // The block fill after the end does not blank the rows the art went back over.
             {"A\xE3"
              "B\xE3\x1B[2AC\xE3      ",
              "C\xE3"
              "B\xE3",
              {7, 7, 7, 7}},
         }) {
        SCOPED_TRACE(c.body);
        ColouredText decoded;
        DecodeColourCodes(c.body, decoded);
        // Each body here holds a cursor move, which is what selects the drawing of rows.
        EXPECT_TRUE(decoded.m_cursorMoves);
        EXPECT_EQ(decoded.m_text, c.text);
        EXPECT_EQ(std::vector<int>(decoded.m_attributes.begin(), decoded.m_attributes.end()),
                  c.attributes);
    }
}

namespace {

// Adds whole pieces only, so the result can be longer than asked by up to one byte less than a
// piece; the reserve allows for that. The piece must not be empty, or the loop would not end.
std::string Repeated(std::string_view piece, std::size_t bytes) {
    std::string body;
    body.reserve(bytes + piece.size());
    while (body.size() < bytes) {
        body += piece;
    }
    return body;
}

} // namespace

TEST(ColourCodes, HostileBodiesExpandOnlyWithinTheirBound) {
    constexpr std::size_t kBody = 1 << 20;
    const std::string blanks80(80, ' ');
    struct Case {
        std::string what;
        std::string body;
        bool cut;
        std::string text; // the whole text; empty: not compared
    };
    // Forward moves stop at column 80, so a million bytes of them still give one line of 80
    // blanks. A line end resets the column, and then 3 bytes can ask for 81, which is where the
    // cut comes in. In art, moves that print nothing leave an empty row.
    for (const Case& c : std::vector<Case>{
             {"Ctrl-A high bytes", Repeated("\x01\xFF", kBody), false, blanks80},
             {"cursor forward 255", Repeated("\x1B[255C", kBody), false, blanks80},
             {"forward after text stops at the line's end", "AB" + Repeated("\x01\xFF", kBody),
              false, "AB" + std::string(78, ' ')},
             {"a line of blanks for every 3 bytes", Repeated("\x01\xFF\xE3", kBody), true, ""},
             {"art of Ctrl-A high bytes", "\x1B[H" + Repeated("\x01\xFF", kBody), false, "\xE3"},
             {"art of forward 255", "\x1B[H" + Repeated("\x1B[255C", kBody), false, "\xE3"},
             {"art of full rows", "\x1B[H" + Repeated("\x1B[255Cx\n", kBody), true, ""},
             {"WWIV hearts", Repeated("\x03\x31\x03\x32", kBody), false, ""},
             {"pipe codes", Repeated("|07|14|23", kBody), false, ""},
             {"PCBoard codes", Repeated("@X1F@X00@XFF", kBody), false, ""},
         }) {
        SCOPED_TRACE(c.what);
        ColouredText decoded;
        DecodeColourCodes(c.body, decoded);
        EXPECT_LE(decoded.m_text.size(), ShownTextLimit(c.body.size()));
        EXPECT_EQ(decoded.m_attributes.size(), decoded.m_text.size());
        EXPECT_EQ(decoded.m_cut, c.cut);
        if (!c.text.empty()) {
            EXPECT_EQ(decoded.m_text, c.text);
        }
    }
}

TEST(ColourCodes, ABodyOverTheCeilingIsCutWithItsStartKept) {
    // Asking for the limit of an enormous body gives the fixed ceiling, where the limit no longer
    // grows with the size.
    const std::size_t ceiling = ShownTextLimit(std::size_t(1) << 40);
    const std::string body = "\x1B[32m" + std::string(ceiling + 1000, 'a');
    ColouredText decoded;
    DecodeColourCodes(body, decoded);
    EXPECT_TRUE(decoded.m_cut);
    EXPECT_EQ(decoded.m_text.size(), ceiling);
    // What is kept must be the run of letters itself, with no remains of the colour code in front
    // of it.
    EXPECT_EQ(decoded.m_text.find_first_not_of('a'), std::string::npos);
    // Short bodies are never cut.
    DecodeColourCodes("\x1B[32mGreen\xE3", decoded);
    EXPECT_FALSE(decoded.m_cut);
}

TEST(ColourCodes, ForwardMovesInArtAddUpToTheLastColumn) {
    ColouredText decoded;
    // A leaves the cursor in column 1 counted from 0; the moves of 3 and 2 add up to column 6,
    // which puts five blanks between A and X.
    DecodeColourCodes("\x1B[HA\x1B[3C\x01\x81X", decoded);
    EXPECT_EQ(decoded.m_text, "A     X\xE3");
    // The 100 is a size in bytes: twenty moves of 50 columns each. They stop at the last column,
    // so Z is the 80th character.
    DecodeColourCodes("\x1B[H" + Repeated("\x1B[50C", 100) + "Z", decoded);
    EXPECT_EQ(decoded.m_text, std::string(79, ' ') + "Z\xE3");
}

TEST(ColourCodes, ASetStopFlagEndsTheDecodingEarly) {
    const std::atomic<bool> stop{true};
    // One body for each way of decoding, since both have to look at the flag. Some output is
    // allowed, as long as it stays far below the megabyte of input.
    for (const std::string& body :
         {"|07" + Repeated("text ", 1 << 20), "\x1B[H" + Repeated("art\n", 1 << 20)}) {
        ColouredText decoded;
        DecodeColourCodes(body, decoded, &stop);
        EXPECT_LT(decoded.m_text.size(), std::size_t(1) << 16);
    }
}
