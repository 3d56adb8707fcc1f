/*
 * Builds the local fatal screen in layers: a cleared window, then bell and banner, then a message
 * and a wait.
 */
#include "vantry/error_banner.h"

#include <string>

#include "display/screen.h"
#include "platform/dos.h"
#include "session/door.h"

namespace vantry {

void clearLocalScreen(Door& door) {
    // Set before the clear, so that the window is blanked in these colours.
    door.os.console.setColour(7, 0);
    door.os.console.clearWindow();
}

void showErrorBanner(Door& door) {
    clearLocalScreen(door);
    door.os.console.bell();
    display::drawBigLetters(door, "ERROR!", "#", 8, 20, errorBannerAttribute);
}

void showErrorScreen(Door& door, std::string_view message, int16_t waitSeconds) {
    platform::Console& console = door.os.console;
    showErrorBanner(door);
    console.moveCursor(20, 20);
    console.setColour(7, 0);
    console.print(std::string(message) + "\r\n");
    platform::delaySeconds(door.os, waitSeconds);
}

}  // namespace vantry
