// The program entry: builds the real platform and runs one door session.
#include <sstream>
#include <string>

#include "platform/real_platform.h"
#include "tolvex/door_flow.h"
#include "vantry/door.h"
#include "vantry/error_report.h"

namespace {

bool handsOverLine(const std::string& commandLine) {
    std::istringstream words(commandLine);
    for (std::string word; words >> word;) {
        if (word == "/FD") return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string commandLine = platform::commandLine(argc, argv);
    auto real = platform::RealPlatform::create(handsOverLine(commandLine));
    vantry::Door door(real->services());
    door.commandLine = commandLine;
    return vantry::runEntry(door, [&] { tolvex::runDoor(door); });
}
