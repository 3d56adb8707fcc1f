#pragma once
// The sysop's bottom two rows: the status line and the hot-key help bar.
#include "session/session.h"

namespace vantry {

// Always recomputes the caller's minutes; draws only with the local display on.
void drawStatusLine(Door& door);
// Swaps the bottom rows between the help bar and the status line.
void toggleHelpBar(Door& door);

}  // namespace vantry
