/*
 * Checks which names LoadTwitList takes from a file and IsTwit then matches, with the file's path
 * and the filter bit given through options.
 */
#include "packet/TwitList.h"

#include "PacketTestSupport.h"
#include "core/RawSettings.h"

#include <gtest/gtest.h>
#include <string>

using namespace zor;
using namespace zor::test;

namespace {

TEST(TwitListTest, MatchesIgnoringCaseOnlyWithTheFilterOn) {
    PacketHome home;
    const std::string path = GetProgramDir() + "TWITFILT.ZOR";
    WriteFile(path, "JOHN SMITH\r\n#Hidden\r\n");
    WriteStringOption("Twit File", path);
    LoadTwitList();
    EXPECT_FALSE(IsTwit("john smith")); // filter off: nothing loaded
    WriteIntOption("Toggles", Toggle::TwitFilter);
    LoadTwitList();
    EXPECT_TRUE(IsTwit("john smith"));
    // The file's second line is this very text, but its # keeps it from matching.
    EXPECT_FALSE(IsTwit("#Hidden"));
    EXPECT_FALSE(IsTwit("john"));
    FreeTwitList();
    EXPECT_FALSE(IsTwit("john smith"));
}

TEST(TwitListTest, HoldsAtMost1024NamesAndIgnoresAMissingFile) {
    PacketHome home;
    WriteIntOption("Toggles", Toggle::TwitFilter);
    std::string names;
    for (int i = 0; i < 1100; ++i) {
        names += "name" + std::to_string(i) + "\n";
    }
    const std::string path = GetProgramDir() + "TWITFILT.ZOR";
    WriteFile(path, names);
    WriteStringOption("Twit File", path);
    LoadTwitList();
    // Counting starts at name0, so name1023 is the 1024th and last name kept.
    EXPECT_TRUE(IsTwit("NAME1023"));
    EXPECT_FALSE(IsTwit("name1024"));
    WriteStringOption("Twit File", GetProgramDir() + "missing");
    LoadTwitList();
    // name1 was in the list before, so a load that finds no file must empty it.
    EXPECT_FALSE(IsTwit("name1"));
}

} // namespace
