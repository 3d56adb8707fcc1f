#pragma once
// How lrzsz's programs meet the line. Each runs with one direction of the
// line passed through this program, the direction that carries only
// protocol headers, so that the bulk of a transfer still goes straight
// between lrzsz and the line.
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tolvex/dsz/send_tracker.h"

namespace dsz {

// Runs lrzsz's rz (argv) in `folder`, reading the line itself; what it
// writes passes through here. Once rz has answered the sender's end of the
// batch, every file is in: a sender whose last "OO" never comes does not
// keep it waiting out its time-outs. The exit status, 0 for such an end.
int runReceiver(platform::FileSystem& files, const std::vector<std::string>& argv, const std::string& folder);

// Runs lrzsz's sz (argv), writing to the line itself; what it reads passes
// through here, so that its closing flush of its input cannot throw away
// its own last bytes still on their way out of a pseudo-terminal, and so
// that `tracker` learns from the receiver's headers how each file goes.
// Its progress is looked at a few times a second, as the status rows need
// it, rather than told for each block. The exit status.
int runSender(const std::vector<std::string>& argv, SendTracker& tracker);

}  // namespace dsz
