#pragma once
// Starting a program from a process in which other threads may be running
// (the telnet relay): the program's path, its arguments and its environment
// are all made in the parent, and posix_spawn starts the child, which then
// makes no call that could wait on a lock another thread held at the fork.
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Variables the child gets in place of the parent's: a value sets one, none
// leaves it out.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ProgramStart {
    std::vector<std::string> argv;  // argv[0] is looked up on PATH when it has no slash
    // Descriptors the child gets as others (from, to), in this order; the
    // rest it inherits as they are.
    std::vector<std::pair<int, int>> descriptors;
    // Closed in the child after the moves (a line that is now its standard
    // input and output).
    std::vector<int> closed;
    std::string workingFolder;  // empty: the parent's
    EnvironmentChanges environment;
};

// The child, with the signal dispositions and mask a program expects at its
// start; its errno-style reason when it cannot be started (a missing or
// unrunnable program included).
struct Started {
    pid_t child = -1;
    int error = 0;
};
Started startProgram(const ProgramStart& start);

// Waits for the child; its status as a shell reports it (128 + signal when
// killed), 127 when it cannot be told.
int waitForProgram(pid_t child);

// What a shell reports for a program that could not be started.
constexpr int cannotStartStatus = 127;

// Starts and waits: the status, or cannotStartStatus.
int runProgram(const ProgramStart& start);

}  // namespace platform
