#pragma once
// Sends a saved local screen to both sides again, after a chat or a DOS
// shell took it over.
#include "platform/console.h"
#include "session/session.h"

namespace vantry {

// Rows 1 to 23 only: the status rows are the sysop's and never the caller's.
void repaintSavedScreen(Door& door, const platform::ScreenCells& screenBuffer);

}  // namespace vantry
