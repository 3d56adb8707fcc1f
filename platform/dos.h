#pragma once
// The DOS helper routines: a delay, the file, directory and descriptor
// tests, the DOS version and the exit code the BBS reads.
#include <cstdint>
#include <string>

#include "platform/services.h"

namespace platform {

// Sleeps `count` seconds; 0 returns at once. Nothing else runs meanwhile.
void delaySeconds(Services& os, int16_t count);
// -1 when `path` names a file that can be opened for reading, 0 otherwise
// (an empty path, a directory, anything missing). Never prompts or fails.
int16_t fileExists(const std::string& path);
// -1 (also left in `found`) when `path` names a directory, 0 otherwise.
int16_t directoryExists(const std::string& path, int16_t& found);
void dosVersion(Services& os, int16_t& major, int16_t& minor);
// True when `descriptor` was open as the process started: one the BBS left
// open for the door, never a file the door opened itself.
bool descriptorInherited(int descriptor);
// The process ends with the last code stored (its low byte).
void setExitCode(Services& os, int exitCode);

}  // namespace platform
