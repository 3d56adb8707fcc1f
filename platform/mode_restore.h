#pragma once
// Terminals whose mode the door changed while it runs, and the mode each gets
// back on every way out of the process: an orderly put-back, exit(), and the
// signals that would otherwise end the process with a terminal left raw.
// There is one place per role: the sysop's console and the caller's line.
#include <termios.h>

#include <cstddef>

namespace platform {

enum class TerminalRole { console, line };

// From now on `fd` gets `original` back on every way out. `farewell` (text
// that lives for the whole process, or nullptr) goes to `outputFd` first.
void keepOriginalMode(TerminalRole role, int fd, const termios& original, int outputFd = -1,
                      const char* farewell = nullptr);
// Puts the kept mode back now; nothing more is kept for the role.
void putBackOriginalMode(TerminalRole role);
// The terminal whose mode is kept for the role; -1 when none is.
int terminalWithKeptMode(TerminalRole role);

}  // namespace platform
