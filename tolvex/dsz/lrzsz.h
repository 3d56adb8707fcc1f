#pragma once
// Running one of lrzsz's programs on the line (this program's own standard
// input and output), and the line's state around it.
#include <string>
#include <string_view>
#include <vector>

#include "vantry/text.h"

namespace dsz {

// A name in one of dsz's messages: its control bytes made visible as in
// drop-file text, so that a name the caller chose cannot work a terminal.
inline std::string shown(std::string_view name) { return vantry::withVisibleControls(name); }

// Runs argv (found on PATH) in `workingFolder` (empty: here) and waits;
// the exit status, 128 + signal when killed, 127 when it cannot start.
// What the program says on its standard error goes on as progress lines and
// filtered messages (tolvex/dsz/progress.h). A request to end (a
// termination, hang-up or interrupt signal) is passed on to it.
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
