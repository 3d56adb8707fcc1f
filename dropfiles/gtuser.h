#pragma once
// GTUSER.BBS (drop-file kind 9): one line of blank-separated values. It
// carries no port and no node number; start-up takes those from the
// configuration file first. Nothing is written back.
#include "vantry/door.h"

namespace vantry {

void readGtuser(Door& door);

}  // namespace vantry
