#include "display/screen.h"
#include "session/door.h"

namespace vantry {

// The screen model is the video memory here: one page, read without
// flicker, so `page` and `fast` change nothing.
void saveScreen(Door& door, platform::ScreenCells& screenBuffer, int16_t /*page*/, int16_t /*fast*/) {
    screenBuffer = door.os.console.snapshot();
}

}  // namespace vantry
