#pragma once
// --version and --help, for the sysop at a shell prompt. They are answered
// before start-up, and only when one of them is the whole command line, so
// that every other command line keeps its meaning for the door.
#include <optional>
#include <string>
#include <vector>

namespace tolvex {

// The text to print for the program's arguments (without the program name),
// or nothing when the door is to run.
std::optional<std::string> informationAnswer(const std::vector<std::string>& arguments,
                                             const std::string& buildVersion);

}  // namespace tolvex
