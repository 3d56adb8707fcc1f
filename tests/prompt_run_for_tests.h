#pragma once
// A program run as at the sysop's prompt: standard input from /dev/null (or
// a file or terminal chosen),
// standard output into a pipe that is read once the program has ended, and
// standard error into a file outside the folder.
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/door_harness_for_tests.h"

namespace e2e {

struct PromptOutcome {
    int exitCode;
    std::string output;
};

// No console terminal unless `environment` names one. Standard input is
// `input` when given (a terminal, say).
inline PromptOutcome runAtPrompt(const std::string& program, const fs::path& folder,
                                 const std::vector<std::string>& arguments, const fs::path& errorLog,
                                 std::map<std::string, std::optional<std::string>> environment = {},
                                 const std::string& inputPath = "/dev/null") {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    const int input = open(inputPath.c_str(), O_RDONLY | O_NOCTTY);
    Launch how;
    how.argv = {program};
    how.argv.insert(how.argv.end(), arguments.begin(), arguments.end());
    how.folder = folder;
    how.input = input;
    how.output = pipeEnds[1];
    how.errorLog = errorLog;
    environment.try_emplace("VANTRY_CONSOLE", std::nullopt);
    how.environment = environment;
    Process door(how);
    close(pipeEnds[1]);
    close(input);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    return {door.wait(), output};
}

}  // namespace e2e
