#include "display/screen.h"
#include "session/door.h"

namespace display {

// The screen model is the video memory here: one page, read without flicker.
platform::ScreenCells saveScreen(vantry::Door& door) { return door.os.console.snapshot(); }

}  // namespace display
