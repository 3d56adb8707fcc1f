#include "display/colour_output.h"
#include "vantry/trap.h"

namespace vantry {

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
        if (s.localDisplay == -1) door.os.console.write(lineEnd);
        trap.at(2084);
        // Below the last session row the caller's screen has scrolled; an
        // extra line end keeps its next line clear, except straight after
        // the caller pressed ENTER, whose own line end already did that.
        if (++s.cursorRow > 23) {
            if (s.inputResult != "\r") door.os.line.sendText(lineEnd);
            s.cursorRow = 23;
        }
    }
    s.cursorCol = 1;
}

}  // namespace vantry
