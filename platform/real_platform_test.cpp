/*
 * Checks how commandLine joins arguments, and that a platform created for a handed-over line takes
 * its console from VANTRY_CONSOLE alone.
 */
#include "platform/real_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/pseudo_terminal_for_tests.h"

namespace platform {
namespace {

TEST(CommandLine, JoinsTheArgumentsUpperCasedWithoutLeadingBlanks) {
    // The first argument is the program's name, which is skipped. An empty one still adds its
    // blank: "" and "local" join to " local", and the leading blank is then removed.
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"tolvex"}, ""},
        {{"tolvex", "door.cfg"}, "DOOR.CFG"},
        {{"tolvex", "  /fd", "/usr/local/bbs/door.cfg"}, "/FD /USR/LOCAL/BBS/DOOR.CFG"},
        {{"tolvex", "", "local"}, "LOCAL"},
        {{"tolvex", "a b", "c  "}, "A B C  "},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        EXPECT_EQ(commandLine(int(argv.size()), argv.data()), c.line);
    }
}

TEST(RealPlatform, AHandedOverLineHasAConsoleOnlyWhenVantryConsoleNamesOne) {
    unsetenv("VANTRY_CONSOLE");
    {
        auto real = RealPlatform::create(true);
        EXPECT_FALSE(real->services().console.present());
        EXPECT_FALSE(real->services().line.isOpen());
        EXPECT_GE(real->services().clock.now().year, 2024);
    }
    // Must outlive the platform below, which opens its slave side by path.
    testing::PseudoTerminal sysop;
    setenv("VANTRY_CONSOLE", sysop.slavePath().c_str(), 1);
    {
        auto real = RealPlatform::create(true);
        EXPECT_TRUE(real->services().console.present());
    }
    // Keeps later tests in this process from finding a console.
    unsetenv("VANTRY_CONSOLE");
}

}  // namespace
}  // namespace platform
