#pragma once
// How lrzsz's programs meet the line. sz runs with the direction that
// carries only protocol headers passed through this program, so that the
// bulk of a send goes straight from sz to the line; rz gets the whole of
// what the sender sends through this program, which follows its frames.
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "dsz/receive_relay.h"
#include "dsz/send_tracker.h"

namespace dsz {

// Runs lrzsz's rz (argv) in `folder`, on a pipe that `relay` feeds from
// the line; what rz writes passes back through `relay` too. Once rz has
// answered the sender's end of the batch, every file is in: a sender whose
// last "OO" never comes does not keep it waiting out its time-outs. The exit
// status, 0 for such an end; `end` tells how the batch ended.
int runReceiver(platform::FileSystem& files, const std::vector<std::string>& argv, const std::string& folder,
                ReceiveRelay& relay, BatchEnd& end);

// Runs lrzsz's sz (argv), writing to the line itself; what it reads passes
// through here, so that its closing flush of its input cannot throw away
// its own last bytes still on their way out of a pseudo-terminal, and so
// that `tracker` learns from the receiver's headers how each file goes.
// Its progress is looked at a few times a second, as the status rows need
// it, rather than told for each block. The exit status.
int runSender(const std::vector<std::string>& argv, SendTracker& tracker);

}  // namespace dsz
