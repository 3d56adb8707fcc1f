// The account file "tolvex.dat" as the door reads it: the whole session of
// a caller whose name the fuzzer chooses, looked up in an account file the
// fuzzer writes, with the sysop's keys answering the countdowns and menus.
// The session is local (port 0), so the transfers are the door's notices.
//
// Input: sections (see fuzz/fuzz_door.h): tolvex.dat, the caller's name
// (DOOR.SYS line 10), the sysop's keys as (delay, byte) pairs.
//
// Beyond "no crash": the door never returns; it ends the process, or a
// failure is reported through the trap.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_door.h"
#include "tolvex/door_flow.h"
#include "session/door.h"

namespace {

constexpr const char* configuration =
    "C:\\NODE1\\DOOR.SYS\r\nFuzz Board\r\nSam\r\nSysop\r\n714\r\nC:\\OUT\\\r\n";

// A local caller with an hour left, named as the fuzzer says.
std::string doorSys(const std::string& name) {
    const char* before[] = {"COM0:", "0", "8", "1", "19200", "Y", "N", "N", "N"};
    const char* after[] = {"Town", "555", "555", "SECRET", "100", "5", "12/20/26", "3600", "60", "GR"};
    std::string text;
    for (const char* line : before) text += std::string(line) + "\r\n";
    text += name + "\r\n";
    for (const char* line : after) text += std::string(line) + "\r\n";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto sections = fuzzing::splitSections(data, size, 3);
    fuzzing::clearScratch();
    fuzzing::writeScratchFile("DOOR.CFG", configuration);
    fuzzing::writeScratchFile("NODE1/DOOR.SYS", doorSys(sections[1].value_or("")));
    if (sections[0]) fuzzing::writeScratchFile("tolvex.dat", *sections[0]);

    fuzzing::FuzzPlatform fake;
    fuzzing::scheduleConsoleKeys(fake.terminal, sections[2].value_or(""));
    vantry::Door door(fake.services);
    door.commandLine = "C:\\DOOR.CFG";
    const fuzzing::Outcome outcome = fuzzing::runTrapped(door, [&] { tolvex::runDoor(door); });
    if (outcome.ending == fuzzing::Ending::returned) fuzzing::die("the door returned instead of ending");
    return 0;
}
