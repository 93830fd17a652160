#include "resources/StringTable.h"

#include "core/Startup.h"
#include "resources/MessageTexts.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <utility>

namespace {

TEST(StringTable, KnownTextsAreExact) {
    EXPECT_EQ(zor::LoadMessageString(9), "ZOR Mail/2");
    EXPECT_EQ(zor::LoadMessageString(12), "A QWK mail packet has been found from a previous "
                                          "session.\r\rDo you want to continue reading mail "
                                          "with this packet?\r\r");
    EXPECT_EQ(zor::LoadMessageString(66),
              "Unable to 'unpack' this mail packet.\r\rAn error occurred decoding the "
              "'CONTROL.DAT' QWK component file. (Error %d)\r\r%s\r\r");
    EXPECT_EQ(zor::LoadMessageString(125),
              "Your ZOR Mail/2 INI file has been marked readonly.  Changes to your setup may not "
              "be possible if this file is not writeable.\r\rDo you wish to set your INI file to "
              "writeable?\r");
    const std::string tear = zor::LoadMessageString(4);
    EXPECT_EQ(tear, std::string("---") + '\xE3' + ' ' + '\xFE' + " ZOR/2 " ZOR_PROJECT_VERSION " " +
                        '\xFE' + ' ');
    EXPECT_EQ(tear.find('\r'), std::string::npos);
}

// One version everywhere: the project's, in --version, the program name and both tear lines.
TEST(StringTable, TextsNameTheProjectsVersion) {
    EXPECT_STREQ(zor::ProgramVersion(), ZOR_PROJECT_VERSION);
    EXPECT_EQ(zor::VersionText(), "zormail " ZOR_PROJECT_VERSION "\n");
    EXPECT_EQ(zor::LoadMessageString(2), "ZOR/2 " ZOR_PROJECT_VERSION);
    EXPECT_EQ(zor::LoadMessageString(5), " * ZOR/2 " ZOR_PROJECT_VERSION " * ");
}

TEST(StringTable, CutsToBufferAndIsEmptyWithoutText) {
    EXPECT_EQ(zor::LoadMessageString(9, 4), "ZOR");
    EXPECT_EQ(zor::LoadMessageString(9, 1), "");
    EXPECT_EQ(zor::LoadMessageString(9, 0), "");
    EXPECT_EQ(zor::LoadMessageString(0), "");
    EXPECT_EQ(zor::LoadMessageString(1), "");
    EXPECT_EQ(zor::LoadMessageString(128), "");
    EXPECT_EQ(zor::LoadMessageString(-9), "");
}

TEST(StringTable, NumbersAreUniqueAndInRange) {
    std::set<int> seen;
    for (const zor::MessageText& entry : zor::MessageTextTable()) {
        EXPECT_TRUE(seen.insert(entry.number).second) << "text " << entry.number << " twice";
        EXPECT_GE(entry.number, 1);
        EXPECT_TRUE(entry.number <= 127 || entry.number >= 200) << entry.number;
        EXPECT_LE(entry.number, 319);
        EXPECT_EQ(zor::LoadMessageString(entry.number), entry.text);
    }
}

// The printf conversions of every text, in order: a text whose conversions differ from what
// its callers pass would print garbage or crash.
std::string Conversions(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%') {
            const std::size_t end = text.find_first_of("cdsx%", i + 1);
            out += text.substr(i, end - i + 1);
            i = end;
        }
    }
    return out;
}

TEST(StringTable, FormatArgumentsMatchTheirCallers) {
    const std::map<int, std::string> expected = {
        {10, "%s"},      {15, "%d"},    {19, "%d"},    {29, "%s"},      {32, "%x"},
        {33, "%x"},      {34, "%x"},    {35, "%x"},    {36, "%s"},      {66, "%d%s"},
        {68, "%d"},      {70, "%s"},    {72, "%s"},    {79, "%d"},      {80, "%s%s%s"},
        {81, "%s%s%s"},  {82, "%s%s"},  {84, "%s"},    {85, "%s"},      {104, "%d"},
        {105, "%s"},     {106, "%s"},   {107, "%s"},   {108, "%s"},     {109, "%s"},
        {110, "%s"},     {112, "%s"},   {113, "%s"},   {116, "%d"},     {118, "%s"},
        {119, "%s"},     {120, "%s"},   {126, "%c%d"}, {127, "%s%d"},   {200, "%s%s"},
        {201, "%s%s"},   {203, "%s%s"}, {204, "%s"},   {205, "%s%s"},   {206, "%s%s"},
        {207, "%s%s%s"}, {208, "%s%s"}, {209, "%d"},   {215, "%s%s%s"}, {216, "%d%d%d"},
        {220, "%s"},     {221, "%s"},   {222, "%s"},   {225, "%s%d"},   {230, "%s%s"},
        {240, "%s"},     {262, "%s"},   {263, "%d%s"}, {264, "%d%s"},   {270, "%s%s"},
        {271, "%s%s%d"}, {272, "%d"},   {274, "%d"},   {280, "%s"},     {282, "%s%s"},
        {283, "%s"},     {284, "%s"},   {310, "%d"},   {311, "%d"},
    };
    for (const zor::MessageText& entry : zor::MessageTextTable()) {
        const auto it = expected.find(entry.number);
        EXPECT_EQ(Conversions(entry.text), it != expected.end() ? it->second : "")
            << "text " << entry.number;
    }
}

// There is no setup notebook yet: a text that sends the user to it names the setting in the
// settings file instead.
TEST(StringTable, SettingsArePointedAtWhereTheyAreKept) {
    for (const zor::MessageText& entry : zor::MessageTextTable()) {
        const std::string text = entry.text;
        EXPECT_EQ(text.find("Setup->Paths"), std::string::npos) << "text " << entry.number;
        EXPECT_EQ(text.find("'Paths' dialog"), std::string::npos) << "text " << entry.number;
    }
    for (const auto& [number, key] :
         {std::pair{24, "'Editor'"}, std::pair{72, "'Tagline File'"},
          std::pair{121, "'Tagline File'"}, std::pair{122, "'Twit File'"}}) {
        const std::string text = zor::LoadMessageString(number);
        EXPECT_NE(text.find(std::string(key) + " setting"), std::string::npos) << number;
        EXPECT_NE(text.find("ZORMAIL.INI"), std::string::npos) << number;
    }
}

} // namespace
