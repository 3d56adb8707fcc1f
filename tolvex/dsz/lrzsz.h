#pragma once
// Running one of lrzsz's programs on the line (this program's own standard
// input and output), and the line's state around it.
#include <string>
#include <vector>

namespace dsz {

// Runs argv (found on PATH) in `workingFolder` (empty: here) and waits;
// the exit status, 128 + signal when killed, 127 when it cannot start. The
// child is made safely while other threads run (platform/program_start.h).
int runLrzsz(const std::vector<std::string>& argv, const std::string& workingFolder = "");

// lrzsz fails at once on a non-blocking line, and a parent may have left the
// shared descriptors so.
void makeLineBlocking();

// The line's rate when it is a terminal, else 0.
long lineRate();

// True when the far side has hung up.
bool lineHungUp();

// Sends ZMODEM's abort, ten CAN and ten backspaces, so that the caller's
// side of a transfer stops rather than waiting on for an answer.
void cancelTransfer();

}  // namespace dsz
