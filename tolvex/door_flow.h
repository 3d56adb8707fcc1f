#pragma once
#include "session/session.h"

namespace tolvex {

// The whole door session, from start-up to the session end. Never returns
// normally: every path ends through the session end.
void runDoor(vantry::Door& door);

}  // namespace tolvex
