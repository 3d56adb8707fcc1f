#pragma once
// --version and --help (or -h), for the sysop at a shell prompt, of the door
// and of its protocol driver. They are answered before start-up, and only
// when one of them is the whole command line, so that every other command
// line keeps its meaning for the program.
#include <optional>
#include <string>
#include <vector>

namespace tolvex {

// What a program tells about itself.
struct ProgramInformation {
    std::string versionName;  // before " (build ...)"
    const char* usage;
};
extern const ProgramInformation doorInformation;
extern const ProgramInformation driverInformation;

// The text to print for the program's arguments (without the program name),
// or nothing when the program is to run.
std::optional<std::string> informationAnswer(const std::vector<std::string>& arguments,
                                             const std::string& buildVersion,
                                             const ProgramInformation& program = doorInformation);

// For a door started with no arguments at all, after its error screen.
inline constexpr const char* helpHint = "tolvex --help shows how to start the door.\n";

}  // namespace tolvex
