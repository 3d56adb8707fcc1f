#include "display/colour_output.h"
#include "session/trap.h"

namespace display {

using vantry::Door;
using vantry::Session;
using vantry::Trap;
using vantry::TrapGroup;

namespace {
constexpr std::string_view lineEnd = "\r\n";
}

void newLines(Door& door, int16_t count) {
    Trap trap(door, TrapGroup::output);
    Session& s = door.session;
    if (count < 1) return;
    for (int16_t n = 0; n < count; ++n) {
        trap.at(2080);
        if (s.localMode == 0) door.os.line.sendText(lineEnd);
        trap.at(2082);
        {
            const platform::Console::Hidden unseen(door.os.console, s.localDisplay != -1);
            door.os.console.write(lineEnd);
        }
        trap.at(2084);
        // The output cursor never leaves the session screen; once the
        // caller's screen has scrolled, it gets one more line end, except
        // when the last input result is a bare carriage return.
        if (++s.cursorRow > 23) {
            if (s.inputResult != "\r") door.os.line.sendText(lineEnd);
            s.cursorRow = 23;
        }
    }
    s.cursorCol = 1;
}

}  // namespace display
