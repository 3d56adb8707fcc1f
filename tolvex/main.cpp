// The program entry: builds the real platform and runs one door session.
#include <ext/stdio_sync_filebuf.h>

#include <csignal>
#include <cstdio>
#include <ostream>
#include <string_view>
#include <string>
#include <vector>

#include "platform/real_clock.h"
#include "platform/real_environment.h"
#include "platform/real_file_system.h"
#include "platform/real_platform.h"
#include "tolvex/door_flow.h"
#include "dsz_common/information_words.h"
#include "tolvex/queue_report.h"
#include "tolvex/setup_check.h"
#include "tolvex/traffic_report.h"
#include "session/door.h"
#include "vantry/error_report.h"
#include "vantry/standard_stream_line.h"

namespace {

// One door session on the real platform, which is gone again when it returns.
int runSession(const std::string& commandLine) {
    platform::RealFileSystem files;
    const platform::RealEnvironment environment;
    auto real = platform::RealPlatform::create(vantry::lineOnStandardStreams(files, environment, commandLine));
    vantry::Door door(real->services());
    door.commandLine = commandLine;
    return vantry::runEntry(door, [&] { tolvex::runDoor(door); });
}

// A sysop's tool on the machine's files and environment, writing to
// standard output. Its stream is made here, for the tool alone, so that a
// session never spends its start on setting up the standard streams.
template <typename Tool>
int runSysopTool(Tool tool) {
    platform::RealFileSystem files;
    platform::RealEnvironment environment;
    __gnu_cxx::stdio_sync_filebuf<char> standardOutput(stdout);
    std::ostream out(&standardOutput);
    return tool(files, environment, out);
}

}  // namespace

int main(int argc, char** argv) {
    // A log that reaches the file size limit must not end the door (and
    // leave the BBS without its drop file): the write fails with EFBIG
    // instead, which every writer takes as a full disk. The driver and its
    // programs inherit this.
    std::signal(SIGXFSZ, SIG_IGN);
    // Answered before anything is set up: no terminal mode, no file touched.
    if (const auto answer = tolvex::informationAnswer({argv + 1, argv + argc}, TOLVEX_BUILD_VERSION)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    // The sysop's tools: only as the first word, with a configuration path
    // after it; the rest is the command line a session would get.
    if (argc >= 3 && std::string_view(argv[1]) == "--check") {
        return runSysopTool([&](platform::DriverFileSystem& files, platform::Environment& environment,
                                std::ostream& out) {
            return tolvex::checkSetUp(files, environment, platform::commandLine(argc - 1, argv + 1), out);
        });
    }
    if (argc >= 3 && std::string_view(argv[1]) == "--queue") {
        return runSysopTool([&](platform::DriverFileSystem& files, platform::Environment& environment,
                                std::ostream& out) {
            return tolvex::listQueue(files, environment, platform::commandLine(argc - 1, argv + 1), out);
        });
    }
    if (argc >= 3 && std::string_view(argv[1]) == "--stats") {
        return runSysopTool([&](platform::DriverFileSystem& files, platform::Environment& environment,
                                std::ostream& out) {
            return tolvex::reportTraffic(files, environment, platform::commandLine(argc - 1, argv + 1),
                                         platform::RealClock().now(), out);
        });
    }
    const int exitCode = runSession(platform::commandLine(argc, argv));
    // The bare name typed at a shell prompt: its error screen is gone with
    // the terminal's own mode back, and this line says where to look.
    if (argc <= 1) std::fputs(tolvex::helpHint, stderr);
    return exitCode;
}
