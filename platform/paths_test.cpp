#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/fake/scratch_directory.h"

namespace platform {
namespace {

using platform::testing::ScratchDirectory;

class ResolvePath : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("Bbs/Node1");
        scratch.write("Bbs/Door.Sys", "");
        std::filesystem::create_directory("in");
        std::filesystem::create_directory("DATA");
        std::filesystem::create_directory("data");
        std::filesystem::create_directory_symlink("Bbs", "Shortcut");
        std::filesystem::create_symlink("nowhere", "stale");
        std::filesystem::create_directory("STALE");
        setenv("DRIVE_C", scratch.path().c_str(), 1);
        unsetenv("DRIVE_D");
    }
    void TearDown() override { unsetenv("DRIVE_C"); }
    ScratchDirectory scratch;
};

TEST_F(ResolvePath, FindsEachComponentInWhateverCaseItExists) {
    const std::string root = scratch.path().string();
    const struct {
        std::string dos;
        std::string expected;
    } cases[] = {
        {"BBS\\DOOR.SYS", "Bbs/Door.Sys"},
        {"bbs/door.sys", "Bbs/Door.Sys"},
        {"Bbs/Door.Sys", "Bbs/Door.Sys"},
        {"BBS\\NODE1\\", "Bbs/Node1/"},
        {"IN", "in"},
        {"IN\\..\\BBS", "in/../Bbs"},
        {"DATA", "DATA"},  // the exact name wins
        {"data", "data"},
        {"Data", "DATA"},  // of two other-case names, the first in byte order
        {"BBS\\NEW\\FILE.TXT", "Bbs/NEW/FILE.TXT"},  // the missing rest as given
        {"BBS\\DOOR.SYS\\X", "Bbs/Door.Sys/X"},       // nothing below a file
        {"SHORTCUT\\NODE1", "Shortcut/Node1"},          // through a link to a folder
        {"stale\\X", "stale/X"},                        // a broken link is still the exact name
        {"Stale", "STALE"},
        {root + "/BBS/door.SYS", root + "/Bbs/Door.Sys"},
        {"C:\\BBS\\DOOR.SYS", root + "/Bbs/Door.Sys"},
        {"c:\\bbs\\door.sys", root + "/Bbs/Door.Sys"},
        {"C:DOOR.SYS", root + "/DOOR.SYS"},
        {"D:\\BBS", "D:/BBS"},  // no DRIVE_D: kept as given
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(resolvePath(c.dos), c.expected) << c.dos;
}

TEST_F(ResolvePath, EachAnswerFollowsTheFolderAsItIsNow) {
    scratch.write("Bbs/Node1/door.sys", "");
    EXPECT_EQ(resolvePath("BBS\\NODE1\\DOOR.SYS"), "Bbs/Node1/door.sys");
    EXPECT_EQ(resolvePath("BBS\\NODE1\\DOOR.SYS"), "Bbs/Node1/door.sys");  // asked again
    std::filesystem::rename("Bbs/Node1/door.sys", "Bbs/Node1/Door.Sys");
    EXPECT_EQ(resolvePath("BBS\\NODE1\\DOOR.SYS"), "Bbs/Node1/Door.Sys");
    scratch.write("Bbs/Node1/DOOR.SYS", "");
    EXPECT_EQ(resolvePath("BBS\\NODE1\\DOOR.SYS"), "Bbs/Node1/DOOR.SYS");  // the exact name wins
}

// A folder too big to be read in one go: the other-case names may come in
// any of its reads, and the first in byte order still wins.
TEST_F(ResolvePath, AFolderOfThousandsOfNamesIsReadToItsEnd) {
    std::filesystem::create_directory("Many");
    const std::string padding(60, 'x');
    // Made apart, so that a listing meets them in different reads.
    scratch.write("Many/lAST.DAT", "");
    for (int i = 0; i < 3000; ++i) {
        scratch.write("Many/file" + std::to_string(i) + padding, "");
        if (i == 1500) scratch.write("Many/last.dat", "");
    }
    scratch.write("Many/Last.Dat", "");
    scratch.write("Many/readme.TXT", "");
    EXPECT_EQ(resolvePath("MANY\\README.TXT"), "Many/readme.TXT");
    EXPECT_EQ(resolvePath("MANY\\LAST.DAT"), "Many/Last.Dat");
    EXPECT_EQ(resolvePath("many\\FILE2999" + padding), "Many/file2999" + padding);
    EXPECT_EQ(resolvePath("MANY\\GONE.DAT"), "Many/GONE.DAT");
}

TEST(MatchesWildcard, DosPatternsIgnoringLetterCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"ABCb01*", "abcB010A", true},
        {"ABCb01*", "abcb02", false},
        {"*.*", "FOO", true},
        {"*.*", "a.b", true},
        {"FOO.*", "foo", true},
        {"FOO.*", "foobar", false},
        {"?.txt", "a.TXT", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", ".txt", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"*", "", true},
        {"", "a", false},
        {"Tvnodes.ABC", "TVNODES.abc", true},
        {"Tvnodes.ABC", "TVNODES.abcd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace platform
