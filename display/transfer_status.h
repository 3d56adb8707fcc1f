#pragma once
// While the protocol driver runs, the sysop's bottom rows show the transfer
// in place of the status line: what goes which way, how far it is, and the
// key that stops it. The status line comes back when the transfer ends.
#include <cstdint>
#include <string>

#include "session/session.h"

namespace display {

struct TransferShown {
    std::string action;  // "Receiving" or "Sending"
    std::string file;    // its control bytes made visible
    int64_t bytes = 0;   // of the current file so far
    int64_t charactersPerSecond = 0;
    int64_t filesDone = 0;
};

// Draws only with the local display on.
void drawTransferStatus(vantry::Door& door, const TransferShown& shown);
// The status line or the help bar back, whichever was up before.
void endTransferStatus(vantry::Door& door);

}  // namespace display
