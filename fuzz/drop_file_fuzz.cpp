// One drop-file format, read at start-up from whatever bytes the fuzzer
// gives its files, then written back at the session end. The format is
// chosen when the target is built (TOLVEX_FUZZ_FORMAT), so that every
// format has a target and a coverage count of its own.
//
// Input: sections (see fuzz_door.h): the options, then the format's files
// in the order of its row below. Option byte 0, bit 0: the caller logs off.
//
// Beyond "no crash": a failure is reported through the trap, the session end
// always ends the process, and a drop file the door has written back reads
// again without a failure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_door.h"
#include "session/door.h"
#include "vantry/session_end.h"
#include "vantry/startup.h"

#ifndef TOLVEX_FUZZ_FORMAT
#error "TOLVEX_FUZZ_FORMAT names the drop-file format of this target"
#endif

namespace {

struct Format {
    const char* name;
    std::vector<const char*> files;  // as the BBS names them, on drive C:; the one the configuration names first
};

const Format formats[] = {
    {"door_sys", {"C:\\NODE1\\DOOR.SYS"}},
    {"callinfo", {"C:\\NODE1\\CALLINFO.BBS"}},
    {"dorinfo", {"C:\\NODE1\\DORINFO1.DEF"}},
    {"sfdoors", {"C:\\NODE1\\SFDOORS.DAT"}},
    {"userinfo", {"C:\\NODE1\\USERINFO.DAT", "C:\\NODE1\\DOOR.SYS"}},
    {"gtuser", {"C:\\NODE1\\GTUSER.BBS"}},
    {"tribbs", {"C:\\NODE1\\TRIBBS.SYS"}},
    {"door32", {"C:\\NODE1\\DOOR32.SYS"}},
    {"pcboard_sys",
     {"C:\\PCB\\PCBOARD.SYS",
      "C:\\PCB\\PCBOARD.DAT",
      "C:\\PCB\\MAIN\\USERS",
      "C:\\PCB\\MAIN\\CALLER"}},
    {"users_sys",
     {"C:\\PCB\\NODE1\\USERS.SYS",
      "C:\\PCB\\NODE1\\PCBOARD.SYS",
      "C:\\PCB\\NODE1\\PCBOARD.DAT",
      "C:\\PCB\\MAIN\\USERS",
      "C:\\PCB\\MAIN\\CALLER1"}},
};

const Format& thisFormat() {
    for (const Format& f : formats) {
        if (std::string_view(f.name) == TOLVEX_FUZZ_FORMAT) return f;
    }
    fuzzing::die("no format named", TOLVEX_FUZZ_FORMAT);
}

// Port and node on lines 5 and 6 serve GTUSER.BBS; the other formats do not
// read that far.
std::string configuration(const Format& f) {
    return std::string(f.files.front()) +
           "\r\nFuzz Board\r\nSam\r\nSysop\r\n1\r\n1\r\n714\r\nC:\\OUT\\\r\n";
}

void prepareDoor(vantry::Door& door) {
    vantry::Session& s = door.session;
    s.doorName = "Tolvex";
    s.doorVersion = " v1.0";
    s.inactivityTimeout = 240;
    door.commandLine = "C:\\DOOR.CFG";
}

fuzzing::Outcome startDoor(vantry::Door& door) {
    prepareDoor(door);
    return fuzzing::runTrapped(door, [&] { vantry::startUp(door); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Format& format = thisFormat();
    const auto sections = fuzzing::splitSections(data, size, format.files.size() + 1);
    const bool logOff = sections[0] && !sections[0]->empty() && ((*sections[0])[0] & 1);

    // In memory: whatever paths the files name, nothing else is reached.
    fuzzing::FuzzMachine machine;
    machine.files.write("DOOR.CFG", configuration(format));
    for (size_t i = 0; i < format.files.size(); ++i) {
        if (sections[i + 1]) machine.files.write(format.files[i], *sections[i + 1]);
    }

    fuzzing::FuzzPlatform fake(machine);
    vantry::Door door(fake.services);
    if (startDoor(door).ending != fuzzing::Ending::returned) return 0;

    const vantry::SessionEnd how = logOff ? vantry::SessionEnd::logOff : vantry::SessionEnd::quiet;
    const fuzzing::Outcome end = fuzzing::runTrapped(door, [&] { vantry::endSession(door, how); });
    if (end.ending == fuzzing::Ending::returned) fuzzing::die("the session end returned");
    if (end.ending == fuzzing::Ending::failed) return 0;

    fuzzing::FuzzPlatform again(machine);
    vantry::Door reread(again.services);
    const fuzzing::Outcome second = startDoor(reread);
    if (second.ending == fuzzing::Ending::failed) {
        fuzzing::die("the drop file written back no longer reads, error", std::to_string(second.code));
    }
    return 0;
}
