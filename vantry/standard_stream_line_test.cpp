#include "vantry/standard_stream_line.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_environment.h"
#include "platform/fake/fake_file_system.h"

namespace vantry {
namespace {

// Decided from the command line, the configuration and the first two lines
// of a DOOR32.SYS, before start-up; whatever cannot be read says no, and
// start-up reports it.
TEST(StandardStreamLine, FdOrADoor32SysThatSaysSo) {
    const struct {
        const char* commandWords;  // after the configuration path
        const char* dropFile;      // the configuration's first line, in drive C:
        const char* dropText;      // nullptr: no such file
        bool standardStreams;
    } cases[] = {
        {"", "C:\\NODE\\DOOR32.SYS", "2\n-1\n", true},
        {"", "C:\\NODE\\door32.sys", "2\r\n0\r\n", true},
        {"", "C:\\NODE\\DOOR32.SYS", "0\r\n-1\r\n", true},
        {"", "C:\\NODE\\DOOR32.SYS", "2\r\n5\r\n", false},
        {"", "C:\\NODE\\DOOR32.SYS", "0\r\n0\r\n", false},
        {"", "C:\\NODE\\DOOR32.SYS", "2\r\n99999\r\n", false},
        {"", "C:\\NODE\\DOOR32.SYS", nullptr, false},
        {" LOCAL", "C:\\NODE\\DOOR32.SYS", "2\n-1\n", false},
        {"", "C:\\NODE\\DOOR.SYS", "2\n-1\n", false},
        {" /FD", "C:\\NODE\\DOOR.SYS", "COM1:\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dropFile) + c.commandWords);
        platform::FakeFileSystem files;
        const platform::FakeEnvironment environment;
        files.write("TV.CFG", std::string(c.dropFile) + "\r\nLocal BBS\r\n");
        if (c.dropText) files.write(c.dropFile, c.dropText);
        EXPECT_EQ(lineOnStandardStreams(files, environment, std::string("TV.CFG") + c.commandWords), c.standardStreams);
    }
    platform::FakeFileSystem files;
    const platform::FakeEnvironment environment;
    EXPECT_FALSE(lineOnStandardStreams(files, environment, "/NO/SUCH/TV.CFG"));
    EXPECT_FALSE(lineOnStandardStreams(files, environment, ""));
}

}  // namespace
}  // namespace vantry
