#include "vantry/screen_repaint.h"

#include <string>

#include "display/colour_output.h"
#include "display/screen.h"
#include "session/trap.h"

namespace vantry {

namespace {

constexpr int sessionRows = 23;

// A cell's colours as splitAttribute gives them: blinking foregrounds 16 up.
using Colours = display::AttributeColours;

Colours coloursOf(uint16_t cell) { return display::splitAttribute(cell >> 8); }

void show(Door& door, const std::string& text, const Colours& c, bool lineEnd) {
    display::colourOutput(door, text,
                          {.foreground = int16_t(c.foreground & 0x0F),
                           .background = int16_t(c.background),
                           .blink = c.foreground >= 16,
                           .lineEndAfter = lineEnd});
}

}  // namespace

void repaintSavedScreen(Door& door, const platform::ScreenCells& screenBuffer) {
    Trap trap(door, TrapGroup::framework);
    trap.at(9955);
    display::clearScreen(door, 0);

    // Cells of one colour go out together; a change of colour sends what
    // was gathered and then the changed cell on its own.
    trap.at(9960);
    Colours previous = coloursOf(screenBuffer[0]);
    previous.foreground &= 0x0F;  // the first run starts without blink
    std::string run;
    for (int row = 1; row <= sessionRows; ++row) {
        for (int column = 1; column <= platform::screenColumns; ++column) {
            const uint16_t cell = screenBuffer[size_t((row - 1) * platform::screenColumns + column - 1)];
            const char character = char(cell & 0xFF);
            const Colours current = coloursOf(cell);
            if (current == previous) {
                run += character;
            } else {
                show(door, run, previous, false);
                show(door, std::string(1, character), current, false);
                run.clear();
            }
            previous = current;
        }
        trap.at(9965);
        show(door, run, previous, row < sessionRows);
        run.clear();
    }
}

}  // namespace vantry
