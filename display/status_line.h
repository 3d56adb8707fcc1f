#pragma once
// The sysop's bottom two rows: the status line and the hot-key help bar.
#include "session/session.h"

namespace display {

// Always recomputes the caller's minutes; draws only with the local display on.
void drawStatusLine(vantry::Door& door);
// Swaps the bottom rows between the help bar and the status line.
void toggleHelpBar(vantry::Door& door);

}  // namespace display
