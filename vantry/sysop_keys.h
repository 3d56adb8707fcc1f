#pragma once
// The sysop's hot keys, dispatched by the input engine on lastKeyCode.
#include <cstdint>

#include "session/session.h"

namespace vantry {

// F6, the one key that acts while a transfer runs: it stops the transfer.
// No key of the table below has it.
inline constexpr int16_t stopTransferKey = 16384;

void dispatchSysopKey(Door& door);

}  // namespace vantry
