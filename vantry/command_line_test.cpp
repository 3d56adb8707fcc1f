/*
 * Checks how a command line is split into words and how a switch is matched against them, on plain
 * strings with no door or platform.
 */
#include "vantry/command_line.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

TEST(CommandWords, AreSeparatedByAnyRunOfWhiteSpace) {
    using Words = std::vector<std::string>;
    // The case with a NUL states its lengths, 5 and 3, because a string made from the bare literal
    // would stop after the A.
    const struct {
        std::string line;
        Words words;
    } cases[] = {
        {"", {}},
        {" \t\r\n", {}},
        {"DOOR.CFG", {"DOOR.CFG"}},
        {"  /BBS/DOOR.CFG   /FD\t/2 ", {"/BBS/DOOR.CFG", "/FD", "/2"}},
        {"A\vB\fC\rD\nE", {"A", "B", "C", "D", "E"}},
        {"C:\\M\xc4RZ.CFG LOCAL", {"C:\\M\xc4RZ.CFG", "LOCAL"}},
        {std::string("A\0B C", 5), {std::string("A\0B", 3), "C"}},
    };
    for (const auto& c : cases) EXPECT_EQ(commandWords(c.line), c.words) << c.line;
}

TEST(CommandWords, ASwitchIsAWholeWord) {
    EXPECT_TRUE(hasCommandWord("/USR/LOCAL/BBS/TOLVEX.CFG LOCAL", "LOCAL"));
    EXPECT_FALSE(hasCommandWord("/USR/LOCAL/BBS/TOLVEX.CFG", "LOCAL"));
    // The path begins with /FD, but only a whole equal word counts.
    EXPECT_FALSE(hasCommandWord("/FDATA/DOOR.CFG", "/FD"));
    EXPECT_TRUE(hasCommandWord("DOOR.CFG\t/FD", "/FD"));
}

}  // namespace
}  // namespace vantry
