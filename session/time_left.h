#pragma once
// The caller's remaining minutes, as the session counts them: the status
// line recomputes them, the time watch and the session end read them.
#include "session/session.h"

namespace vantry {

void computeTimeLeft(Door& door);

}  // namespace vantry
