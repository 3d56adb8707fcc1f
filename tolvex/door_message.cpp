/*
 * Hands the text to colourOutput, centred and with a line end after it.
 */
#include "tolvex/door_message.h"

#include "display/colour_output.h"

namespace tolvex {

void showDoorMessage(vantry::Door& door, std::string_view text) {
    display::colourOutput(door, text, {.lineEndAfter = true, .centre = true});
}

}  // namespace tolvex
