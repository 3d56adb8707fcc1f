// Start-up from an arbitrary command line, configuration file and drop
// file: switches, configuration lines, placeholders, the reader the
// configuration names, the status line and the port; then the session end.
//
// Input: sections (see fuzz_door.h): the program's arguments separated by
// NULs, the configuration file (C:\DOOR.CFG), the drop file it names, and
// the IRQ environment variable.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_door.h"
#include "platform/real_platform.h"
#include "vantry/command_line.h"
#include "session/door.h"
#include "vantry/session_end.h"
#include "vantry/startup.h"
#include "session/text.h"

namespace {

// The placeholders of the drop-file path, as a PCBoard node sets them.
struct Placeholder {
    const char* name;
    const char* value;
};
constexpr Placeholder placeholders[] = {
    {"PCBDRIVE", "C:"}, {"PCBDIR", "C:\\PCB\\"}, {"PCBNODE", "1"}, {"WCNODEID", "1"}};

void setPlaceholders(platform::FakeEnvironment& environment) {
    for (const Placeholder& p : placeholders) environment.set(p.name, p.value);
}

std::string commandLineOf(const std::string& arguments) {
    std::vector<std::string> words{"tolvex"};
    size_t start = 0;
    for (size_t end; (end = arguments.find('\0', start)) != std::string::npos; start = end + 1)
        words.push_back(arguments.substr(start, end - start));
    words.push_back(arguments.substr(start));
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return platform::commandLine(int(argv.size()), argv.data());
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The drop-file path as start-up makes it of the configuration's first line.
std::string dropFilePathOf(const std::string& configuration) {
    std::string path = vantry::upperCased(vantry::trimmed(firstLine(configuration)));
    for (const Placeholder& p : placeholders) {
        const std::string mark = std::string("%") + p.name + "%";
        if (const auto at = path.find(mark); at != std::string::npos) path.replace(at, mark.size(), p.value);
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto sections = fuzzing::splitSections(data, size, 4);
    // In memory: whatever paths the input names, nothing else is reached.
    fuzzing::FuzzMachine machine;
    setPlaceholders(machine.environment);
    if (sections[3]) machine.environment.set("IRQ", sections[3]->c_str());

    fuzzing::FuzzPlatform fake(machine);
    vantry::Door door(fake.services);
    door.session.doorName = "Tolvex";
    door.session.doorVersion = " v1.0";
    door.session.inactivityTimeout = 240;
    door.commandLine = commandLineOf(sections[0].value_or(""));

    if (sections[1]) {
        const std::string dropFile = dropFilePathOf(*sections[1]);
        machine.files.write("DOOR.CFG", *sections[1]);
        if (!dropFile.empty() && sections[2]) machine.files.write(dropFile, *sections[2]);
    }

    if (fuzzing::runTrapped(door, [&] { vantry::startUp(door); }).ending != fuzzing::Ending::returned) return 0;
    const fuzzing::Outcome end = fuzzing::runTrapped(door, [&] { vantry::endSession(door, vantry::SessionEnd::quiet); });
    if (end.ending == fuzzing::Ending::returned) fuzzing::die("the session end returned");
    return 0;
}
