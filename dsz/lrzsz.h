#pragma once
// Running one of lrzsz's programs on the line (this program's own standard
// input and output), and the line's state around it.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/visible_controls.h"

namespace dsz {

// A name in one of dsz's messages: its control bytes made visible as in
// drop-file text, so that a name the caller chose cannot work a terminal.
inline std::string shown(std::string_view name) { return platform::withVisibleControls(name); }

// What a request to end this program does to the lrzsz program under way.
// rz's own handler of a termination signal exits from inside the handler,
// flushing a file buffer that may be half-way through a copy: the piece of
// a file cut off could end in bytes that never came. Killed outright, the
// file holds just what rz wrote whole, and this program cancels the
// transfer with the sender itself.
enum class WhenToldToEnd { passTheSignalOn, killOutright };

// Starts argv (found on PATH) in `workingFolder` (empty: here) with `input`
// and `output` as its standard input and output; -1 when it cannot start.
// The child is made safely while other threads run (platform/program_start.h).
// What it says on its standard error goes on as progress lines and filtered
// messages (dsz/progress.h) until it is waited for, and so do the
// files growing in `workingFolder` (rz tells its bytes only now and then), and a request to
// end this program (a termination, hang-up or interrupt signal) is passed
// on to it by ending it outright (a receiver, the only user). One runs at a
// time.
pid_t startLrzsz(platform::FileSystem& files, const std::vector<std::string>& argv, const std::string& workingFolder,
                 int input, int output);

// The same, with what the program says on its standard error left for the
// caller to read, to its end, from `messages` (and to close): nothing
// runs beside the caller. -1 and -1 when it cannot start.
struct StartedLrzsz {
    pid_t child = -1;
    int messages = -1;
};
StartedLrzsz startLrzszReadingItsMessages(const std::vector<std::string>& argv, const std::string& workingFolder,
                                          int input, int output,
                                          WhenToldToEnd whenTold = WhenToldToEnd::passTheSignalOn);

// Waits for a started program: its exit status, 128 + signal when killed,
// 127 when it could not start.
int waitForLrzsz(pid_t child);

// True once this program has been told to end (a termination, hang-up or
// interrupt signal).
bool endWasRequested();

// A receive has moved a finished file out of the folder its progress is
// watched in: the progress counts it among the files done.
void countFileTakenOut();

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

// Writes every byte unless the descriptor fails; false when it did.
bool writeAll(int fd, const char* bytes, size_t size);

}  // namespace dsz
