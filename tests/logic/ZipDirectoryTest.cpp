/*
 * Writes small archives with ZipBytes and checks the member size LargestZipMember reports, or that
 * it gives no value when the name is not found or the file is absent or no archive.
 */
#include "external/ZipDirectory.h"

#include "ZipWriter.h"
#include "support/TempHome.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace zor;

namespace {

TEST(ZipDirectoryTest, LargestMemberOfANameIsReadFromTheDirectory) {
    // The member carries one byte while its headers claim `size`, so sizes of 2 and 5 GiB are
    // tested without writing them.
    const auto claiming = [](const char* name, std::uint64_t size, bool zip64 = false) {
        test::ZipMember member(name, "x");
        member.size = size;
        member.zip64 = zip64;
        return member;
    };
    const struct {
        const char* name;
        std::vector<test::ZipMember> members;
        bool zip64End;
        std::optional<std::uint64_t> size;
    } cases[] = {
        {"plain", {{"CONTROL.DAT", "c"}, claiming("MESSAGES.DAT", 0x80000000)}, false, 0x80000000},
        {"in a folder, lower case", {claiming("pkt/messages.dat", 300)}, false, 300},
        {"ZIP64 sizes and end", {claiming("MESSAGES.DAT", 5ull << 30, true)}, true, 5ull << 30},
        {"the larger of two",
         {claiming("MESSAGES.DAT", 9), claiming("a/MESSAGES.DAT", 7)},
         false,
         9},
        {"no such member", {{"CONTROL.DAT", "c"}, {"MESSAGES.DATX", "m"}}, false, std::nullopt},
    };
    test::TempHome home;
    for (const auto& c : cases) {
        // Each case overwrites the same file. The stream is a temporary, closed at the end of its
        // statement, so the bytes are written out before LargestZipMember opens the path.
        const std::string path = home.Dir() + "P.QWK";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << test::ZipBytes(c.members, c.zip64End);
        EXPECT_EQ(LargestZipMember(path, "MESSAGES.DAT"), c.size) << c.name;
    }
    const std::string notZip = home.Dir() + "NOT.QWK";
    std::ofstream(notZip) << "not an archive";
    EXPECT_EQ(LargestZipMember(notZip, "MESSAGES.DAT"), std::nullopt);
    EXPECT_EQ(LargestZipMember(home.Dir() + "MISSING.QWK", "MESSAGES.DAT"), std::nullopt);
}

} // namespace
