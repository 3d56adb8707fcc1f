#include "tolvex/door_message.h"

#include "display/colour_output.h"

namespace tolvex {

void showDoorMessage(vantry::Door& door, std::string_view text) {
    vantry::colourOutput(door, text, 15, 0, 0, 0, 0, 0, 1, 1, 0, 0);
}

}  // namespace tolvex
